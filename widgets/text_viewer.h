// Scrolling text viewer with colours, search, save, help and full screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "term/m_Output.h"
#include "text/text_value.h"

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
    std::uint8_t SavedWin[4] = {};
    std::unique_ptr<TConsoleImageRec> SavedScreen;

    TTextViewer() = default;
    ~TTextViewer() = default;

    void Load(const TText& path);
    void Run();
};
