// Art packs: the files the reader names on the command line, the files of a
// folder and of every folder below it, and the members of archives (zip,
// 7z, rar, lha, arj, tar and its compressed forms), archives inside them
// opened the same way to a depth of ArchiveDepthMax; each file with its
// description record, its size in rows and whether it can be drawn or
// played. Archives are read in memory, never unpacked onto the disk, with
// every size bounded: a member's, the whole pack's expansion (at every
// depth together) and the number of files listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/art_format.h"
#include "render/sauce.h"

inline constexpr std::size_t PackDescriptionMax = 4096;
// Archives inside archives are opened to this depth; deeper ones are listed
// and left shut.
inline constexpr int ArchiveDepthMax = 3;

// The bounds a pack is read within.
struct TPackLimits {
    std::size_t FileMax = 8u << 20;         // bytes of one member or file
    std::uint64_t TotalMax = 256ull << 20;  // bytes the whole pack may expand to
    std::size_t EntriesMax = 10000;         // files listed
};

struct TArtEntry {
    // Its path within the pack: below the folder named, and through every
    // archive that holds it ("pack.zip/inner.7z/piece.ans"); control bytes
    // shown as "?".
    std::string Name;
    std::string Path;  // the file itself, or the archive on the disk that holds it
    // The member's place among the files of each archive, from the one on
    // the disk inwards; empty for a file of its own.
    std::vector<long> Members;
    std::uint64_t Size = 0;
    TSauce Sauce;
    int Width = 80;
    int Rows = 0;           // rows the art takes when drawn
    TArtFormat Format = TArtFormat::None;
    bool Drawable = false;  // text art of a format the view draws, read
    bool Module = false;    // music the player reads, by its name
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

// The pack made of the arguments: a folder gives its files at every depth,
// an archive its members, any other file itself. What cannot be read gives
// a line in Problems, and the rest of the pack is still listed.
TArtPack OpenArtPack(const std::vector<std::string>& args, const TPackLimits& limits = {});

// The members of an archive held in memory (bytes that are no archive give
// a line).
TArtPack ReadArchiveBytes(std::string_view bytes, const std::string& name, const TPackLimits& limits = {});

// The entry's bytes again, for drawing; false with a line in problem.
bool ReadArtEntry(const TArtEntry& entry, std::string& bytes, std::string& problem, const TPackLimits& limits = {});

// The whole of a file of at most max bytes; false with a line in problem.
bool ReadArtFile(const std::string& path, std::size_t max, std::string& bytes, std::string& problem);

// Whether a name ends in one of the text art extensions, in any letter case.
bool IsTextArtName(std::string_view name);

// Whether a file is an archive the pack opens, by its first bytes or its
// name; the kind's name ("zip", "7z", ...) or nullptr.
const char* ArchiveKind(std::string_view name, std::string_view head);

// Whether a name is one of a tracker module (mod, s3m, xm, it and the other
// formats the player reads), in any letter case.
bool IsModuleName(std::string_view name);
