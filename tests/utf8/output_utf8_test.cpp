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

#include "term/screen_output.h"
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

// An object created in the given encoding, writing to a socket of the test's.
class EncodedOutput : public ::testing::Test {
protected:
    TWriteLog Log;
    std::unique_ptr<TOutput> Out;
    TWrites Created;

    void Create(TTermEncoding encoding) {
        Created = Log.Writes([&] { Out = std::make_unique<TOutput>(true, AnsiTermCaps(), encoding, Log.Fd()); });
    }
    void TearDown() override { Out.reset(); }
    // The writes of a text put at the top left and flushed; the screen is
    // cleared again afterwards.
    TWrites Flushed(const std::string& text) {
        const TWrites w = Log.Writes([&] {
            Out->PutTextAt(1, 1, 7, TText(text));
            Out->FlushOutput();
        });
        Log.Writes([&] {
            Out->ClearAll();
            Out->FlushOutput();
        });
        Out->TermKnown = false;  // so each text starts with its cursor move
        return w;
    }
};

TEST_F(EncodedOutput, EveryGlyphLandsInItsOwnCellOnAUtf8Terminal) {
    Create(TTermEncoding::Utf8);
    // Two full rows: bytes 128-255, then 128-159 again to fill the second.
    constexpr int Count = 160;
    const TWrites writes = Log.Writes([&] {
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
    std::string Text;
    std::string Utf8Out;  // what leaves in UTF-8 mode
    std::string Cp437Out;
};

const std::vector<TBytesCase> BytesCases = {
    {"accented letter between ASCII", "caf\x82!", "caf\xc3\xa9!", "caf\x82!"},
    {"155 is the cent sign, never a CSI",
     "\x9b"
     "1m",
     "\xc2\xa2"
     "1m",
     " 1m"},
    {"shades and blocks", "\xb0\xb1\xb2\xdb\xdc\xdf",
     "\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93\xe2\x96\x88\xe2\x96\x84\xe2\x96\x80", "\xb0\xb1\xb2\xdb\xdc\xdf"},
    {"first and last high bytes", "\x80\xff", "\xc3\x87\xc2\xa0", "\x80\xff"},
};

TEST_F(EncodedOutput, EachModeSendsTheCellsInItsOwnForm) {
    for (const TTermEncoding mode : {TTermEncoding::Utf8, TTermEncoding::Cp437}) {
        Create(mode);
        for (const TBytesCase& c : BytesCases) {
            SCOPED_TRACE(c.Name);
            const std::string out = mode == TTermEncoding::Utf8 ? c.Utf8Out : c.Cp437Out;
            const TWrites w = Flushed(c.Text);
            EXPECT_EQ(w, TWrites{"\x1b[1;1H" + out}) << Hex(Joined(w));
        }
        Log.Writes([&] { Out.reset(); });
    }
}

// The sequences around the picture stay as they are in either mode.
TEST_F(EncodedOutput, SequencesOutsideThePictureAreNotEncoded) {
    Create(TTermEncoding::Utf8);
    const TWrites w = Log.Writes([&] {
        Out->QueueText("\x1b(U\a");
        Out->FlushOutput();
    });
    EXPECT_EQ(w, TWrites{"\x1b(U\a"});
}

// A cell holds a character, never a control: bytes 0-31 and 127 written as
// characters leave as the code page's pictures, while the same bytes queued
// as part of the byte stream (above) stay controls.
TEST_F(EncodedOutput, ControlCharactersInCellsLeaveAsTheirPictures) {
    Create(TTermEncoding::Utf8);
    const std::u32string pictures = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    std::string expected;
    const TWrites w = Log.Writes([&] {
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
        const char32_t shown = screen.Glyph(col, 1);
        if (c == 0)
            EXPECT_TRUE(shown == 0 || shown == U' ') << "0 is a blank, and the cell already was one";
        else
            EXPECT_EQ(shown, pictures[static_cast<std::size_t>(c)]) << "byte " << c;
        EXPECT_EQ(Out->Cells.Rows[0].Cells[col - 1].Ch, c);
        ++col;
    }
    EXPECT_EQ(screen.Glyph(col, 1), U'⌂');
    EXPECT_EQ(col, 30);
    EXPECT_EQ(Out->CurCol, 31) << "each moved the cursor one cell";
}

TEST_F(EncodedOutput, AScreenOfThreeByteGlyphsLeavesInOneWrite) {
    Create(TTermEncoding::Utf8);
    const TWrites w = Log.Writes([&] {
        for (int row = 1; row <= 25; ++row)
            Out->PutTextAt(1, static_cast<std::uint8_t>(row), 7, TText(std::string(80, '\xdb')));
        Out->FlushOutput();
    });
    ASSERT_EQ(w.size(), 1u);
    std::size_t blocks = 0;
    for (std::size_t at = 0; (at = w[0].find("\xe2\x96\x88", at)) != std::string::npos; at += 3) ++blocks;
    EXPECT_EQ(blocks, 80u * 25);
}

}  // namespace
