// The output object in both encodings: in UTF-8 mode every code page 437
// glyph reaches a UTF-8 terminal as the right character in the right cell,
// escape sequences and control bytes pass unchanged and a flush stays one
// write; in code page 437 mode the bytes leave as they are.
#include <gtest/gtest.h>
#include <iconv.h>
#include <vterm.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "term/m_Output.h"
#include "tests/term_output/write_capture.h"

namespace {

// The glyph of a code page 437 byte as the C library's own converter has it:
// a reference that does not share the program's table.
char32_t ReferenceGlyph(unsigned char b) {
    const iconv_t cd = iconv_open("UTF-32LE", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in = static_cast<char>(b);
    char32_t out = 0;
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(&out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    return done == static_cast<std::size_t>(-1) ? 0 : out;
}

// A UTF-8 terminal screen fed with what the object wrote.
class TUtf8Screen {
public:
    TUtf8Screen() : Term(vterm_new(25, 80)) {
        vterm_set_utf8(Term, 1);
        Scr = vterm_obtain_screen(Term);
        vterm_screen_reset(Scr, 1);
    }
    ~TUtf8Screen() { vterm_free(Term); }
    TUtf8Screen(const TUtf8Screen&) = delete;
    TUtf8Screen& operator=(const TUtf8Screen&) = delete;

    void Feed(const TWrites& writes) {
        for (const std::string& w : writes) vterm_input_write(Term, w.data(), w.size());
    }
    // 0 stands for an empty cell, so blanks and missing glyphs differ.
    char32_t Glyph(int col, int row) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(Scr, VTermPos{row - 1, col - 1}, &cell);
        return cell.chars[0];
    }
    int Width(int col, int row) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(Scr, VTermPos{row - 1, col - 1}, &cell);
        return cell.width;
    }

private:
    VTerm* Term;
    VTermScreen* Scr = nullptr;
};

std::string Hex(const std::string& bytes) {
    std::string s;
    for (const unsigned char c : bytes) {
        char h[4];
        std::snprintf(h, sizeof h, "%02x ", c);
        s += h;
    }
    return s;
}

// An object created, used and destroyed under capture in the given encoding;
// the start-up choice goes back to the default afterwards.
class EncodedOutput : public ::testing::Test {
protected:
    std::unique_ptr<TOutput> Out;
    TWrites Created;

    void Create(TTermEncoding encoding) {
        TermEncoding = encoding;
        Created = CaptureWrites([&] {
            Out = std::make_unique<TOutput>(true);
            Out->FlushOutput();
        });
        TermEncoding = TTermEncoding::Cp437;
    }
    void TearDown() override {
        CaptureWrites([&] { Out.reset(); });
        TermEncoding = TTermEncoding::Cp437;
    }
    // The writes of one queue-and-flush of bytes.
    TWrites Flushed(const std::string& bytes) {
        return CaptureWrites([&] {
            Out->QueueText(TText(bytes));
            Out->FlushOutput();
        });
    }
};

TEST_F(EncodedOutput, EveryGlyphLandsInItsOwnCellOnAUtf8Terminal) {
    Create(TTermEncoding::Utf8);
    // Two full rows: bytes 128-255, then 128-159 again to fill the second.
    constexpr int Count = 160;
    const TWrites writes = CaptureWrites([&] {
        Out->MoveCursor(1, 3);
        for (int i = 0; i < Count; ++i) Out->PutChar(static_cast<unsigned char>(128 + i % 128));
        Out->FlushOutput();
    });
    TUtf8Screen screen;
    screen.Feed(Created);
    screen.Feed(writes);
    for (int i = 0; i < Count; ++i) {
        const auto byte = static_cast<unsigned char>(128 + i % 128);
        const int col = i % 80 + 1;
        const int row = 3 + i / 80;
        SCOPED_TRACE("byte " + std::to_string(byte) + " at column " + std::to_string(col));
        ASSERT_NE(ReferenceGlyph(byte), 0u);
        EXPECT_EQ(screen.Glyph(col, row), ReferenceGlyph(byte));
        EXPECT_EQ(screen.Width(col, row), 1);
        EXPECT_EQ(Out->Cells.Rows[row - 1].Cells[col - 1].Ch, byte) << "the cell model keeps code page 437";
    }
    for (int col = 1; col <= 80; ++col) {
        EXPECT_EQ(screen.Glyph(col, 2), 0u) << "column " << col;
        EXPECT_EQ(screen.Glyph(col, 5), 0u) << "column " << col;
    }
}

struct TBytesCase {
    const char* Name;
    std::string In;
    std::string Utf8Out;  // what leaves in UTF-8 mode; code page 437 mode sends In
};

const std::vector<TBytesCase> BytesCases = {
    {"colour and cursor sequences", "\x1b[0;1;33;44m\x1b[25;80H\x1b[K\x1b[2J",
     "\x1b[0;1;33;44m\x1b[25;80H\x1b[K\x1b[2J"},
    {"control bytes and DEL", std::string("\x00\x01\x07\x08\x09\x0a\x0d\x1a\x1f\x7f", 10),
     std::string("\x00\x01\x07\x08\x09\x0a\x0d\x1a\x1f\x7f", 10)},
    {"accented letter between ASCII", "caf\x82!", "caf\xc3\xa9!"},
    {"155 is the cent sign, not a CSI",
     "\x9b"
     "1m",
     "\xc2\xa2"
     "1m"},
    {"shades and blocks", "\xb0\xb1\xb2\xdb\xdc\xdf",
     "\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93\xe2\x96\x88\xe2\x96\x84\xe2\x96\x80"},
    {"box drawing inside a colour change", "\xc9\x1b[1m\xcd\xbb", "\xe2\x95\x94\x1b[1m\xe2\x95\x90\xe2\x95\x97"},
    {"first and last high bytes", "\x80\xff", "\xc3\x87\xc2\xa0"},
};

TEST_F(EncodedOutput, Utf8ModeEncodesOnlyTheHighBytes) {
    Create(TTermEncoding::Utf8);
    for (const TBytesCase& c : BytesCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Flushed(c.In), TWrites{c.Utf8Out}) << Hex(Joined(Flushed(c.In)));
    }
}

