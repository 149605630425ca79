// Framed, bevelled boxes with a title and a shadow; panels and windows on them.
#pragma once

#include <cstdint>

#include "term/terminal.h"
#include "text/text_value.h"

class TMenuBox {
public:
    std::uint8_t FrameStyle = 6;
    std::uint8_t LightAttr = 127;
    bool ThreeD = true;
    std::uint8_t DarkAttr = 120;
    std::uint8_t LightAttr2 = 127;
    std::uint8_t DarkAttr2 = 120;
    bool Shadow = true;
    std::uint8_t ShadowAttr = 0;
    std::uint8_t HeaderAttr = 31;
    std::uint8_t HeaderAlign = 0;
    TText Header;
    bool Sunken = false;

    TMenuBox() = default;
    ~TMenuBox() = default;

    void Draw(TTerminal& t, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
};

void DrawPanel(TTerminal& t, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t colour);
void DrawWindow(TTerminal& t, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t colour);
