/*
 * Checks how a model of screen cells reaches a terminal as bytes. Drawing calls on TOutput change
 * only its cells, cursor and attribute; FlushOutput then compares them with what the terminal
 * already shows and sends the differences, which the tests capture and compare byte for byte.
 * PenChange, which produces the colour sequences, is tested apart from the screen by replaying its
 * output through a small SGR interpreter. Order matters in most tests: the pen and the shown cells
 * carry over from one flush to the next, so an expected string depends on what was sent before it.
 * The last tests use a pty in place of standard output to see raw mode set and undone.
 */
#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <sys/select.h>

#include <cstring>
#include <memory>
#include <string>

#include "render/pipe_writer.h"
#include "term/screen_output.h"
#include "tests/term_output/write_capture.h"

namespace {

// Returns a std::string, so results can be joined to each other and to literals with +. Keeping
// the escape in a literal of its own also stops a hex digit after it from being read as part of
// \x1b.
std::string Esc(const std::string& s) { return "\x1b" + s; }

// The plain ANSI set with 16 colours: bright foregrounds as 90-97.
TTermCaps SixteenColourCaps() {
    // Starts from the plain set and replaces only the upper eight foregrounds. BrightByBold has to
    // go off as well, since brightness is now a colour of its own and not the bold attribute.
    TTermCaps c = AnsiTermCaps();
    // Indexed by PC colour, giving the ANSI digit: PC 1 (blue) is ANSI 4, PC 4 (red) is ANSI 1. So
    // Fore[9], bright blue, becomes ESC [94m.
    static const char* const Ansi = "04261537";
    c.BrightByBold = false;
    for (int i = 0; i < 8; ++i) c.Fore[i + 8] = Esc("[9") + Ansi[i] + "m";
    return c;
}

// An output object on the ANSI set writing to a socket of the test's, so
// every write is captured and nothing reaches the real standard output.
class OutputTest : public ::testing::Test {
protected:
    // Declared before Out and so destroyed after it: Out writes its closing bytes to this log's
    // descriptor.
    TWriteLog Log;
    std::unique_ptr<TOutput> Out;
    // The writes made while the current Out was constructed, kept for the tests that check how the
    // terminal is taken over.
    TWrites Created;

