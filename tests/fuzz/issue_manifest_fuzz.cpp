// The manifest reader and the checker on arbitrary folders. Input: the
// manifest's text up to the first zero byte; the rest is the content of
// every file the manifest names (screens, texts, tracks alike), and is also
// checked as a screen and as a text of its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/issue_check.h"
#include "engine/issue_folder.h"
#include "engine/issue_manifest.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void CheckFaults(const std::vector<TIssueFault>& faults) {
    for (const TIssueFault& f : faults) {
        FUZZ_CHECK(!f.File.empty());
        FUZZ_CHECK(!f.What.empty());
        FUZZ_CHECK(!FaultText(f).empty());
    }
}

void AddFile(TIssueFolder& folder, const std::string& name, const std::string& bytes) {
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (upper.empty() || folder.Find(upper) != nullptr) return;
    folder.Files.push_back({name + ".ans", upper, bytes});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string_view manifest = input.substr(0, zero);
    const std::string content(zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1));

    const TManifestResult r = ParseManifest(manifest, ManifestFileName);
    CheckFaults(r.Faults);

    const TFolderFile file{"content.ans", "CONTENT", content};
    for (const int rows : {1, 10, 25}) CheckFaults(CheckScreen(file, rows));
    for (const int width : {2, 40, 80}) CheckFaults(CheckText(file, width));
    for (const TMarkerRun& run : HeaderMarkers(content)) {
        FUZZ_CHECK(run.X >= 1 && run.X <= 80 && run.Y >= 1 && run.Y <= 25 && run.Width >= 1);
    }
    if (!r.Faults.empty()) return 0;

    // A sound manifest: a folder holding every file it names, each with the content.
    const TIssue& issue = r.Issue;
    TIssueFolder folder;
    AddFile(folder, "issue", std::string(manifest));
    std::vector<TResourceRef> refs = {issue.Logo, issue.Help, issue.MainMenu.Screen, issue.TrackMenu.Box};
    for (const TTextPage& p : issue.Pages) refs.insert(refs.end(), {p.Screen, p.Text});
    for (const TContentMenu& m : issue.Menus) {
        refs.insert(refs.end(), {m.Screen, m.Header});
        for (const TContentEntry& e : m.Entries) refs.push_back(e.File);
    }
    for (const TTrack& t : issue.TrackMenu.Tracks) refs.push_back(t.File);
    for (const TResourceRef& ref : refs) {
        AddFile(folder, ref.Name, content);
        if (HasAsciiVariant(issue, ref.Name)) AddFile(folder, ref.Name + "_asc", content);
    }
    CheckFaults(CheckIssue(issue, folder, nullptr));
    for (const TMainEntry& e : issue.MainMenu.Entries) {
        if (e.Kind == TOpenKind::Page) FUZZ_CHECK(e.Index < issue.Pages.size());
        if (e.Kind == TOpenKind::Menu) FUZZ_CHECK(e.Index < issue.Menus.size());
    }
    return 0;
}
