/*
 * Queues a window title on the screen's output when music cues are on and there is a screen.
 */
#include "shell/page_title.h"

#include "term/console.h"
#include "term/screen_output.h"

void ShowPageTitle(const TMagazine& m, const std::string& title) {
    ShowWindowTitle(m, title.empty() ? m.Issue.Title : title + " - " + m.Issue.Title);
}

void ShowWindowTitle(const TMagazine& m, const std::string& full) {
    if (!m.MusicCues || m.Term == nullptr || !m.Term->Screen) return;
    std::string osc = "\x1b]2;";
    // Replacing control bytes keeps an ESC or BEL in a title from ending the sequence early.
    for (const char c : full) osc += c >= ' ' && c <= '~' ? c : '?';
    m.Term->Screen->QueueText(TText(osc + "\a"));
}