    void Make(const TTermCaps& caps) {
        // The old object goes first, outside the capture. Left to the assignment below, it would
        // be destroyed after the new one was built, and its closing bytes would land in Created.
        Out.reset();
        Created = Log.Writes([&] { Out = std::make_unique<TOutput>(true, caps, TTermEncoding::Cp437, Log.Fd()); });
    }
    void SetUp() override { Make(AnsiTermCaps()); }
    void TearDown() override { Out.reset(); }
    // The body's bytes as they leave at the next wait: the operations only
    // change the model, and the flush before a wait sends the differences.
    template <class Body>
    TWrites Run(Body body) {
        return Log.Writes([&] {
            body();
            // The flush belongs inside the capture. With an empty body, Run therefore returns
            // whatever was still pending, and an empty result proves that the terminal already
            // matches the model.
            Out->FlushOutput();
        });
    }
    // Takes column, then row, both from 1 as on the terminal, while the arrays count from 0. There
    // is no range check; the model has 50 rows of 80 cells.
    const TCharInfo& Cell(int col, int row) const { return Out->Cells.Rows[row - 1].Cells[col - 1]; }
};

TEST_F(OutputTest, FreshObjectTakesTheTerminalAndClearsItInOneWrite) {
    // Colours named in full (a light-themed terminal's default is not black
    // on grey), the cursor hidden, the screen cleared in them.
    EXPECT_EQ(Created, (TWrites{Esc("(U") + Esc("[?25l") + Esc("[0;37;40m") + Esc("[2J")}));
    EXPECT_EQ(Out->CurCol, 1);
    EXPECT_EQ(Out->CurRow, 1);
    EXPECT_EQ(Out->CurAttr, 7);
    EXPECT_EQ(Out->PipeMark, '|');
    EXPECT_EQ(Out->TopRow, 1);
    EXPECT_EQ(Out->BottomRow, 25);
    // The model holds 50 rows although BottomRow is 25, and the rows below the screen must start
    // out blank too. ASSERT stops at the first bad cell instead of reporting up to 4000.
    for (int row = 1; row <= 50; ++row)
        for (int col = 1; col <= 80; ++col) {
            ASSERT_EQ(Cell(col, row).Attr, 7) << col << "," << row;
            ASSERT_EQ(Cell(col, row).Ch, ' ') << col << "," << row;
        }
    // The terminal already shows the model: nothing more to send.
    EXPECT_TRUE(Run([] {}).empty());
}

TEST_F(OutputTest, TakingAnEntryTerminalTurnsOnItsScreenAndKeypad) {
    TTermCaps caps = AnsiTermCaps();
    caps.AltScreenOn = Esc("[?1049h");
    caps.AltScreenOff = Esc("[?1049l");
    caps.KeypadOn = Esc("[?1h") + Esc("=");
    caps.KeypadOff = Esc("[?1l") + Esc(">");
    Make(caps);
    ASSERT_EQ(Created.size(), 1u);
    // rfind with position 0 can match only at the very start, so this reads as "begins with". The
    // alternate screen has to be on before anything is drawn.
    EXPECT_EQ(Created[0].rfind(Esc("[?1049h") + Esc("[?1h") + Esc("="), 0), 0u) << Created[0];
    // Leaving: every mode off, the normal screen back, the goodbye on it
    // with its lines ended the raw terminal's way and a fresh line last.
    const TWrites w = Log.Writes([&] { Out->Close("\nbye\nnow"); });
    // Each "\n" goes out as "\r\n", because in raw mode the terminal no longer adds the carriage
    // return. The text does not end with a line end, so one is added.
    EXPECT_EQ(w, TWrites{Esc("[0m") + Esc("[?25h") + Esc("[?1l") + Esc(">") + Esc("[?1049l") + "\r\nbye\r\nnow\r\n"});
    EXPECT_TRUE(Log.Writes([&] { Out->Close("again"); }).empty()) << "closed once";
}

TEST_F(OutputTest, WithoutAnAlternateScreenTheGoodbyeStandsOnAClearedTerminal) {
    // This text already ends its line, so no second line end follows. Clearing and homing take the
    // place of the switch back to the normal screen.
    const TWrites w = Log.Writes([&] { Out->Close("bye\n"); });
    EXPECT_EQ(w, TWrites{Esc("[0m") + Esc("[?25h") + Esc("[2J") + Esc("[1;1H") + "bye\r\n"});
}

// The colours a terminal shows after the SGR sequences in seq, from its own
// default colours resetAttr on (PC numbering): bold brightens colours 0-7,
// 90-97 are bright colours of their own and 100-107 bright backgrounds.
struct TShownColours {
    // Both in PC numbering. Bg goes above 7 only through the 100-107 parameters.
    int Fg = 7, Bg = 0;
    bool Blink = false;
    bool operator==(const TShownColours&) const = default;
    // As an attribute byte, blink in bit 7.
    int Attr() const { return Fg | (Bg & 7) << 4 | (Blink ? 0x80 : 0); }
};

// Every ESC [ in seq must open an SGR sequence that ends in 'm'; bytes outside such sequences are
// skipped. Passing a resetAttr such as 0x70 plays a terminal whose own colours are not grey on
// black.
TShownColours PlaySgr(const std::string& seq, std::uint8_t resetAttr = 7) {
    // The inverse of the Ansi table in the caps helpers: ANSI 1 (red) is PC 4. The mapping swaps
    // pairs, so both tables hold the same digits.
    static const int PcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    TShownColours t{resetAttr & 15, (resetAttr >> 4) & 7, false};
    // Bold is kept apart from the base colour until the end, so that "1;33" and "33;1" come out
    // the same and a later colour does not lose the brightness.
    bool bold = false;
    int fg = t.Fg;
    std::size_t pos = 0;
    while ((pos = seq.find("\x1b[", pos)) != std::string::npos) {
        pos += 2;
        const std::size_t close = seq.find('m', pos);
        const std::string params = seq.substr(pos, close - pos);
        std::size_t at = 0;
        for (;;) {
            const std::size_t end = params.find(';', at);
            const std::string part = params.substr(at, end - at);
            // An empty parameter counts as 0, which makes ESC [m the same reset as ESC [0m.
            const int p = part.empty() ? 0 : std::stoi(part);
            if (p == 0) {
                // A reset goes back to the terminal's own colours, not to attribute 7, so a
                // sequence that resets without naming both colours is found out when resetAttr is
                // something else.
                t = TShownColours{resetAttr & 15, (resetAttr >> 4) & 7, false};
                bold = false;
                fg = t.Fg;
            } else if (p == 1) {
                bold = true;
            } else if (p == 5) {
                t.Blink = true;
            } else if (p >= 30 && p <= 37) {
                fg = PcOfAnsi[p - 30];
            } else if (p >= 90 && p <= 97) {
                fg = 8 | PcOfAnsi[p - 90];
            } else if (p >= 40 && p <= 47) {
                t.Bg = PcOfAnsi[p - 40];
            } else if (p >= 100 && p <= 107) {
                t.Bg = 8 | PcOfAnsi[p - 100];
            } else {
                // Unknown parameters fail the test instead of being ignored, so a new kind of
                // sequence from PenChange needs a branch here first.
                ADD_FAILURE() << "unexpected parameter " << p << " in " << seq;
            }
            if (end == std::string::npos) break;
            at = end + 1;
        }
        pos = close + 1;
    }
    // Bold adds 8 to a dark colour and changes nothing for 90-97, which carry that bit already.
    t.Fg = fg | (bold ? 8 : 0);
    return t;
}

// From and To are attribute bytes: blink in bit 7, background in bits 4-6, foreground in the low
// four. For 7 to 151 (0x97) the foreground stays, so only blink and the blue background are sent,
// as "5;44".
TEST(PenChange, ExamplesOnEightAndSixteenColours) {
    const struct {
        bool Sixteen;
        std::uint8_t From, To;
        const char* Expected;
    } cases[] = {
        {false, 7, 7, ""},
        {false, 7, 15, "\x1b[1m"},
        {false, 7, 2, "\x1b[32m"},
        {false, 7, 23, "\x1b[44m"},
        {false, 15, 7, "\x1b[0;37;40m"},  // bold off takes a reset
        {false, 31, 30, "\x1b[33m"},
        {false, 7, 151, "\x1b[5;44m"},
        {false, 0x97, 0x17, "\x1b[0;37;44m"},  // so does blink
        {false, 2, 10, "\x1b[1m"},
        {true, 7, 15, "\x1b[97m"},
        {true, 15, 7, "\x1b[37m"},  // no reset: bright is a colour of its own
        {true, 31, 30, "\x1b[93m"},
        {true, 0x4C, 0x09, "\x1b[94;40m"},
        {true, 0x8F, 0x0F, "\x1b[0;97;40m"},
    };
    for (const auto& c : cases) {
        const TTermCaps caps = c.Sixteen ? SixteenColourCaps() : AnsiTermCaps();
        TPen pen;
        // The first call only brings the pen from unknown to From, and its output is dropped.
        // PenChange records the new state in pen, so the second call yields just the step to To.
        PenChange(caps, pen, c.From);
        EXPECT_EQ(PenChange(caps, pen, c.To), c.Expected) << c.Sixteen << ": " << int(c.From) << " -> " << int(c.To);
    }
    // An unknown pen is reset and both colours named.
    TPen unknown;
    // 0x1E splits into 0 for the reset, 1 for bold, 33 for yellow and 44 for the blue background.
    EXPECT_EQ(PenChange(AnsiTermCaps(), unknown, 0x1E), "\x1b[0;1;33;44m");
}

// Goes through all 65,536 pairs for each of the two colour sets and checks the colours that
// result, not the exact bytes.
TEST(PenChange, TurnsEveryAttributeIntoEveryOther) {
    for (const bool sixteen : {false, true}) {
        const TTermCaps caps = sixteen ? SixteenColourCaps() : AnsiTermCaps();
        for (int from = 0; from < 256; ++from)
            for (int to = 0; to < 256; ++to) {
                TPen pen;
                const std::string first = PenChange(caps, pen, static_cast<std::uint8_t>(from));
                const std::string seq = PenChange(caps, pen, static_cast<std::uint8_t>(to));
                // The second sequence holds only what changes, so it means something only when
                // replayed after the first.
                ASSERT_EQ(PlaySgr(first + seq).Attr(), to) << sixteen << ": " << from << " -> " << to << ": " << seq;
                // The same bytes on a terminal that resets to black on grey. A colour left at the
                // terminal's default after a reset would pass the check above when it happens to
                // equal 7, but not this one.
                ASSERT_EQ(PlaySgr(first + seq, 0x70).Attr(), to) << "light: " << from << " -> " << to;
            }
    }
}

TEST(PenChange, JoinsEntryStringsIntoOneSequenceWherePlain) {
    TTermCaps caps = AnsiTermCaps();
    caps.Reset = Esc("(B") + Esc("[m");  // a character set, then the reset
    TPen pen;
    // The reset string ends in an SGR sequence, so the colours are added to its parameters, and
    // its empty parameter is written out as 0.
    EXPECT_EQ(PenChange(caps, pen, 0x1E), Esc("(B") + Esc("[0;1;33;44m"));
    caps.Reset = Esc("[m") + "\x0f";  // a reset with a shift-in after it
    TPen other;
    // Here a byte follows the 'm', so the sequence is no longer at the end of the string and the
    // colours need one of their own.
    EXPECT_EQ(PenChange(caps, other, 0x1E), Esc("[m") + "\x0f" + Esc("[1;33;44m"));
}

// The ANSI set with the bright backgrounds an xterm-like terminal has.
TTermCaps BrightBackCaps() {
    // Only the upper eight backgrounds are replaced; bright foregrounds still come from the plain
    // set. For PC 1 the digit is 4, so Back[9] becomes ESC [104m.
    TTermCaps c = AnsiTermCaps();
    static const char* const Ansi = "04261537";
    for (int i = 0; i < 8; ++i) c.Back[i + 8] = Esc("[10") + Ansi[i] + "m";
    return c;
}

// Works out from the attribute alone what should be seen, without any sequences. For 0x97 that is
// 7 on 1 with blink in Blink mode, 7 on 9 in either bright mode where the terminal has bright
// backgrounds, and plain 7 on 1 for BrightOrPlain where it has none.
TShownColours Expected(std::uint8_t a, TBit7 mode, bool brightBacks) {
    const bool bit7 = (a & 0x80) != 0;
    // The background takes three bits only; bit 7 is added afterwards as blink, as brightness or
    // not at all.
    TShownColours t{a & 15, (a >> 4) & 7, false};
    if (mode == TBit7::Blink || (mode == TBit7::BrightOrBlink && !brightBacks))
        t.Blink = bit7;
    else if (brightBacks && bit7)
        t.Bg |= 8;
    return t;
}

TEST(PenChange, BitSevenShowsAsEachModeAndTerminalWant) {
    for (const bool brightBacks : {false, true})
        for (const TBit7 mode : {TBit7::Blink, TBit7::BrightOrBlink, TBit7::BrightOrPlain}) {
            const TTermCaps caps = brightBacks ? BrightBackCaps() : AnsiTermCaps();
            for (int from = 0; from < 256; ++from)
                for (int to = 0; to < 256; ++to) {
                    TPen pen;
                    const std::string first = PenChange(caps, pen, static_cast<std::uint8_t>(from), mode);
                    const std::string seq = PenChange(caps, pen, static_cast<std::uint8_t>(to), mode);
                    // Compares the struct and not Attr(), which would drop the bright half of the
                    // backgrounds. The mode must be the same in both calls, since the pen reached
                    // by the first is the start of the second.
                    ASSERT_EQ(PlaySgr(first + seq), Expected(static_cast<std::uint8_t>(to), mode, brightBacks))
                        << brightBacks << "/" << int(mode) << ": " << from << " -> " << to << ": " << seq;
                }
        }
}

// Leaving 0x97 needs a reset only where bit 7 was shown as blink. Where it cannot be shown, 0x17
// and 0x97 look alike, so the step between them sends nothing.
TEST(PenChange, BrightBackgroundBytes) {
    const struct {
        TBit7 Mode;
        bool BrightBacks;
        std::uint8_t From, To;
        const char* Expected;
    } cases[] = {
        {TBit7::BrightOrBlink, true, 7, 0x97, "\x1b[104m"},
        {TBit7::BrightOrBlink, true, 0x97, 0x17, "\x1b[44m"},  // no reset: no blink to end
        {TBit7::BrightOrBlink, true, 0x1E, 0x9E, "\x1b[104m"},
        {TBit7::BrightOrBlink, false, 7, 0x97, "\x1b[5;44m"},
        {TBit7::BrightOrPlain, true, 7, 0xF0, "\x1b[30;107m"},
        {TBit7::BrightOrPlain, false, 7, 0x97, "\x1b[44m"},
        {TBit7::BrightOrPlain, false, 0x17, 0x97, ""},
        {TBit7::Blink, true, 7, 0x97, "\x1b[5;44m"},
    };
    for (const auto& c : cases) {
        const TTermCaps caps = c.BrightBacks ? BrightBackCaps() : AnsiTermCaps();
        TPen pen;
        PenChange(caps, pen, c.From, c.Mode);
        EXPECT_EQ(PenChange(caps, pen, c.To, c.Mode), c.Expected) << int(c.From) << " -> " << int(c.To);
    }
}

TEST(TermCaps, TerminalsWithBrightColours) {
    for (const char* term : {"xterm", "xterm-256color", "screen", "tmux-256color", "rxvt-unicode", "foot"})
        EXPECT_TRUE(TermHasBrightColours(term)) << term;
    for (const char* term : {"linux", "linux-16color", "vt100", "vt220", "dumb", "ansi", "cons25", ""})
        EXPECT_FALSE(TermHasBrightColours(term)) << term;
    // A null name, which is what getenv gives for an unset variable, is accepted and counts as
    // having no bright colours.
    EXPECT_FALSE(TermHasBrightColours(nullptr));
}

TEST_F(OutputTest, ChangingWhatBitSevenShowsSendsItsCellsAgain) {
    Make(BrightBackCaps());
    // Two neighbouring cells that differ only in bit 7. After the mode change only the first one
    // looks different, so only it goes out again. The pen was left at 0x1E by "b", so the bright
    // background is all it needs.
    Run([&] {
        Out->PutTextAt(1, 1, 0x9E, "a");
        Out->PutTextAt(2, 1, 0x1E, "b");
    });
    Out->SetBit7(TBit7::BrightOrPlain);
    EXPECT_EQ(Run([] {}), TWrites{Esc("[1;1H") + Esc("[104m") + "a"});
    // Setting the mode that is already in force must not cause a repaint.
    EXPECT_TRUE(Run([&] { Out->SetBit7(TBit7::BrightOrPlain); }).empty());
    // A foreground code keeps the whole background where bit 7 is part of it,
    // and clears blink where it is not.
    Out->CurAttr = 0x9E;
    Out->SetPipeColour(2);
    EXPECT_EQ(Out->CurAttr, 0x92);
    // Codes from 16 up set the background: 17 is background 1, and it clears bit 7 in this mode
    // too, so 0x92 becomes 0x12.
    Out->SetPipeColour(17);
    EXPECT_EQ(Out->CurAttr, 0x12);
    Out->SetBit7(TBit7::Blink);
    Out->CurAttr = 0x9E;
    // With bit 7 meaning blink, the foreground code clears it and keeps only background 1: 0x9E
    // becomes 0x12, not 0x92.
    Out->SetPipeColour(2);
    EXPECT_EQ(Out->CurAttr, 0x12);
}

TEST_F(OutputTest, AWindowPainterFillsTheWholeTerminal) {
    // Static, so that the lambda can count its calls without capturing anything.
    static int calls = 0;
    Out->WindowPainter = [](std::vector<TShownCell>& cells, int cols, int rows) {
        ++calls;
        // With 80 columns and 25 rows the index is 24 * 80 + 78 = 1998, which is column 79 of the
        // last row.
        cells[static_cast<std::size_t>(rows - 1) * cols + cols - 2] = TShownCell{0x1E, 'w'};
    };
    EXPECT_EQ(Run([] {}), TWrites{Esc("[25;79H") + Esc("[1;33;44m") + "w"});
    EXPECT_EQ(calls, 1);
    // Without the painter the canvas cell underneath counts again, so the flush puts the blank
    // back in attribute 7.
    Out->WindowPainter = nullptr;
    EXPECT_EQ(Run([] {}), TWrites{Esc("[25;79H") + Esc("[0;37;40m") + " "});
}

// Cells with colours of their own go out in them on a 256-colour terminal,
// one pen change a colour, and back to the PC colours after; on 16 colours
// their attribute alone counts.
TEST_F(OutputTest, ColoursOfTheirOwnGoOutAtTheTerminalsDepth) {
    // Red 0xFF0000 goes out as palette entry 196 = 16 + 36 * 5 and blue 0x000080 as 18 = 16 + 2,
    // both from the 6 x 6 x 6 colour cube.
    TTermCaps caps = SixteenColourCaps();
    caps.Depth = TColourDepth::Indexed256;
    caps.ForeFormat = "\x1b[38;5;%p1%dm";
    caps.BackFormat = "\x1b[48;5;%p1%dm";
    Make(caps);
    Out->WindowPainter = [](std::vector<TShownCell>& cells, int cols, int) {
        cells[0] = TShownCell{0x1C, 'a', 0xFF0000, 0x000080};
        // The same colours as the cell before, so "b" follows "a" without a second pen change.
        cells[1] = TShownCell{0x1C, 'b', 0xFF0000, 0x000080};
        cells[2] = TShownCell{0x1C, 'c'};
        // Index cols is the first cell of the second row. Bit 7 of its attribute still counts
        // beside its own colours, as the 5 in front of them shows.
        cells[static_cast<std::size_t>(cols)] = TShownCell{0x9C, 'd', 0xFF0000, 0x000080};
    };
    EXPECT_EQ(Run([] {}), TWrites{Esc("[1;1H") + Esc("[38;5;196;48;5;18m") + "ab" + Esc("[91;44m") + "c" +
                                  Esc("[2;1H") + Esc("[5;38;5;196;48;5;18m") + "d"});
    Out->WindowPainter = nullptr;
    // The same cell on a 16-colour terminal falls back to attribute 0x1C, light red on blue, and
    // its own colours are not used.
    caps.Depth = TColourDepth::Sixteen;
    Make(caps);
    Out->WindowPainter = [](std::vector<TShownCell>& cells, int, int) {
        cells[0] = TShownCell{0x1C, 'a', 0xFF0000, 0x000080};
    };
    EXPECT_EQ(Run([] {}), TWrites{Esc("[1;1H") + Esc("[91;44m") + "a"});
    Out->WindowPainter = nullptr;
}

// Column and row are held to 1-80 and 1-25, zero included: (200, 30) ends at (80, 25) and (0, 0)
// at (1, 1). The cursor is hidden, so moving it leaves nothing for the flush to send.
TEST_F(OutputTest, MoveCursorClampsAndSendsNothingByItself) {
    const struct {
        std::uint8_t Col, Row;
        std::uint8_t RecCol, RecRow;
    } cases[] = {
        {0, 0, 1, 1},   {200, 30, 80, 25}, {80, 25, 80, 25},   {1, 26, 1, 25},
        {81, 1, 80, 1}, {37, 3, 37, 3},    {255, 255, 80, 25},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Run([&] { Out->MoveCursor(c.Col, c.Row); }).empty()) << int(c.Col) << "," << int(c.Row);
        EXPECT_EQ(Out->CurCol, c.RecCol);
        EXPECT_EQ(Out->CurRow, c.RecRow);
    }
}

