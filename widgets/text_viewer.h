// Scrolling text viewer with colours, search, save, help and full screen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "term/console.h"
#include "term/keys.h"
#include "term/screen_output.h"
#include "text/file_io.h"
#include "text/text_lines.h"
#include "text/text_value.h"
#include "widgets/lightbar.h"
#include "widgets/prompts.h"
#include "widgets/text_contents.h"
#include "widgets/text_search.h"

class TTextViewer {
public:
    // Read and indexed as far as the rows drawn and the keys need, and
    // further between keys.
    TTextLines Lines;
    std::uint8_t TextFg = 0;
    std::uint8_t TextBg = 0;
    std::int32_t TopLine = 0;
    std::int32_t LeftCol = 0;
    bool ShowBar = true;
    std::uint8_t BarFg = 14;
    std::uint8_t BarBg = 4;
    std::uint8_t WinX = 1;
    std::uint8_t WinY = 1;
    std::uint8_t WinWidth = 80;
    std::uint8_t WinHeight = 24;
    bool FullScreen = false;
    bool SaveAllowed = true;  // false: Ctrl+S only says on the status line that saving is off
    std::uint8_t SavedWin[4] = {};
    std::unique_ptr<TConsoleImageRec> SavedScreen;  // the page while full-screen mode is on
    // Where the search word is kept from one run to the next, and whether
    // it is a pattern; none: every run starts without one.
    TText* KeptSearch = nullptr;
    bool* KeptSearchIsPattern = nullptr;
    // "]" and "[" also leave the viewer, asking for the next or the previous
    // text; Leave then says which (+1, -1), and is 0 after any other way out.
    bool NeighbourKeys = false;
    std::int32_t Leave = 0;

    TTextViewer() = default;
    ~TTextViewer() = default;

    void Load(const TText& path);
    // Load from a descriptor open at the text's start, which the viewer
    // takes over (the sealed copy of a file the program wrote).
    void Load(TFd file);
    // Keys come from the terminal's key source, the prompts' too.
    void Run(TTerminal& t);
};

// One Run of a viewer taken a key at a time: Run is a loop of Step over the
// key source. Creating it clears the window and, when there are lines,
// draws them; every key then leads to a redraw of the rows and the bar,
// except while the help window, a message or a prompt box is up: the key
// that closes one of them brings the text back. A key with more queued
// behind it leaves the redraw to the last of them.
class TViewerRun {
public:
    enum class TMode : std::uint8_t {
        Reading,
        KeyWait,   // the help window or a message is up until any key
        Search,    // the search prompt is up
        Save,      // the file name prompt is up
        Replace,   // the question whether to replace a read-only file is up
        Contents,  // the list of headings is up
    };

    TTerminal& Term;
    TTextViewer& V;
    // The background choices 9-15 set bit 7: bright backgrounds, never blink.
    TBit7Scope Bit7{*Term.Screen, TBit7::BrightOrPlain};
    TMode Mode = TMode::Reading;
    bool Done = false;  // Tab, Enter or Escape, or no lines at all
    TText SearchWord;
    bool SearchPattern = false;  // SearchWord is a pattern
    bool Highlight = false;
    // While the search prompt is up, its text is searched for as it is
    // typed, from where the reader was when it opened.
    bool PromptPattern = false;
    std::int32_t PromptTop = 0;
    std::int32_t PromptLeft = 0;
    std::string PromptTyped;
    std::int32_t MatchLine = 0;
    std::int32_t MatchPos = 0;
    TPagerSearch Pager;
    // One key's message on the window's last row ("match 3 of 17"), and the
    // cells the last one took, cleared when no text row covers them.
    TText Status;
    std::size_t StatusDrawn = 0;
    bool StatusCounts = false;  // Status is the pager's, to be redrawn when its total is known
    std::optional<TPromptBox> Prompt;  // up during Search, Save and Replace
    std::string SaveName;              // the name asked about during Replace
    // The list of headings, up during Contents.
    struct TContentsList {
        std::vector<THeading> Headings;
        TBar Bar;
        std::optional<TBarRun> Run;
    };
    std::unique_ptr<TContentsList> Contents;
    bool Stale = false;  // keys have changed what the rows should show
    // What the rows showed after the last draw, for a move of a few lines
    // to scroll them: Top -1 once anything has been drawn over them.
    struct TDrawn {
        std::int32_t Top = -1;
        std::int32_t Left = 0;
        int Attr = 0;
        std::uint8_t WinX = 0, WinY = 0, WinWidth = 0, WinHeight = 0;
        bool Plain = false;  // no highlight and no message on the rows
    };
    TDrawn Drawn;
    // Where the top line starts in the text, and the lines' renumbering it
    // was taken at: lines read from the end are numbered anew when the
    // index reaches them, and the top line keeps its place.
    std::size_t TopStart = 0;
    std::size_t SeenRenumbers = 0;

    TViewerRun(TTerminal& term, TTextViewer& viewer);
    void Step(TKey key, bool moreQueued = false);
    // Draws the rows when keys have changed them since the last draw.
    void CatchUp();
    // Between keys: indexes the rest of the text and counts the search's
    // matches a piece at a time until a key has come or all is done, then
    // draws what the new figures change (the scroll bar, the match count).
    // True while work is left.
    bool Idle();

private:
    // The number of lines, or while the index grows its guess.
    std::int32_t Count() const { return static_cast<std::int32_t>(V.Lines.CountOrGuess()); }
    int TextAttr() const { return V.TextBg * 16 + V.TextFg; }
    void BottomRule();
    void Clamp();
    void FollowNumbers();
    void NoteTop();
    void Settle();
    void ToEnd();
    std::size_t FirstShown() const;
    std::size_t MostShown() const;
    TText ShownPart(std::string_view line) const;
    void Draw();
    bool ScrollWindow();
    void DrawRow(std::int32_t k) const;
    void DrawRows() const;
    void DrawBar() const;
    void DrawHighlight() const;
    void DrawStatus();
    void KeepSearchWord(const TText& word, bool pattern);
    void OpenSearch(bool pattern);
    void SearchAsTyped(const std::string& text);
    void DrawUnderPrompt();
    void StepMatch(bool forward);
    void CountMatches();
    void GoToMatch(bool reveal);
    void Ordinary(std::uint8_t code);
    void Extended(std::uint8_t scan);
    // maxLen 0: as many characters as the field is wide.
    void OpenPrompt(TMode mode, const TText& prompt, const TText& text, int maxLen = 0);
    void OpenContents();
    void ContentsKey(TKey key);
    void ClearWindow();
    void PromptKey(TKey key);
    void FindFrom(std::int32_t start);
    void Save(const std::string& typed);
    void Write(const std::string& typed, const std::string& name, bool overReadOnly);
    void SavingOff();
    void Help();
    void ToggleFullScreen();
    std::int32_t LongestLine();
};
