// Stateless string and path helpers on text values.
#pragma once

#include <cstdint>

#include "text/text_value.h"

TText UpperStr(const TText& s);
TText LowerStr(const TText& s);
// Only a to z change case: code page 437 letters above 127 stay as they are.
unsigned char UpperChar(unsigned char c);
unsigned char LowerChar(unsigned char c);
TText RepeatChar(unsigned char fill, std::uint8_t count);
TText PadRight(const TText& s, std::uint8_t width, unsigned char fill);
TText PadLeft(const TText& s, std::uint8_t width, unsigned char fill);
TText PadCenter(const TText& s, std::uint8_t width, unsigned char fill);
std::int32_t PosNoCase(const TText& sought, const TText& s);
TText ReplaceNoCase(const TText& s, const TText& sought, const TText& replacement);
TText AddSlash(const TText& path);
// The pipe colour code the writer of texts (lists, the viewer) takes: the
// characters after a "|" (two; fewer only at the end of a text) are one
// when they are "00" or when TextToInt reads them as a number that is not 0
// modulo 256. The result is that number, or -1 when they make no colour.
std::int16_t PipeColourNumber(const TText& code);
// The columns a text takes when the writer of texts draws it with padding
// after it: its colour codes take none, every other character one (a "|"
// that starts no code too, and one among the last two characters).
std::uint8_t VisibleLength(const TText& s);
// The field width that makes the text, codes included, take width columns.
std::uint8_t PipeWidth(const TText& s, std::uint8_t width);
std::int32_t TextToInt(const TText& s);
TText IntToText(std::int32_t v);
TText IntToTwo(std::int32_t v);
bool FileExists(const TText& path);