TEST_F(OutputTest, FlushSendsOnlyTheCellsThatChanged) {
    EXPECT_EQ(Run([&] { Out->PutTextAt(10, 5, 0x1E, "Hi"); }), TWrites{Esc("[5;10H") + Esc("[1;33;44m") + "Hi"});
    EXPECT_TRUE(Run([&] { Out->PutTextAt(10, 5, 0x1E, "Hi"); }).empty()) << "the same again";
    // The pen is still 0x1E and the 'H' beside it has not changed, so one cursor move and one
    // character are enough.
    EXPECT_EQ(Run([&] { Out->PutTextAt(11, 5, 0x1E, "o"); }), TWrites{Esc("[5;11H") + "o"});
    // Two changes a short equal gap apart: the gap is written again rather
    // than jumped; a long gap takes a cursor move.
    EXPECT_EQ(Run([&] {
                  // The two blanks between columns 1 and 4 cost two bytes, less than a cursor move
                  // such as ESC [7;4H. The pen comes from 0x1E, and ending its bold takes the
                  // reset.
                  Out->PutTextAt(1, 7, 7, "a");
                  Out->PutTextAt(4, 7, 7, "b");
                  Out->PutTextAt(40, 7, 7, "c");
              }),
              TWrites{Esc("[7;1H") + Esc("[0;37;40m") + "a  b" + Esc("[7;40H") + "c"});
    // A blank changes colour only where its background does.
    EXPECT_TRUE(Run([&] { Out->PutTextAt(60, 9, 0x03, " "); }).empty());
    // Background 1 differs from the 0 already shown, so this blank has to be sent, unlike the one
    // with 0x03.
    EXPECT_EQ(Run([&] { Out->PutTextAt(60, 9, 0x13, " "); }), TWrites{Esc("[9;60H") + Esc("[36;44m") + " "});
}

