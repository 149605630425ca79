// Finding out, when no switch says, whether the terminal takes UTF-8 or
// shows bytes 128-255 one cell each as code page 437.
#pragma once

#include <string>
#include <string_view>

#include "term/cp437.h"

// How long the probe waits for the terminal's answer.
inline constexpr int ProbeTimeoutMs = 300;

// True when the environment's locale (LC_ALL, LC_CTYPE, LANG) has UTF-8 as
// its character set. The program's own locale is put back afterwards, so the
// character classes of the rest of the program do not change.
bool LocaleIsUtf8();

// A code page 437 text (a file name the reader typed) in the environment's
// locale encoding, as the file system and the shell show names. A glyph the
// locale has no character for keeps its byte.
std::string Cp437ToLocale(std::string_view text);

// Writes a cursor move to the top left corner, the two-byte UTF-8 character U+00E9 and a
// cursor-position request to outFd, and reads the answer from inFd: UTF-8
// when the character took one column, code page 437 when it took two or when
// no answer came within timeoutMs. The terminal must be in raw mode; the
// character stays on the screen until the next clear.
TTermEncoding ProbeTerminal(int inFd, int outFd, int timeoutMs);

// The encoding without a switch: UTF-8 under a UTF-8 locale, otherwise the
// probe's answer on standard input and output when both are terminals,
// otherwise code page 437.
TTermEncoding DetectTermEncoding();
