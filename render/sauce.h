// The description record at the end of an art file (128 bytes after the
// byte 26 that ends the visible art, with an optional block of 64-byte
// comment lines before it): credits, size hints and display flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t SauceSize = 128;
inline constexpr std::size_t SauceCommentSize = 64;
// Widths beyond this are taken for a lie: no art is drawn on a wider canvas.
inline constexpr std::uint16_t SauceWidthMax = 1024;

// Data types and the file types of the character data type that the record
// names; others are kept as numbers.
inline constexpr std::uint8_t SauceDataCharacter = 1;
inline constexpr std::uint8_t SauceFileAscii = 0;
inline constexpr std::uint8_t SauceFileAnsi = 1;

// TFlags bit 0: attribute bit 7 is a bright background, not blink.
inline constexpr std::uint8_t SauceFlagIce = 1;

enum class TSauceState : std::uint8_t {
    Missing,  // no record: the whole file is art
    Read,     // a whole record (problems, if any, are in Problem)
    Damaged,  // a record begins but is cut short: fields are not to be trusted
};

struct TSauce {
    TSauceState State = TSauceState::Missing;
    std::string Version;
    // Text fields with their trailing blanks and NULs removed; code page 437.
    std::string Title;
    std::string Author;
    std::string Group;
    std::string Date;  // CCYYMMDD as stored
    std::uint32_t FileSize = 0;
    std::uint8_t DataType = 0;
    std::uint8_t FileType = 0;
    std::uint16_t TInfo[4] = {};
    std::uint8_t Flags = 0;
    std::string FontName;  // TInfoS, up to its first NUL
    std::vector<std::string> Comments;
    // Bytes of the file that are art: up to the first 26 before the record
    // and its comments, or the whole file without a record.
    std::size_t DataSize = 0;
    // Bytes before the record and its comments (the whole file without a
    // record): binary art may hold 26s of its own, so its data ends here.
    std::size_t BodySize = 0;
    // The first thing wrong with the record, for the reader; empty when none.
    std::string Problem;

    bool Present() const { return State == TSauceState::Read; }
    bool IceColours() const { return Present() && (Flags & SauceFlagIce) != 0; }
    // The character width the record gives (TInfo1 of character data), or 0
    // when it gives none or one past SauceWidthMax.
    std::uint16_t Width() const;
    // The number of lines the record gives (TInfo2 of character data), or 0.
    std::uint16_t Lines() const;
    // "YYYY-MM-DD" from a date of eight digits, else the date as stored.
    std::string DateText() const;
};

// Data types beyond the character one, and the character file types that
// name formats of their own.
inline constexpr std::uint8_t SauceDataBinaryText = 5;
inline constexpr std::uint8_t SauceDataXBin = 6;
inline constexpr std::uint8_t SauceFileAnsimation = 2;
inline constexpr std::uint8_t SauceFilePcBoard = 4;
inline constexpr std::uint8_t SauceFileAvatar = 5;
inline constexpr std::uint8_t SauceFileTundra = 8;

TSauce ReadSauce(std::string_view file);

// The bytes of a binary piece: the body without the one 26 that ends it.
std::string_view SauceBinaryData(std::string_view file, const TSauce& sauce);
