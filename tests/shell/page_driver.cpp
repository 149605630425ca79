// Opens one article page whose header art marks only two fields, so that
// the end-to-end tests can watch the page fall back to the text
// window. When the page closes it reports how many files the working
// directory still holds and waits for a key.
#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/content_pages.h"
#include "shell/main_menu.h"
#include "program/program.h"
#include "engine/resource_store.h"
#include "shell/work_dir.h"
#include "term/console.h"
#include "term/term_guard.h"
#include "text/text_helpers.h"

namespace {

// Row 1 a heading; a three-cell run at (10, 2) in yellow, one cell at
// (10, 3) in grey; no window markers.
const char HeaderArt[] =
    "\x1b[0;1;36mfixture header\r\n"
    "\x1b[0;1;33m         !!!\r\n"
    "\x1b[0m         !\r\n";

std::string TextFixture() {
    std::string text = "first line of the fixture\nsecond |14line\n" + std::string(100, 'x') + "\n";
    for (int i = 4; i <= 20; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

// Files in the working directory besides its lock.
int FilesLeft() {
    int n = 0;
    DIR* d = opendir(TempDir().Str().c_str());
    if (d == nullptr) return -1;
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
            std::strcmp(e->d_name, "lock") != 0)
            ++n;
    closedir(d);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    TermGuardStart();
    TTerminal terminal;
    TMagazine m;
    StartUp(m, terminal, argc, argv);
    const std::string text = TextFixture();
    const TResource header{"ARTICLE_HDR", HeaderArt, sizeof HeaderArt - 1};
    const TResource body{"FIX", text.data(), text.size()};
    const TResource* items[] = {&header, &body};
    const TResourceStore store{items, 2};
    try {
        ArticlePage(m, store, "article_hdr", "fix", "Title", "handle", "category");
        ConClear(*m.Term);
        ConWriteLine(*m.Term, TText("closed files=") + IntToText(FilesLeft()));
        WaitKey(*m.Term);
    } catch (const TLeaveProgram&) {
        // leaving unwinds to here, as to the program's main routine
    }
    Shutdown(m, CreditsText(m));
    return 0;
}