TEST_F(OutputTest, ABlankRowEndIsErasedWhereTheTerminalErasesInItsPen) {
    // Fills all 80 columns and flushes, so that there is something on the terminal for the erase
    // to remove.
    Run([&] { Out->PutTextAt(1, 3, 7, TText(std::string(80, 'x'))); });
    const TWrites w = Run([&] {
        Out->MoveCursor(5, 3);
        Out->SetColour(0x1E);
        Out->ClearToLineEnd();
    });
    // The pen must be set before ESC [K, because the terminal fills the erased cells with the
    // current background.
    EXPECT_EQ(w, TWrites{Esc("[3;5H") + Esc("[1;33;44m") + Esc("[K")});
    EXPECT_EQ(Cell(4, 3).Ch, 'x');
    for (int col = 5; col <= 80; ++col) {
        ASSERT_EQ(Cell(col, 3).Ch, ' ') << col;
        ASSERT_EQ(Cell(col, 3).Attr, 0x1E) << col;
    }
    // Without background-colour erase the blanks are written.
    TTermCaps caps = AnsiTermCaps();
    caps.BackColourErase = false;
    Make(caps);
    EXPECT_EQ(Joined(Created).find(Esc("[K")), std::string::npos);
    const TWrites plain = Run([&] {
        Out->MoveCursor(5, 3);
        Out->SetColour(0x10);
        Out->ClearToLineEnd();
    });
    // Columns 5 to 80 are 76 cells, now written as blanks one by one.
    EXPECT_EQ(plain, TWrites{Esc("[3;5H") + Esc("[30;44m") + std::string(76, ' ')});
}

