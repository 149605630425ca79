// The content table: which entry of the tutorials and articles
// menus opens which text, with the header values shown above it, and how
// each of the two menus looks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "app/main_menu.h"

// One menu entry. Resource is null for the entry that leaves the menu.
struct TContentEntry {
    const char* Text;
    const char* Resource;
    const char* Title;
    const char* Author;  // a handle; empty where the text has no name on it
    const char* Category;
};

struct TContentMenu {
    const char* Screen;      // resource base name; takes ArtSuffix
    const char* ScreenFile;  // file in the working directory, kept until shutdown
    std::span<const TContentEntry> Entries;
    TMenuColours Ansi;
    TMenuColours Ascii;
    std::uint8_t ArrowX;
    std::uint8_t ArrowY;
};

extern const TContentMenu TutorsTable;
extern const TContentMenu ArticlesTable;
