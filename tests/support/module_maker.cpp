/*
 * Builds a one-pattern, four-channel module as bytes: title, 31 sample headers, order list,
 * pattern, then the data of the one sample that has any.
 */
#include "tests/support/module_maker.h"

#include <algorithm>

namespace {

std::string Be16(int v) { return std::string{static_cast<char>((v >> 8) & 255), static_cast<char>(v & 255)}; }

std::string Padded(const std::string& s, std::size_t n) {
    std::string r = s.substr(0, n);
    r.resize(n, '\0');
    return r;
}

// One pattern cell: sample, period, effect and its parameter.
std::string Note(int sample, int period, int effect, int param) {
    // The sample number is split over bytes 0 and 2: sample 1, period 428, effect 15, parameter 6
    // gives 01 AC 1F 06.
    return std::string{static_cast<char>((sample & 0xF0) | (period >> 8)), static_cast<char>(period & 255),
                       static_cast<char>(((sample & 0x0F) << 4) | effect), static_cast<char>(param)};
}

}  // namespace

std::string MakeMod(const std::string& title, int rows, int speed) {
    constexpr int sampleWords = 32;
    std::string m = Padded(title, 20);
    // Lengths count 16-bit words, so 32 means the 64 bytes appended last; the loop covers them
    // all.
    m += Padded("square", 22) + Be16(sampleWords) + '\0' + '\x40' + Be16(0) + Be16(sampleWords);
    for (int i = 1; i < 31; ++i) m += Padded("", 22) + Be16(0) + '\0' + '\0' + Be16(0) + Be16(1);
    m += '\x01';
    m += '\x7f';
    m += std::string(128, '\0');
    m += "M.K.";
    const int periods[] = {428, 381, 339, 320};  // C, D, E, F of the middle octave
    rows = std::clamp(rows, 1, 64);
    for (int r = 0; r < 64; ++r)
        for (int ch = 0; ch < 4; ++ch) {
            // Speed and pattern break sit in different channels, so both fit when rows is 1.
            if (r == 0 && ch == 0)
                m += Note(1, periods[0], 0xF, speed);
            else if (ch == 1 && r == rows - 1)
                m += Note(0, 0, 0xD, 0);
            else if (ch == 0 && r % 4 == 0)
                m += Note(1, periods[(r / 4) % 4], 0, 0);
            else
                m += Note(0, 0, 0, 0);
        }
    for (int i = 0; i < 2 * sampleWords; ++i) m += static_cast<char>(i < sampleWords ? 0x40 : 0xC0);
    return m;
}