TEST_F(OutputTest, WithoutBackgroundEraseEveryCellIsWrittenInTheModelsColours) {
    TTermCaps caps = AnsiTermCaps();
    caps.BackColourErase = false;
    Make(caps);
    // The clear leaves the terminal's own colours, so every cell is written:
    // in a light-themed terminal they would otherwise show white.
    std::string expected = Esc("(U") + Esc("[?25l") + Esc("[0;37;40m") + Esc("[2J");
    // The colours are set once ahead of the clear; after that each row needs just a cursor move
    // and its 80 blanks.
    for (int row = 1; row <= 25; ++row) expected += Esc("[" + std::to_string(row) + ";1H") + std::string(80, ' ');
    EXPECT_EQ(Created, TWrites{expected});
}

// A text moved up or down by whole rows: the terminal scrolls the band in a
// scroll region and only the rows brought in are written.
class ScrollingOutput : public OutputTest {
protected:
    // Calls Make directly instead of the base SetUp, which would first build an object that cannot
    // scroll. ScrollUp takes effect with the cursor on the region's last row, ScrollDown with it
    // on the first.
    void SetUp() override {
        TTermCaps caps = AnsiTermCaps();
        caps.CanScrollRegion = true;
        caps.ScrollUp = "\n";
        caps.ScrollDown = Esc("M");
        Make(caps);
    }
    // Lines first..first+15 of a text in rows 5-20, each unlike the next.
    static TText Line(int n) {
        // Both the number and the run of letters differ from line to line, so no row can be taken
        // for its neighbour. With about 67 characters a line stays clear of column 80 and does not
        // wrap.
        return TText("line " + std::to_string(n) + " " + std::string(60, static_cast<char>('a' + n % 26)));
    }
    void ShowLines(int first) {
        for (int row = 5; row <= 20; ++row)
            Out->PutTextAt(1, static_cast<std::uint8_t>(row), 0x1E, Line(first + row - 5));
    }
};

TEST_F(ScrollingOutput, ATextMovedByRowsIsScrolledNotRewritten) {
    Run([&] { ShowLines(1); });
    const struct {
        int First;
        std::string Scroll;  // how the terminal is made to move the band
        int NewRow;          // the row brought in
    } cases[] = {
        {2, Esc("[5;20r") + Esc("[20;1H") + "\n" + Esc("[1;25r"), 20},
        {1, Esc("[5;20r") + Esc("[5;1H") + Esc("M") + Esc("[1;25r"), 5},
        {3, Esc("[5;20r") + Esc("[20;1H") + "\n\n" + Esc("[1;25r"), 19},
    };
    for (const auto& c : cases) {
        const std::string all = Joined(Run([&] { ShowLines(c.First); }));
        EXPECT_EQ(all.rfind(c.Scroll, 0), 0u) << c.First << ": " << all;
        EXPECT_NE(all.find("line " + std::to_string(c.First + c.NewRow - 5) + " "), std::string::npos) << all;
        // The limit is 300 bytes, while sixteen rows of about 67 characters would take more than
        // 1000.
        EXPECT_LT(all.size(), 3 * 80 + 60) << "one or two rows written, not sixteen";
        EXPECT_TRUE(Run([] {}).empty()) << "the shadow follows the scroll";
    }
}

// Rows the caller moved itself (ScrollRows, then the rows moved into drawn)
// scroll the terminal's rows where the canvas stands, and the terminal ends
// up showing the canvas, also after two moves in one frame.
TEST_F(ScrollingOutput, RowsMovedByTheCallerScrollTheTerminalToMatch) {
    const struct {
        const char* Name;
        int OffRow;
        // A positive shift moves the rows up and a negative one moves them down. The two shifts of
        // TwoMoves must merge into a single scroll by two.
        std::vector<int> Shifts;  // before one flush
        std::string Scroll;       // how the terminal moves first, if it does
    } cases[] = {
        {"Up", 0, {1}, Esc("[5;20r") + Esc("[20;1H") + "\n" + Esc("[1;25r")},
        {"DownByTwo", 0, {-2}, Esc("[5;20r") + Esc("[5;1H") + Esc("M") + Esc("M") + Esc("[1;25r")},
        {"InALargerTerminal", 1, {1}, Esc("[6;21r") + Esc("[21;1H") + "\n" + Esc("[1;27r")},
        {"TwoMoves", 0, {1, 1}, Esc("[5;20r") + Esc("[20;1H") + "\n\n" + Esc("[1;25r")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // With OffRow 1 the view has 27 rows and the canvas starts one row down, so canvas rows
        // 5-20 are terminal rows 6-21, and the region is set back to 1-27 afterwards.
        Out->ViewRows = 25 + 2 * c.OffRow;
        Out->OffRow = c.OffRow;
        // The view has changed, so the whole picture is asked for again; the next Run sends it and
        // leaves the terminal in step before the scroll is measured.
        Out->Refresh();
        Run([&] { ShowLines(1); });
        int first = 1;
        const std::string all = Joined(Run([&] {
            for (const int shift : c.Shifts) {
                Out->ScrollRows(5, 20, shift);
                first += shift;
                // The rows left open are at the bottom after a move up and at the top after a move
                // down: shift 1 draws row 20, shift -2 draws rows 5 and 6. In that case first
                // drops to -1 and the two rows get lines -1 and 0.
                const int from = shift > 0 ? 21 - shift : 5;
                for (int row = from; row < from + std::abs(shift); ++row)
                    Out->PutTextAt(1, static_cast<std::uint8_t>(row), 0x1E, Line(first + row - 5));
            }
        }));
        EXPECT_EQ(all.rfind(c.Scroll, 0), 0u) << all;
        EXPECT_LT(all.size(), 3 * 80 + 60) << all;
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) {
                // Shown covers the whole view and not just the canvas, so the row offset has to be
                // added. The view is still 80 columns wide here.
                const TShownCell& shown = Out->Shown[static_cast<std::size_t>(row + c.OffRow - 1) * 80 + col - 1];
                ASSERT_EQ(shown.Ch, Cell(col, row).Ch) << row << "," << col;
            }
        EXPECT_TRUE(Run([] {}).empty()) << "the shadow follows the scroll";
    }
}

TEST_F(ScrollingOutput, AFewChangedRowsAreJustWritten) {
    Run([&] { ShowLines(1); });
    const std::string all = Joined(Run([&] { Out->PutTextAt(1, 7, 0x1E, "other"); }));
    // A scroll would end by setting the region back to the full screen, so the absence of that
    // sequence shows that none took place.
    EXPECT_EQ(all.find(Esc("[1;25r")), std::string::npos) << all;
}

TEST_F(OutputTest, RefreshRepaintsEverythingOnce) {
    Run([&] { Out->PutTextAt(1, 1, 0x4F, "top"); });
    Out->Refresh();
    const std::string all = Joined(Run([] {}));
    // The clear is made with the colours of attribute 7, whatever pen the earlier text left
    // behind, so the blanks around the text are right at once.
    EXPECT_EQ(all.rfind(Esc("[0;37;40m") + Esc("[2J"), 0), 0u) << all;
    EXPECT_NE(all.find(Esc("[1;1H") + Esc("[1;41m") + "top"), std::string::npos) << all;
    EXPECT_TRUE(Run([] {}).empty());
}

