// Description records built byte by byte, for the tests that need art
// with credits, size hints or flags.
#pragma once

#include <cstdint>
#include <string>

inline std::string Padded(const std::string& s, std::size_t len, char pad = ' ') {
    std::string r = s.substr(0, len);
    r.resize(len, pad);
    return r;
}

inline std::string Le(std::uint32_t v, int bytes) {
    std::string r;
    for (int i = 0; i < bytes; ++i) r += static_cast<char>((v >> (8 * i)) & 0xff);
    return r;
}

struct TRecord {
    std::string Version = "00";
    std::string Title = "night harbour";
    std::string Author = "quill";
    std::string Group = "tidewater";
    std::string Date = "19960412";
    std::uint32_t FileSize = 0;
    std::uint8_t DataType = 1;
    std::uint8_t FileType = 1;
    std::uint16_t TInfo[4] = {80, 25, 0, 0};
    std::uint8_t CommentCount = 0;
    std::uint8_t Flags = 0;
    std::string FontName = "IBM VGA";

    std::string Bytes() const {
        std::string r = "SAUCE" + Version + Padded(Title, 35) + Padded(Author, 20) + Padded(Group, 20) +
                        Padded(Date, 8) + Le(FileSize, 4) + static_cast<char>(DataType) + static_cast<char>(FileType);
        for (std::uint16_t t : TInfo) r += Le(t, 2);
        r += static_cast<char>(CommentCount);
        r += static_cast<char>(Flags);
        r += Padded(FontName, 22, '\0');
        return r;
    }
};

// The default record with its own title, size hints and flags.
inline TRecord Credits(const std::string& title, std::uint16_t width = 80, std::uint16_t lines = 25,
                       std::uint8_t flags = 0) {
    TRecord r;
    r.Title = title;
    r.TInfo[0] = width;
    r.TInfo[1] = lines;
    r.Flags = flags;
    return r;
}

// Art followed by the byte 26 and the record, its file size filled in.
inline std::string WithRecord(const std::string& art, TRecord rec) {
    rec.FileSize = static_cast<std::uint32_t>(art.size());
    return art + '\x1a' + rec.Bytes();
}