TEST_F(EncodedOutput, Cp437ModeSendsTheBytesAsTheyAre) {
    Create(TTermEncoding::Cp437);
    for (const TBytesCase& c : BytesCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Flushed(c.In), TWrites{c.In});
    }
    std::string high;
    for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
    EXPECT_EQ(Flushed(high), TWrites{high});
}

// A cell holds a character, never a control: bytes 0-31 and 127 written as
// characters leave as the code page's pictures, while the same bytes queued
// as part of the byte stream (above) stay controls.
TEST_F(EncodedOutput, ControlCharactersInCellsLeaveAsTheirPictures) {
    Create(TTermEncoding::Utf8);
    const std::u32string pictures = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    std::string expected;
    const TWrites w = CaptureWrites([&] {
        Out->MoveCursor(1, 1);
        for (int c = 0; c < 32; ++c)
            if (c != 8 && c != 10 && c != 13) Out->PutChar(static_cast<unsigned char>(c));
        Out->PutChar(127);
        Out->FlushOutput();
    });
    TUtf8Screen screen;
    screen.Feed(Created);
    screen.Feed(w);
    int col = 1;
    for (int c = 0; c < 32; ++c) {
        if (c == 8 || c == 10 || c == 13) continue;
        EXPECT_EQ(screen.Glyph(col, 1), pictures[static_cast<std::size_t>(c)]) << "byte " << c;  // 0 is a blank
        EXPECT_EQ(Out->Cells.Rows[0].Cells[col - 1].Ch, c);
        ++col;
    }
    EXPECT_EQ(screen.Glyph(col, 1), U'⌂');
    EXPECT_EQ(col, 30);
    EXPECT_EQ(Out->CurCol, 31) << "each moved the cursor one cell";
}

TEST_F(EncodedOutput, AFullBufferOfThreeByteGlyphsLeavesInOneWrite) {
    Create(TTermEncoding::Utf8);
    const std::string block = "\xe2\x96\x88";
    std::string glyphs;
    for (int i = 0; i < 1024; ++i) glyphs += block;
    // 1500 bytes queued without a flushing operation: the 1024th fills Pending.
    const TWrites queued = CaptureWrites([&] {
        for (int i = 0; i < 1500; ++i) Out->QueueText(TText::Of(219));
    });
    EXPECT_EQ(queued, TWrites{glyphs});
    EXPECT_EQ(Out->PendingLen, 476) << "Pending counts code page 437 bytes";
    EXPECT_EQ(Out->Pending[0], 219);
    const TWrites rest = CaptureWrites([&] { Out->FlushOutput(); });
    EXPECT_EQ(rest, TWrites{glyphs.substr(0, 476 * block.size())});
}

TEST_F(EncodedOutput, RawTextsAreEncodedToo) {
    Create(TTermEncoding::Utf8);
    EXPECT_EQ(CaptureWrites([&] { Out->SendRaw("\x1b[1;1H\xdb\x82"); }), TWrites{"\x1b[1;1H\xe2\x96\x88\xc3\xa9"});
    // Longer than a full buffer: chunks of 1024 bytes, each one write.
    const std::string many(2500, '\xb1');
    const TWrites writes =
        CaptureWrites([&] { Out->WriteBytes(reinterpret_cast<const std::uint8_t*>(many.data()), many.size()); });
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].size(), 3072u);
    EXPECT_EQ(writes[1].size(), 3072u);
    EXPECT_EQ(writes[2].size(), 452u * 3);
    std::string expected;
    for (int i = 0; i < 2500; ++i) expected += "\xe2\x96\x92";
    EXPECT_EQ(Joined(writes), expected);
}

}  // namespace