TEST_F(OutputTest, TheCanvasIsCentredInALargerTerminalWithBlackMargins) {
    TTermCaps caps = AnsiTermCaps();
    // With background erase off, blanks are written out in full, so the margins can be found in
    // the output as text.
    caps.BackColourErase = false;
    Make(caps);
    Out->ViewCols = 84;
    Out->ViewRows = 27;
    // The offsets centre 80 x 25 in 84 x 27: (84 - 80) / 2 = 2 columns and (27 - 25) / 2 = 1 row.
    Out->OffCol = 2;
    Out->OffRow = 1;
    Out->Refresh();
    const std::string all = Joined(Run([&] {
        Out->SetColour(0x70);
        Out->ClearAll();
        Out->PutText("x");
    }));
    // Margins: black blanks; the canvas: its own colours, one cell in.
    EXPECT_NE(all.find(Esc("[1;1H") + std::string(84, ' ')), std::string::npos) << all;
    EXPECT_NE(all.find(Esc("[30;47m") + "x"), std::string::npos);
    // Index 1 * 84 + 2 is the third column of the second terminal row, where canvas cell (1, 1)
    // lands. The cell to its left is still margin and keeps attribute 7.
    EXPECT_EQ(Out->Shown[1 * 84 + 2].Ch, 'x');
    EXPECT_EQ(Out->Shown[1 * 84 + 2].Attr, 0x70);
    EXPECT_EQ(Out->Shown[1 * 84 + 1].Attr, 7);
}

TEST_F(OutputTest, TheNoticeReplacesTheCanvasUntilCleared) {
    Run([&] { Out->PutTextAt(1, 1, 0x1F, "canvas"); });
    Out->Notice = {"first", "second"};
    const std::string notice = Joined(Run([] {}));
    EXPECT_NE(notice.find("first"), std::string::npos);
    EXPECT_NE(notice.find("second"), std::string::npos);
    EXPECT_EQ(notice.find("canvas"), std::string::npos);
    EXPECT_EQ(Cell(1, 1).Ch, 'c') << "the model is not touched";
    // Nothing is drawn again here: the canvas text comes back from the model alone.
    Out->Notice.clear();
    const std::string back = Joined(Run([] {}));
    EXPECT_NE(back.find("canvas"), std::string::npos);
}

TEST_F(OutputTest, TheCursorIsShownOnTheCanvasCursorOnlyWhenAsked) {
    const TWrites on = Run([&] {
        Out->MoveCursor(7, 3);
        Out->ShowCursor(true);
    });
    // The terminal is given row before column, so (7, 3) becomes ESC [3;7H, and the cursor is
    // placed before it is made visible. A second flush has nothing to add.
    EXPECT_EQ(on, TWrites{Esc("[3;7H") + Esc("[?25h")});
    EXPECT_TRUE(Run([] {}).empty());
    EXPECT_EQ(Run([&] { Out->ShowCursor(false); }), TWrites{Esc("[?25l")});
}

TEST_F(OutputTest, BytesOutsideThePictureGoAheadOfIt) {
    const TWrites w = Run([&] {
        Out->PutText("a");
        // Queued after the letter was drawn, the bell still goes out first, and as the raw byte,
        // not as a cell.
        Out->QueueText(TText::Of(7));
    });
    EXPECT_EQ(w, TWrites{"\a" + Esc("[1;1H") + "a"});
}

// Col and Row are where the character is written, EndCol and EndRow where the recorded cursor must
// be afterwards.
struct PutCharCase {
    const char* Name;
    std::uint8_t Col, Row;
    unsigned char Ch;
    std::uint8_t EndCol, EndRow;
    bool Stored;       // the character lands in the cell it was written at
    std::string Sent;  // what the flush sends for the cell
};

TEST_F(OutputTest, PutCharMovesTheRecordedCursor) {
    // Code page 437 output: a control the cell holds is a blank on the
    // terminal, and the console's picture of it between SGR 11 and 10.
    const std::string at = Esc("[5;10H") + Esc("[1;33;44m");
    // Backspace, line feed and carriage return only move the cursor and leave the cell alone, so
    // nothing is sent for them. Other controls are stored and move it one column; escape, NUL and
    // 155 reach the terminal just as blanks, since their bytes would not print there.
    const PutCharCase cases[] = {
        {"letter", 10, 5, 'x', 11, 5, true, at + "x"},
        {"wrap at 80", 80, 5, 'x', 1, 6, true, Esc("[5;80H") + Esc("[1;33;44m") + "x"},
        {"wrap on row 25", 80, 25, 'x', 1, 25, true, Esc("[25;80H") + Esc("[1;33;44m") + "x"},
        {"backspace", 10, 5, 8, 9, 5, false, ""},
        {"backspace in column 1", 1, 5, 8, 1, 5, false, ""},
        {"line feed", 10, 5, 10, 10, 6, false, ""},
        {"line feed on row 25 does not scroll", 10, 25, 10, 10, 25, false, ""},
        {"carriage return", 10, 5, 13, 1, 5, false, ""},
        {"bell is stored", 10, 5, 7, 11, 5, true, at + " " + Esc("[5;10H") + Esc("[11m") + "\a" + Esc("[10m")},
        {"tab moves one cell", 10, 5, 9, 11, 5, true, at + " " + Esc("[5;10H") + Esc("[11m") + "\t" + Esc("[10m")},
        {"escape is stored", 10, 5, 27, 11, 5, true, at + " "},
        {"NUL is stored", 10, 5, 0, 11, 5, true, at + " "},
        {"high byte", 10, 5, 219, 11, 5, true, at + "\xDB"},
        {"cent sign, a CSI to the console", 10, 5, 155, 11, 5, true, at + " "},
    };
    for (const PutCharCase& c : cases) {
        // Every case starts from a blank screen that has been flushed. This also returns the pen
        // to attribute 7, which the colour sequence in the expected strings takes as its start.
        Run([&] {
            Out->SetColour(7);
            Out->ClearAll();
        });
        Out->MoveCursor(c.Col, c.Row);
        Out->SetColour(0x1E);
        Out->PutChar(c.Ch);
        EXPECT_EQ(Out->CurCol, c.EndCol) << c.Name;
        EXPECT_EQ(Out->CurRow, c.EndRow) << c.Name;
        const TCharInfo& cell = Cell(c.Col, c.Row);
        if (c.Stored) {
            EXPECT_EQ(cell.Ch, c.Ch) << c.Name;
            EXPECT_EQ(cell.Attr, 0x1E) << c.Name;
        } else {
            EXPECT_EQ(cell.Ch, ' ') << c.Name;
            EXPECT_EQ(cell.Attr, 7) << c.Name;
        }
        EXPECT_EQ(Joined(Run([] {})), c.Sent) << c.Name;
    }
}

