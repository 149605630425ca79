#include "shell/page_title.h"

#include "shell/issue.h"
#include "shell/shell_state.h"
#include "term/console.h"
#include "term/screen_output.h"

void ShowPageTitle(const std::string& title) {
    ShowWindowTitle(title.empty() ? Issue.Title : title + " - " + Issue.Title);
}

void ShowWindowTitle(const std::string& full) {
    if (!MusicCues || Screen == nullptr) return;
    std::string osc = "\x1b]2;";
    for (const char c : full) osc += c >= ' ' && c <= '~' ? c : '?';
    Screen->QueueText(TText(osc + "\a"));
}
