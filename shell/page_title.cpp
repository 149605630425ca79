#include "shell/page_title.h"

#include "term/console.h"
#include "term/screen_output.h"

void ShowPageTitle(const TMagazine& m, const std::string& title) {
    if (!m.MusicCues || m.Term == nullptr || !m.Term->Screen) return;
    const std::string full = title.empty() ? m.Issue.Title : title + " - " + m.Issue.Title;
    std::string osc = "\x1b]2;";
    for (const char c : full) osc += c >= ' ' && c <= '~' ? c : '?';
    m.Term->Screen->QueueText(TText(osc + "\a"));
}