TEST_F(OutputTest, EightyCharactersThenLineEndGoTwoRowsDown) {
    Out->MoveCursor(1, 3);
    Out->PutText(TText(std::string(80, 'a')));
    EXPECT_EQ(Out->CurCol, 1);
    EXPECT_EQ(Out->CurRow, 4);
    // The 80th character has already wrapped the cursor to row 4, so the empty line's end moves on
    // to row 5 and row 4 stays blank.
    Out->PutLine("");
    EXPECT_EQ(Out->CurRow, 5);
    Out->PutChar('b');
    EXPECT_EQ(Run([] {}), TWrites{Esc("[3;1H") + std::string(80, 'a') + Esc("[5;1H") + "b"});
    EXPECT_EQ(Cell(80, 3).Ch, 'a');
    EXPECT_EQ(Cell(1, 4).Ch, ' ');
}

TEST_F(OutputTest, LineFeedsOnTheLastRowDoNotScrollTheBuffer) {
    Out->PutTextAt(1, 1, 7, "top");
    Out->MoveCursor(1, 25);
    // Every line feed here comes on row 25 and leaves the cursor there; had the buffer scrolled,
    // "top" and "bottom" would have moved up.
    Out->PutText("bottom\r\n\n\n");
    EXPECT_EQ(Out->CurRow, 25);
    EXPECT_EQ(Cell(1, 1).Ch, 't');
    EXPECT_EQ(Cell(1, 25).Ch, 'b');
}

TEST_F(OutputTest, PutLineKeepsTheLineEndWithin255Characters) {
    const struct {
        std::size_t Length;
        std::uint8_t EndCol, EndRow;  // where the line end leaves the cursor
    } cases[] = {{2, 1, 2}, {253, 1, 5}, {254, 1, 4}, {255, 16, 4}};
    // Text and line end share 255 characters. 253 leaves room for both: three full rows and 13
    // more end on row 4, and the line end leads to row 5. 254 leaves room only for the carriage
    // return, so the cursor stays on row 4. 255 leaves none, and 255 - 240 = 15 characters put it
    // in column 16.
    for (const auto& c : cases) {
        Out->ClearAll();
        Out->PutLine(TText(std::string(c.Length, 'w')));
        EXPECT_EQ(Out->CurCol, c.EndCol) << c.Length;
        EXPECT_EQ(Out->CurRow, c.EndRow) << c.Length;
    }
}

TEST_F(OutputTest, PutTextAtRestoresAttributeAndCursor) {
    Out->MoveCursor(3, 4);
    // The text is drawn with its own attribute and position, so the caller's 7 and (3, 4) must be
    // as they were, with no cursor move or colour sent to put them back.
    const TWrites w = Run([&] { Out->PutTextAt(10, 5, 0x1E, "Hi"); });
    EXPECT_EQ(w, (TWrites{Esc("[5;10H") + Esc("[1;33;44m") + "Hi"}));
    EXPECT_EQ(Out->CurAttr, 7);
    EXPECT_EQ(Out->CurCol, 3);
    EXPECT_EQ(Out->CurRow, 4);
    EXPECT_EQ(Cell(10, 5).Attr, 0x1E);
    EXPECT_EQ(Cell(11, 5).Ch, 'i');
}

// Codes 00-15 set the foreground and 16-23 the background, and both clear bit 7 here: |19 turns
// 0x8E into 0x3E. From 0x17, |14 gives 0x1E and |16 then leaves 14. A space or an x may stand
// before a single digit. Codes out of range, such as |24, stay as text, as does a bar at the very
// end.
TEST_F(OutputTest, PutPipedColourCodes) {
    const struct {
        const char* Text;
        std::uint8_t StartAttr;
        const char* Shown;  // the characters written
        std::uint8_t FirstAttr, EndAttr;
    } cases[] = {
        {"|14Hi|16", 7, "Hi", 14, 14},   {"|14Hi|16", 0x17, "Hi", 0x1E, 14},
        {"a|1", 7, "a", 7, 1},           {"|24", 7, "|24", 7, 7},
        {"|$1", 7, "|$1", 7, 7},         {"|&7", 7, "|&7", 7, 7},
        {"|-1", 7, "|-1", 7, 7},         {"|99", 7, "|99", 7, 7},
        {"| 7x", 2, "x", 7, 7},          {"|x1y", 7, "y", 1, 1},
        {"|00x", 7, "x", 0, 0},          {"|0", 7, "|0", 7, 7},
        {"x|", 7, "x|", 7, 7},           {"||07", 2, "|", 2, 7},  // "|0" is no code, so the second bar starts "07"
        {"|07x", 0x97, "x", 0x17, 0x17}, {"|19x", 0x8E, "x", 0x3E, 0x3E},
        {"|23|02x", 0, "x", 0x72, 0x72},
    };
    for (const auto& c : cases) {
        Out->ClearAll();
        Out->SetColour(c.StartAttr);
        PutPiped(*Out, c.Text);
        EXPECT_EQ(Out->CurAttr, c.EndAttr) << c.Text;
        const std::string shown = c.Shown;
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(Cell(static_cast<int>(i) + 1, 1).Ch, static_cast<unsigned char>(shown[i])) << c.Text;
        EXPECT_EQ(Cell(1, 1).Attr, c.FirstAttr) << c.Text;
        // The cell after the expected text must still be blank, or part of a code was written to
        // the screen.
        EXPECT_EQ(Cell(static_cast<int>(shown.size()) + 1, 1).Ch, ' ') << c.Text;
    }
}

TEST_F(OutputTest, ClearAllUsesTheCurrentAttribute) {
    // Dirties row 41, which lies below the visible screen, to prove that ClearAll covers all 50
    // rows of the model.
    Out->Cells.Rows[40].Cells[3] = TCharInfo{9, 'z'};
    Out->MoveCursor(5, 5);
    Out->SetColour(0x1F);
    Out->ClearAll();
    for (int row = 1; row <= 50; ++row)
        for (int col = 1; col <= 80; ++col) {
            ASSERT_EQ(Cell(col, row).Attr, 0x1F);
            ASSERT_EQ(Cell(col, row).Ch, ' ');
        }
    EXPECT_EQ(Out->CurCol, 1);
    EXPECT_EQ(Out->CurRow, 1);
    // Every row's blanks change background: each is erased in the new colours.
    const std::string all = Joined(Run([] {}));
    // White on blue from grey on black needs only bold and the background. One ESC [K then clears
    // each row in that pen.
    EXPECT_EQ(all.rfind(Esc("[1;1H") + Esc("[1;44m") + Esc("[K"), 0), 0u) << all;
    EXPECT_NE(all.find(Esc("[25;1H") + Esc("[K")), std::string::npos);
}

TEST_F(OutputTest, CellAttrReadsTheBuffer) {
    Out->PutTextAt(80, 25, 0x4E, "x");
    // Row 50 is the last row of the model and can be read although it is not on the screen.
    Out->Cells.Rows[49].Cells[0].Attr = 0x21;
    EXPECT_EQ(Out->CellAttr(80, 25), 0x4E);
    EXPECT_EQ(Out->CellAttr(1, 50), 0x21);
    // Column 0, column 81 and row 51 are outside the model and read as the default attribute 7
    // instead of touching the array.
    EXPECT_EQ(Out->CellAttr(0, 1), 7);
    EXPECT_EQ(Out->CellAttr(81, 1), 7);
    EXPECT_EQ(Out->CellAttr(1, 51), 7);
}

