/*
 * Synthesises small four-channel ProTracker-style modules in memory, so the player tests need no
 * binary fixtures. Each public function lists its notes as sparse cells and hands them to one
 * builder, which writes headers, order table, a single 64-row pattern and sample data in file
 * order. Two generated samples, a looped tone and a fading noise burst, go into every module, and
 * nothing random enters, so the bytes are repeatable.
 */
#include "tests/player/test_module.h"

#include <cmath>
#include <cstdint>

namespace player_test {

namespace {

constexpr int kRows = 64;
constexpr int kChannels = 4;
constexpr int kSampleSlots = 31;

struct Cell {
    int row;
    int channel;
    int period;  // Amiga period: 428 is C-2
    int sample;  // 1-based, 0 for none
    int effect;
    int param;
};

struct Sample {
    std::vector<std::int8_t> data;
    int volume;
    bool looped;
};

// Module words are big-endian: 1500 is written as 05 DC. Bits above the low 16 are dropped.
void PutWord(Bytes& out, std::size_t value) {
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
    out.push_back(static_cast<unsigned char>(value & 0xFF));
}

// Lengths are counted in 16-bit words, so sample data must have an even byte count; an odd byte
// would be written by Build but not counted here, shifting every later sample.
void PutSampleHeader(Bytes& out, const Sample* s) {
    out.insert(out.end(), 22, 0);  // name
    PutWord(out, s ? s->data.size() / 2 : 0);
    out.push_back(0);  // finetune
    out.push_back(static_cast<unsigned char>(s ? s->volume : 0));
    PutWord(out, 0);  // loop start
    PutWord(out, s && s->looped ? s->data.size() / 2 : 1);
}

Sample Wave() {
    Sample s{{}, 48, true};
    for (int i = 0; i < 64; ++i) {
        double v = std::sin(i * 2 * M_PI / 64) * 90 + std::sin(i * 6 * M_PI / 64) * 30;
        s.data.push_back(static_cast<std::int8_t>(std::lround(v)));
    }
    return s;
}

Sample Noise() {
    Sample s{{}, 64, false};
    std::uint32_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1103515245u + 12345u;
        double envelope = 1.0 - i / 3000.0;
        // Centres the byte on zero before fading it, so results stay within -128 to 127.
        s.data.push_back(static_cast<std::int8_t>(((state >> 16) & 0xFF) * envelope - 128 * envelope));
    }
    return s;
}

Bytes Build(const std::vector<Cell>& cells) {
    std::vector<Sample> samples{Wave(), Noise()};
    const char title[20] = "vesk test";
    Bytes out(title, title + sizeof title);
    for (int i = 0; i < kSampleSlots; ++i)
        PutSampleHeader(out, i < static_cast<int>(samples.size()) ? &samples[i] : nullptr);
    out.push_back(1);    // song length: one order
    out.push_back(127);  // restart byte as trackers write it
    // All 128 order entries are zero, so only pattern 0 needs to be stored.
    out.insert(out.end(), 128, 0);
    for (char c : {'M', '.', 'K', '.'}) out.push_back(static_cast<unsigned char>(c));
    std::size_t pattern = out.size();
    out.resize(pattern + kRows * kChannels * 4, 0);
    for (const Cell& c : cells) {
        // Row and channel are not range-checked, and a later cell for the same slot overwrites an
        // earlier one.
        unsigned char* p = &out[pattern + (c.row * kChannels + c.channel) * 4];
        // The sample number is split across bytes 0 and 2: period 428 (0x1AC) with sample 1 packs
        // as 01 AC 10 00.
        p[0] = static_cast<unsigned char>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F));
        p[1] = static_cast<unsigned char>(c.period & 0xFF);
        p[2] = static_cast<unsigned char>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F));
        p[3] = static_cast<unsigned char>(c.param);
    }
    for (const Sample& s : samples)
        for (std::int8_t v : s.data) out.push_back(static_cast<unsigned char>(v));
    return out;
}

}  // namespace

Bytes MelodyModule() {
    const int melody[] = {428, 381, 339, 320, 285, 320, 339, 381};
    const int bass[] = {856, 640, 570, 762};
    std::vector<Cell> cells;
    for (int row = 0; row < kRows; row += 4) cells.push_back({row, 0, melody[(row / 4) % 8], 1, 0, 0});
    for (int row = 0; row < kRows; row += 16) cells.push_back({row, 1, bass[row / 16], 1, 0, 0});
    for (int row = 2; row < kRows; row += 8) cells.push_back({row, 2, 428, 2, 0, 0});
    for (int row = 0; row < kRows; row += 8) {
        cells.push_back({row, 3, 214, 1, 0xC, 40});      // set volume
        cells.push_back({row + 4, 3, 0, 0, 0xA, 0x04});  // volume slide down
    }
    return Build(cells);
}

Bytes ShortModule() {
    return Build({{0, 0, 428, 1, 0, 0},
                  {1, 1, 285, 2, 0, 0},
                  {2, 0, 339, 1, 0xC, 20},
                  {3, 2, 214, 1, 0xD, 0}});  // pattern break: the song is 4 rows long
}

// A lone noise hit halfway through an otherwise silent pattern; at the default 6 ticks of 20 ms
// per row, it starts at 3.84 s.
Bytes MarkerModule() { return Build({{32, 0, 428, 2, 0, 0}}); }

}  // namespace player_test
