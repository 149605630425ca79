/*
 * Turns a name into a place in the issue, and brings a place back into range for an issue that may
 * have changed. Indices count from 0, and -1 means that no page or menu is open. OpenPlace tries
 * the page ids before the menu ids, and sets the main menu's highlight along with the page or menu
 * it finds.
 */
#include "shell/reader_place.h"

#include <algorithm>
#include <vector>

#include "engine/near_names.h"

namespace {

// The main menu entry that opens the page or menu of kind at index, or 0.
std::int32_t MainEntryOf(const TIssue& issue, TOpenKind kind, std::size_t index) {
    for (std::size_t i = 0; i < issue.MainMenu.Entries.size(); ++i) {
        const TMainEntry& e = issue.MainMenu.Entries[i];
        if (e.Kind == kind && e.Index == index) return static_cast<std::int32_t>(i);
    }
    // Something no main entry opens leaves the highlight on the first entry.
    return 0;
}

std::vector<std::string> Ids(const TIssue& issue) {
    std::vector<std::string> ids;
    for (const TTextPage& p : issue.Pages) ids.push_back(p.Id);
    for (const TContentMenu& m : issue.Menus) ids.push_back(m.Id);
    return ids;
}

}  // namespace

// Checks ranges and not identity: an index still in range is kept even when another page or menu
// now stands there.
void TReaderPlace::Fit(const TIssue& issue) {
    // Signed, so that an empty list gives -1 and every open index lies beyond it.
    const auto last = [](std::size_t size) { return static_cast<std::int32_t>(size) - 1; };
    // The inner max keeps clamp's upper bound from falling below its lower one when the main menu
    // is empty.
    MainEntry = std::clamp(MainEntry, 0, std::max(0, last(issue.MainMenu.Entries.size())));
    if (Page > last(issue.Pages.size())) Page = -1;
    if (Menu > last(issue.Menus.size())) Menu = -1;
    if (Menu < 0) {
        InArticle = false;
        return;
    }
    const std::size_t entries = issue.Menus[static_cast<std::size_t>(Menu)].Entries.size();
    // The back entry follows the articles.
    MenuEntry = std::clamp(MenuEntry, 0, static_cast<std::int32_t>(entries));
    // With 3 articles a MenuEntry of 5 becomes 3, the back entry, which has no article to be in.
    if (MenuEntry >= static_cast<std::int32_t>(entries)) InArticle = false;
}

TReaderPlace OpenPlace(const TIssue& issue, std::string_view name, std::string& error) {
    TReaderPlace place;
    const std::size_t colon = name.find(':');
    const std::string id(name.substr(0, colon));
    for (std::size_t i = 0; i < issue.Pages.size(); ++i) {
        // A colon rules pages out, since only menus have entries to name.
        if (issue.Pages[i].Id != id || colon != std::string_view::npos) continue;
        place.Page = static_cast<std::int32_t>(i);
        place.MainEntry = MainEntryOf(issue, TOpenKind::Page, i);
        return place;
    }
    for (std::size_t i = 0; i < issue.Menus.size(); ++i) {
        const TContentMenu& menu = issue.Menus[i];
        if (menu.Id != id) continue;
        place.Menu = static_cast<std::int32_t>(i);
        place.MainEntry = MainEntryOf(issue, TOpenKind::Menu, i);
        if (colon == std::string_view::npos) return place;
        const std::string entry(name.substr(colon + 1));
        std::vector<std::string> files;
        for (std::size_t k = 0; k < menu.Entries.size(); ++k) {
            files.push_back(menu.Entries[k].File.Name);
            // The first entry that matches either way wins, so a first entry whose file is called
            // "3" is chosen before the third entry. The number must be written plainly: "03" does
            // not match.
            if (menu.Entries[k].File.Name == entry || std::to_string(k + 1) == entry) {
                place.MenuEntry = static_cast<std::int32_t>(k);
                place.InArticle = true;
                return place;
            }
        }
        error = "the menu " + id + " has no entry " + entry + " (a file name or a number from 1 to " +
                std::to_string(menu.Entries.size()) + ")" + DidYouMean(entry, files, "\"");
        // The menu was found but the entry was not, so the half-filled place is dropped for a
        // default one.
        return {};
    }
    error = "no page or menu is called " + id + DidYouMean(id, Ids(issue), "\"");
    return {};
}
