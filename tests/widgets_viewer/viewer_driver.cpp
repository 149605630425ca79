// The text viewer over the whole terminal on the file named, with the keys
// of $TERM's entry, as the pty tests drive it: a program of its own, so that
// the test sees the bytes a terminal would.
#include <memory>

#include "term/console.h"
#include "widgets/prompts.h"
#include "widgets/text_viewer.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    TTerminal term;
    term.SetScreen(std::make_unique<TOutput>(true));
    term.SetKeyboard(TKeySource::ForTerminal(term.Waits));
    term.LineKeys.EndKeys = TText::Of(KeyEnter);
    term.LineKeys.EndKeysExt.Clear();
    TTextViewer viewer;
    viewer.TextFg = 7;
    viewer.TextBg = 16;
    viewer.BarFg = 7;
    viewer.BarBg = 0;
    viewer.WinWidth = 80;
    viewer.WinHeight = 23;
    viewer.Load(argv[1]);
    viewer.Run(term);
    term.Close();
    return 0;
}
