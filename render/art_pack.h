// Art packs: the files the reader names on the command line, the files of a
// folder, or the members of a zip, each with its description record, its
// size in rows and whether it can be drawn. Zips are read in memory, never
// unpacked onto the disk, with every size bounded: a member's, the whole
// pack's expansion and the number of members listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/art_format.h"
#include "render/sauce.h"

inline constexpr std::size_t PackDescriptionMax = 4096;

// The bounds a pack is read within.
struct TPackLimits {
    std::size_t FileMax = 8u << 20;         // bytes of one member or file
    std::uint64_t TotalMax = 256ull << 20;  // bytes the whole pack may expand to
    std::size_t EntriesMax = 10000;         // files listed
};

struct TArtEntry {
    std::string Name;  // as the folder or the pack names it, control bytes shown as "?"
    std::string Path;  // the file itself, or the zip that holds it
    long Index = -1;   // the member's place among the zip's files; -1 for a file of its own
    std::uint64_t Size = 0;
    TSauce Sauce;
    int Width = 80;
    int Rows = 0;           // rows the art takes when drawn
    TArtFormat Format = TArtFormat::None;
    bool Drawable = false;  // text art of a format the view draws, read
    std::string Problem;    // what is wrong with it, for the reader; empty when nothing
};

struct TArtPack {
    std::string Name;
    std::vector<TArtEntry> Entries;
    std::string Description;            // the pack's FILE_ID.DIZ, code page 437
    std::vector<std::string> Problems;  // lines about the pack as a whole
};

// Whether a command-line argument names something the browser opens: an
// existing file or folder.
bool IsPackArgument(const std::string& arg);

// The pack made of the arguments: a folder gives its files, a zip its
// members, any other file itself. What cannot be read gives a line in
// Problems, and the rest of the pack is still listed.
TArtPack OpenArtPack(const std::vector<std::string>& args, const TPackLimits& limits = {});

// The members of a zip held in memory (bytes that are no zip give a line).
TArtPack ReadZipBytes(std::string_view bytes, const std::string& name, const TPackLimits& limits = {});

// The entry's bytes again, for drawing; false with a line in problem.
bool ReadArtEntry(const TArtEntry& entry, std::string& bytes, std::string& problem, const TPackLimits& limits = {});

// The whole of a file of at most max bytes; false with a line in problem.
bool ReadArtFile(const std::string& path, std::size_t max, std::string& bytes, std::string& problem);

// Whether a name ends in one of the text art extensions, in any letter case.
bool IsTextArtName(std::string_view name);
