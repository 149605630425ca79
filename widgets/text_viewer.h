// Scrolling text viewer with colours, search, save, help and full screen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "term/keys.h"
#include "term/screen_output.h"
#include "text/text_value.h"
#include "widgets/prompts.h"

class TTextViewer {
public:
    std::vector<std::string> Lines;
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
    // Ctrl+S writes nothing and says so on the status line (served readers).
    bool SavingOff = false;
    std::uint8_t SavedWin[4] = {};
    std::unique_ptr<TConsoleImageRec> SavedScreen;

    TTextViewer() = default;
    ~TTextViewer() = default;

    void Load(const TText& path);
    // Keys are read with an input object of this call's own; the prompts
    // read theirs with objects of their own.
    void Run();
};

// One Run of a viewer taken a key at a time: Run is a loop of Step over its
// input objects. Creating it clears the window and, when there are lines,
// draws them; every key then leads to a redraw of the rows and the bar,
// except while the help window, a message or a prompt box is up: the key
// that closes one of them brings the text back.
class TViewerRun {
public:
    enum class TMode : std::uint8_t {
        Reading,
        KeyWait,  // the help window or a message is up until any key
        Search,   // the search prompt is up
        Save,     // the file name prompt is up
    };

    TTextViewer& V;
    TMode Mode = TMode::Reading;
    bool Done = false;  // Tab, Enter or Escape, or no lines at all
    TText SearchWord;
    bool Highlight = false;
    std::int32_t MatchLine = 0;
    std::int32_t MatchPos = 0;
    std::optional<TPromptBox> Prompt;  // up during Search and Save
    // The status line's cells under the saving-off notice, put back with
    // the key that ends the notice.
    std::vector<TCharInfo> StatusUnder;

    explicit TViewerRun(TTextViewer& viewer);
    void Step(TKey key);

private:
    std::int32_t Count() const { return static_cast<std::int32_t>(V.Lines.size()); }
    int TextAttr() const { return V.TextBg * 16 + V.TextFg; }
    void BottomRule();
    void Clamp();
    std::size_t FirstShown() const;
    std::size_t MostShown() const;
    TText ShownPart(const std::string& line) const;
    void Draw();
    void DrawRows() const;
    void DrawBar() const;
    void DrawHighlight() const;
    void Key(TKey key);
    void Ordinary(std::uint8_t code);
    void Extended(std::uint8_t scan);
    // maxLen 0: as many characters as the field is wide.
    void OpenPrompt(TMode mode, const TText& prompt, const TText& text, int maxLen = 0);
    void PromptKey(TKey key);
    void FindFrom(std::int32_t start);
    void Save(const std::string& name);
    void SaySavingOff();
    void RestoreStatusLine();
    void Help();
    void ToggleFullScreen();
    std::int32_t LongestLine() const;
};