TEST_F(OutputTest, CaptureCopiesRows1To25AndZeroesTheRest) {
    Out->PutTextAt(1, 1, 0x1E, "first");
    Out->PutTextAt(76, 25, 0x4F, "last!");
    TConsoleImageRec image;
    // Filled with a pattern first, so that any byte CaptureScreen fails to write shows up in the
    // checks for zero.
    std::memset(&image, 0xAB, sizeof image);
    Out->CaptureScreen(image);
    // The image's rows have the same layout as the model's, so 25 lines can be compared as plain
    // memory.
    EXPECT_EQ(std::memcmp(image.Rows.Rows, Out->Cells.Rows, 25 * sizeof(TConsoleLineRec)), 0);
    for (int row = 26; row <= 50; ++row)
        for (const TCharInfo& cell : image.Rows.Rows[row - 1].Cells) {
            ASSERT_EQ(cell.Attr, 0);
            ASSERT_EQ(cell.Ch, 0);
        }
    for (std::uint8_t b : image.Reserved) EXPECT_EQ(b, 0);
}

TEST_F(OutputTest, CaptureThenRepaintRestoresTheScreenAndSendsItsDifferences) {
    TConsoleImageRec saved;
    // Draws, captures and clears within a single flush, so the saved text has never been on the
    // terminal. The repaint must then send it as a difference from the cleared screen.
    Run([&] {
        Out->PutTextAt(10, 5, 0x1E, "Hello");
        Out->PutTextAt(1, 25, 0x8C, "blink");
        Out->CaptureScreen(saved);
        Out->SetColour(0x30);
        Out->ClearAll();
    });
    ASSERT_EQ(Out->Cells.Rows[4].Cells[9].Ch, ' ');
    const std::string all = Joined(Run([&] { Out->RepaintScreen(saved); }));
    EXPECT_NE(all.find("Hello"), std::string::npos);
    EXPECT_NE(all.find("blink"), std::string::npos);
    // The cursor does not go back to where it stood at the capture but to the start of row 25, and
    // the current attribute is taken from the last cell of that row.
    EXPECT_EQ(Out->CurCol, 1);
    EXPECT_EQ(Out->CurRow, 25);
    EXPECT_EQ(Out->CurAttr, saved.Rows.Rows[24].Cells[79].Attr);
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            ASSERT_EQ(Cell(col, row).Ch, saved.Rows.Rows[row - 1].Cells[col - 1].Ch);
            ASSERT_EQ(Cell(col, row).Attr, saved.Rows.Rows[row - 1].Cells[col - 1].Attr);
        }
}

TEST_F(OutputTest, DestructorFlushesThenGivesTheTerminalBack) {
    Out->PutText("left over");
    const TWrites w = Log.Writes([&] { Out.reset(); });
    // Two separate writes: pending changes go out first, then the closing sequence, which clears
    // the screen because this terminal has no alternate one.
    EXPECT_EQ(w, (TWrites{Esc("[1;1H") + "left over", Esc("[0m") + Esc("[?25h") + Esc("[2J") + Esc("[1;1H")}));
}

TEST(OutputDisabled, WritesNothingAndKeepsItsCellModel) {
    TWriteLog log;
    std::unique_ptr<TOutput> out;
    const TWrites w = log.Writes([&] {
        out = std::make_unique<TOutput>(false, AnsiTermCaps(), TTermEncoding::Cp437, log.Fd());
        // 4000 characters are queued in all, and the check on Extra shows that a disabled object
        // does not pile them up.
        for (int i = 0; i < 20; ++i) out->QueueText(TText(std::string(200, 'n')));
        out->PutTextAt(3, 2, 0x1A, "ok");
        out->FlushOutput();
    });
    EXPECT_TRUE(w.empty());
    EXPECT_TRUE(out->Extra.empty());
    // Drawing still works on the model: column 3 of row 2 is Rows[1].Cells[2].
    EXPECT_EQ(out->Cells.Rows[1].Cells[2].Ch, 'o');
    EXPECT_EQ(out->Cells.Rows[1].Cells[2].Attr, 0x1A);
    EXPECT_TRUE(log.Writes([&] { out.reset(); }).empty());
}

// Raw mode is observable on a pty that stands in for the terminal.
class OutputRawMode : public ::testing::Test {
protected:
    int Master = -1;
    int Slave = -1;
    int SavedOut = -1;
    // The settings of the pty before any output object has touched it.
    termios Before{};

    void SetUp() override {
        ASSERT_EQ(openpty(&Master, &Slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(Slave, &Before), 0);
        // Text still buffered for the real standard output has to leave before the descriptor is
        // switched, or it would end up in the pty.
        std::fflush(stdout);
        SavedOut = dup(STDOUT_FILENO);
        // A TOutput made without a descriptor works on standard output, so this puts the pty in
        // the terminal's place.
        dup2(Slave, STDOUT_FILENO);
    }
    void TearDown() override {
        // Gives the process its own standard output back before the pty is closed.
        dup2(SavedOut, STDOUT_FILENO);
        close(SavedOut);
        close(Slave);
        close(Master);
    }
    termios Now() const {
        termios t{};
        tcgetattr(Slave, &t);
        return t;
    }
    std::string ReadMaster() const {
        std::string got;
        char buf[256];
        // Takes what has already arrived and stops. The zero timeout keeps select from waiting,
        // and both the set and the timeout are built anew each time because select may change
        // them.
        for (;;) {
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(Master, &fds);
            timeval tv{0, 0};
            if (select(Master + 1, &fds, nullptr, nullptr, &tv) <= 0) break;
            const ssize_t n = read(Master, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
};

// Compares the four flag words and the control characters. The other members, such as the line
// speeds, are left out.
bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST_F(OutputRawMode, EntersCfmakerawSettingsAndPutsThemBack) {
    auto out = std::make_unique<TOutput>(true, AnsiTermCaps());
    const termios raw = Now();
    termios expected = Before;
    cfmakeraw(&expected);
    // With a minimum of 1 and no timer, a read waits until at least one byte is there.
    expected.c_cc[VMIN] = 1;
    expected.c_cc[VTIME] = 0;
    // All results are gathered before the first EXPECT: standard output is the pty here, so a
    // failure message printed earlier would mix with the bytes read from the master.
    const bool rawAsExpected = SameSettings(raw, expected);
    out.reset();
    const termios after = Now();
    const std::string sent = ReadMaster();

    EXPECT_TRUE(rawAsExpected);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    EXPECT_TRUE(SameSettings(after, Before));
    // OPOST is off, so the bytes arrive exactly as sent.
    EXPECT_EQ(sent, Esc("(U") + Esc("[?25l") + Esc("[0;37;40m") + Esc("[2J") + Esc("[0m") + Esc("[?25h") + Esc("[2J") +
                        Esc("[1;1H"));
}

}  // namespace
