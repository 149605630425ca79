#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <sys/select.h>

#include <cstring>
#include <memory>
#include <string>

#include "term/m_Output.h"
#include "tests/term_output/write_capture.h"

namespace {

// An output object whose every write is captured; it is also destroyed under
// capture so nothing reaches the real standard output.
class OutputTest : public ::testing::Test {
protected:
    std::unique_ptr<TOutput> Out;
    TWrites Created;

    void SetUp() override {
        Created = CaptureWrites([&] {
            Out = std::make_unique<TOutput>(true);
            Out->FlushOutput();
        });
    }
    void TearDown() override {
        CaptureWrites([&] { Out.reset(); });
    }
    // The body's bytes as they leave at the next wait: the operations only
    // queue, and the flush before a wait writes them.
    template <class Body>
    TWrites Run(Body body) {
        return CaptureWrites([&] {
            body();
            Out->FlushOutput();
        });
    }
    const TCharInfo& Cell(int col, int row) const { return Out->Cells.Rows[row - 1].Cells[col - 1]; }
};

std::string Esc(const std::string& s) { return "\x1b" + s; }

TEST_F(OutputTest, FreshObjectWritesResetThenQueuesTheClear) {
    // Colours named in full (a light-themed terminal's default is not black
    // on grey), the cursor hidden; the clear leaves at the next flush.
    EXPECT_EQ(Created, (TWrites{Esc("(U") + Esc("[0;37;40m") + Esc("[?25l"), Esc("[2J") + Esc("[1;1H")}));
    EXPECT_EQ(Out->CurCol, 1);
    EXPECT_EQ(Out->CurRow, 1);
    EXPECT_EQ(Out->CurAttr, 7);
    EXPECT_EQ(Out->PendingLen, 0);
    EXPECT_EQ(Out->PipeMark, '|');
    EXPECT_EQ(Out->TopRow, 1);
    EXPECT_EQ(Out->BottomRow, 25);
    for (int row = 1; row <= 50; ++row)
        for (int col = 1; col <= 80; ++col) {
            ASSERT_EQ(Cell(col, row).Attr, 7) << col << "," << row;
            ASSERT_EQ(Cell(col, row).Ch, ' ') << col << "," << row;
        }
}

TEST_F(OutputTest, ColourSequenceExamples) {
    const struct {
        std::uint8_t From, To;
        const char* Expected;
    } cases[] = {
        {7, 7, ""},
        {7, 15, "\x1b[1m"},
        {7, 2, "\x1b[32m"},
        {7, 23, "\x1b[0;37;44m"},
        {15, 7, "\x1b[0;37;40m"},
        {31, 30, "\x1b[0;1;33;44m"},
        {7, 151, "\x1b[0;5;37;44m"},
        {7, 0, "\x1b[30m"},
        {7, 10, "\x1b[1;32m"},
        {2, 10, "\x1b[0;1;32;40m"},     // old foreground not 7: always a reset
        {0x97, 0x17, "\x1b[0;37;44m"},  // blink off needs the reset
        {0x17, 0x97, "\x1b[0;5;37;44m"},
        {7, 0x87, "\x1b[0;5;37;40m"},
        {7, 0x70, "\x1b[30;47m"},
        {0, 0x4C, "\x1b[0;1;31;41m"},
    };
    for (const auto& c : cases) {
        Out->CurAttr = c.From;
        EXPECT_EQ(Out->ColourSequence(c.To).Str(), c.Expected) << int(c.From) << " -> " << int(c.To);
    }
}

// Plays an SGR parameter list on a terminal's colour state, in PC numbering;
// a reset gives the terminal's own default colours, resetAttr.
std::uint8_t ApplySgr(std::uint8_t attr, const std::string& seq, std::uint8_t resetAttr = 7) {
    static const int PcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (seq.empty()) return attr;
    std::size_t pos = 2;  // after ESC [
    while (pos < seq.size() - 1) {
        std::size_t end = seq.find_first_of(";m", pos);
        const int p = std::stoi(seq.substr(pos, end - pos));
        if (p == 0)
            attr = resetAttr;
        else if (p == 1)
            attr |= 8;
        else if (p == 5)
            attr |= 0x80;
        else if (p >= 30 && p <= 37)
            attr = static_cast<std::uint8_t>((attr & 0xF8) | PcOfAnsi[p - 30]);
        else if (p >= 40 && p <= 47)
            attr = static_cast<std::uint8_t>((attr & 0x8F) | PcOfAnsi[p - 40] << 4);
        pos = end + 1;
    }
    return attr;
}

TEST_F(OutputTest, ColourSequenceTurnsEveryAttributeIntoEveryOther) {
    for (int from = 0; from < 256; ++from)
        for (int to = 0; to < 256; ++to) {
            Out->CurAttr = static_cast<std::uint8_t>(from);
            const std::string seq = Out->ColourSequence(static_cast<std::uint8_t>(to)).Str();
            ASSERT_EQ(ApplySgr(static_cast<std::uint8_t>(from), seq), to) << from << " -> " << to << ": " << seq;
            // The same on a light-themed terminal, whose reset is black on white.
            ASSERT_EQ(ApplySgr(static_cast<std::uint8_t>(from), seq, 0x70), to) << "light: " << from << " -> " << to;
        }
}

// What a terminal shows after an SGR sequence: foreground 0-15, background
// 0-15 (8-15 only through 100-107) and whether it blinks.
struct TShown {
    int Fg = 7, Bg = 0;
    bool Blink = false;
    bool operator==(const TShown&) const = default;
};

TShown PlaySgr(TShown t, const std::string& seq) {
    static const int PcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (seq.empty()) return t;
    std::size_t pos = 2;
    while (pos < seq.size() - 1) {
        const std::size_t end = seq.find_first_of(";m", pos);
        const int p = std::stoi(seq.substr(pos, end - pos));
        if (p == 0)
            t = TShown{};
        else if (p == 1)
            t.Fg |= 8;
        else if (p == 5)
            t.Blink = true;
        else if (p >= 30 && p <= 37)
            t.Fg = (t.Fg & 8) | PcOfAnsi[p - 30];
        else if (p >= 40 && p <= 47)
            t.Bg = PcOfAnsi[p - 40];
        else if (p >= 100 && p <= 107)
            t.Bg = 8 | PcOfAnsi[p - 100];
        else
            ADD_FAILURE() << "unexpected parameter " << p << " in " << seq;
        pos = end + 1;
    }
    return t;
}

// What attribute a must look like for each meaning of bit 7.
TShown Expected(std::uint8_t a, TBit7 mode, bool brightTerminal) {
    const bool bit7 = (a & 0x80) != 0;
    TShown t{a & 15, (a >> 4) & 7, false};
    if (mode == TBit7::Blink || (mode == TBit7::BrightOrBlink && !brightTerminal))
        t.Blink = bit7;
    else if (brightTerminal && bit7)
        t.Bg |= 8;
    return t;
}

TEST_F(OutputTest, BitSevenShowsAsEachModeAndTerminalWants) {
    const struct {
        TBit7 Mode;
        bool Bright;
    } cases[] = {
        {TBit7::Blink, true},          {TBit7::Blink, false},        {TBit7::BrightOrBlink, true},
        {TBit7::BrightOrBlink, false}, {TBit7::BrightOrPlain, true}, {TBit7::BrightOrPlain, false},
    };
    for (const auto& c : cases) {
        Out->Bit7 = c.Mode;
        Out->BrightBackgrounds = c.Bright;
        for (int from = 0; from < 256; ++from)
            for (int to = 0; to < 256; ++to) {
                const auto f = static_cast<std::uint8_t>(from);
                const auto t = static_cast<std::uint8_t>(to);
                Out->CurAttr = f;
                const std::string seq = Out->ColourSequence(t).Str();
                ASSERT_EQ(PlaySgr(Expected(f, c.Mode, c.Bright), seq), Expected(t, c.Mode, c.Bright))
                    << int(c.Mode) << "/" << c.Bright << ": " << from << " -> " << to << ": " << seq;
                ASSERT_EQ(PlaySgr(TShown{}, Out->FullColourSequence(t).Str()), Expected(t, c.Mode, c.Bright));
            }
    }
}

TEST_F(OutputTest, BrightBackgroundBytes) {
    const struct {
        TBit7 Mode;
        bool Bright;
        std::uint8_t From, To;
        const char* Expected;
    } cases[] = {
        {TBit7::BrightOrBlink, true, 7, 0x97, "\x1b[0;37;104m"},
        {TBit7::BrightOrBlink, true, 0x97, 0x17, "\x1b[0;37;44m"},
        {TBit7::BrightOrBlink, true, 0x1E, 0x9E, "\x1b[0;1;33;104m"},
        {TBit7::BrightOrBlink, true, 0x8F, 0x8E, "\x1b[0;1;33;100m"},
        {TBit7::BrightOrBlink, false, 7, 0x97, "\x1b[0;5;37;44m"},
        {TBit7::BrightOrPlain, true, 7, 0xF0, "\x1b[30;107m"},
        {TBit7::BrightOrPlain, false, 7, 0x97, "\x1b[0;37;44m"},
        {TBit7::BrightOrPlain, false, 0x17, 0x97, ""},
    };
    for (const auto& c : cases) {
        Out->Bit7 = c.Mode;
        Out->BrightBackgrounds = c.Bright;
        Out->CurAttr = c.From;
        EXPECT_EQ(Out->ColourSequence(c.To).Str(), c.Expected) << int(c.From) << " -> " << int(c.To);
    }
}

TEST_F(OutputTest, TerminalsWithBrightBackgrounds) {
    for (const char* term : {"xterm", "xterm-256color", "screen", "tmux-256color", "rxvt-unicode", "vte", "foot"})
        EXPECT_TRUE(TermHasBrightBackgrounds(term)) << term;
    for (const char* term : {"linux", "linux-16color", "vt100", "vt220", "dumb", "ansi", "cons25", ""})
        EXPECT_FALSE(TermHasBrightBackgrounds(term)) << term;
    EXPECT_FALSE(TermHasBrightBackgrounds(nullptr));
}

TEST_F(OutputTest, ChangingTheModeNamesTheColoursAnewAndPipeCodesKeepTheBrightHalf) {
    Out->BrightBackgrounds = true;
    Out->CurAttr = 0x9E;
    const TWrites w = Run([&] { Out->SetBit7(TBit7::BrightOrPlain); });
    EXPECT_EQ(w, TWrites{"\x1b[0;1;33;104m"});
    EXPECT_TRUE(Run([&] { Out->SetBit7(TBit7::BrightOrPlain); }).empty());
    // A foreground code keeps the whole background where bit 7 is part of it...
    Out->SetPipeColour(2);
    EXPECT_EQ(Out->CurAttr, 0x92);
    Out->SetPipeColour(17);
    EXPECT_EQ(Out->CurAttr, 0x12);
    // ...and clears blink where it is not.
    Out->SetBit7(TBit7::Blink);
    Out->CurAttr = 0x9E;
    Out->SetPipeColour(2);
    EXPECT_EQ(Out->CurAttr, 0x12);
}

TEST_F(OutputTest, SetColourQueuesOnlyChangesAndNeverFlushes) {
    std::uint16_t afterSame = 99;
    const TWrites w = CaptureWrites([&] {
        Out->SetColour(7);
        afterSame = Out->PendingLen;
        Out->SetColour(2);
        Out->SetColour(2);
    });
    EXPECT_EQ(afterSame, 0);
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(Out->CurAttr, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Out->Pending), Out->PendingLen), Esc("[32m"));
}

TEST_F(OutputTest, MoveCursorClampsAndSends) {
    const struct {
        std::uint8_t Col, Row;
        const char* Expected;
        std::uint8_t RecCol, RecRow;
    } cases[] = {
        {0, 0, "\x1b[1;1H", 1, 1},       {200, 30, "\x1b[25;80H", 80, 25},  {80, 25, "\x1b[25;80H", 80, 25},
        {80, 25, "\x1b[25;80H", 80, 25}, {1, 26, "\x1b[25;1H", 1, 25},      {81, 1, "\x1b[1;80H", 80, 1},
        {37, 3, "\x1b[3;37H", 37, 3},    {255, 255, "\x1b[25;80H", 80, 25},
    };
    for (const auto& c : cases) {
        const TWrites w = Run([&] { Out->MoveCursor(c.Col, c.Row); });
        EXPECT_EQ(w, TWrites{c.Expected}) << int(c.Col) << "," << int(c.Row);
        EXPECT_EQ(Out->CurCol, c.RecCol);
        EXPECT_EQ(Out->CurRow, c.RecRow);
    }
    // Queued bytes leave together with the positioning sequence.
    const TWrites w = Run([&] {
        Out->SetColour(2);
        Out->MoveCursor(5, 5);
    });
    EXPECT_EQ(w, TWrites{Esc("[32m") + Esc("[5;5H")});
}

TEST_F(OutputTest, PendingBufferWritesExactly1024Bytes) {
    const TText chunk(std::string(250, 'q'));
    TWrites w = CaptureWrites([&] {
        for (int i = 0; i < 6; ++i) Out->QueueText(chunk);
    });
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], std::string(1024, 'q'));
    EXPECT_EQ(Out->PendingLen, 476);
    w = Run([&] { Out->FlushOutput(); });
    EXPECT_EQ(w, TWrites{std::string(476, 'q')});
    EXPECT_EQ(Out->PendingLen, 0);
    // An empty buffer flushes nothing at all.
    EXPECT_TRUE(Run([&] { Out->FlushOutput(); }).empty());
}

TEST_F(OutputTest, FillingTheBufferExactlyEmptiesIt) {
    const TText chunk(std::string(128, 'z'));
    const TWrites w = Run([&] {
        for (int i = 0; i < 8; ++i) Out->QueueText(chunk);
    });
    EXPECT_EQ(w, TWrites{std::string(1024, 'z')});
    EXPECT_EQ(Out->PendingLen, 0);
}

struct PutCharCase {
    const char* Name;
    std::uint8_t Col, Row;
    unsigned char Ch;
    std::uint8_t EndCol, EndRow;
    bool Stored;       // the character lands in the cell it was written at
    std::string Sent;  // what is queued for the terminal
};

TEST_F(OutputTest, PutCharMovesTheRecordedCursor) {
    // Code page 437 output: a control the cell holds is a blank on the
    // terminal, and the console's picture of it between SGR 11 and 10.
    const PutCharCase cases[] = {
        {"letter", 10, 5, 'x', 11, 5, true, "x"},
        {"wrap at 80", 80, 5, 'x', 1, 6, true, "x"},
        {"wrap on row 25", 80, 25, 'x', 1, 25, true, "x"},
        {"backspace", 10, 5, 8, 9, 5, false, "\b"},
        {"backspace in column 1", 1, 5, 8, 1, 5, false, "\b"},
        {"line feed", 10, 5, 10, 10, 6, false, "\n"},
        {"line feed on row 25 does not scroll", 10, 25, 10, 10, 25, false, ""},
        {"carriage return", 10, 5, 13, 1, 5, false, "\r"},
        {"bell is stored", 10, 5, 7, 11, 5, true, " " + Esc("[5;10H") + Esc("[11m") + "\a" + Esc("[10m")},
        {"tab moves one cell", 10, 5, 9, 11, 5, true, " " + Esc("[5;10H") + Esc("[11m") + "\t" + Esc("[10m")},
        {"escape is stored", 10, 5, 27, 11, 5, true, " "},
        {"NUL is stored", 10, 5, 0, 11, 5, true, " "},
        {"high byte", 10, 5, 219, 11, 5, true, "\xDB"},
        {"cent sign, a CSI to the console", 10, 5, 155, 11, 5, true, " "},
    };
    for (const PutCharCase& c : cases) {
        Run([&] {
            Out->ClearAll();
            Out->MoveCursor(c.Col, c.Row);
            Out->SetColour(0x1E);
        });
        const TWrites w = CaptureWrites([&] { Out->PutChar(c.Ch); });
        EXPECT_EQ(Out->CurCol, c.EndCol) << c.Name;
        EXPECT_EQ(Out->CurRow, c.EndRow) << c.Name;
        EXPECT_TRUE(w.empty()) << c.Name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(Out->Pending), Out->PendingLen), c.Sent) << c.Name;
        const TCharInfo& cell = Cell(c.Col, c.Row);
        if (c.Stored) {
            EXPECT_EQ(cell.Ch, c.Ch) << c.Name;
            EXPECT_EQ(cell.Attr, 0x1E) << c.Name;
        } else {
            EXPECT_EQ(cell.Ch, ' ') << c.Name;
            EXPECT_EQ(cell.Attr, 7) << c.Name;
        }
        Run([&] { Out->SetColour(7); });
    }
}

TEST_F(OutputTest, EightyCharactersThenLineEndGoTwoRowsDown) {
    const TWrites w = Run([&] {
        Out->MoveCursor(1, 3);
        Out->PutText(TText(std::string(80, 'a')));
    });
    EXPECT_EQ(w, (TWrites{Esc("[3;1H") + std::string(80, 'a')}));
    EXPECT_EQ(Out->CurCol, 1);
    EXPECT_EQ(Out->CurRow, 4);
    // The terminal still owes its wrap, so its CR LF would land one row
    // short: the line end is not sent, and the next character is placed.
    EXPECT_EQ(Run([&] { Out->PutLine(""); }), TWrites{});
    EXPECT_EQ(Out->CurRow, 5);
    EXPECT_EQ(Run([&] { Out->PutChar('b'); }), TWrites{Esc("[5;1H") + "b"});
    EXPECT_EQ(Cell(80, 3).Ch, 'a');
    EXPECT_EQ(Cell(1, 4).Ch, ' ');
}

TEST_F(OutputTest, LineFeedsOnTheLastRowDoNotScrollTheBuffer) {
    Run([&] {
        Out->PutTextAt(1, 1, 7, "top");
        Out->MoveCursor(1, 25);
        Out->PutText("bottom\r\n\n\n");
    });
    EXPECT_EQ(Out->CurRow, 25);
    EXPECT_EQ(Cell(1, 1).Ch, 't');
    EXPECT_EQ(Cell(1, 25).Ch, 'b');
}

TEST_F(OutputTest, PutTextOnlyQueues) {
    const TWrites w = CaptureWrites([&] { Out->PutText("hi"); });
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Out->Pending), Out->PendingLen), "hi");
    EXPECT_EQ(Cell(1, 1).Ch, 'h');
    EXPECT_EQ(Cell(2, 1).Ch, 'i');
    EXPECT_EQ(Out->CurCol, 3);
}

TEST_F(OutputTest, PutLineKeepsTheLineEndWithin255Characters) {
    const struct {
        std::size_t Length;
        const char* Tail;  // what follows the text on the wire
    } cases[] = {{2, "\r\n"}, {253, "\r\n"}, {254, "\r"}, {255, ""}};
    for (const auto& c : cases) {
        Run([&] { Out->ClearAll(); });
        const std::string text(c.Length, 'w');
        const TWrites w = Run([&] {
            Out->PutLine(TText(text));
            Out->FlushOutput();
        });
        EXPECT_EQ(Joined(w), text + c.Tail) << c.Length;
    }
    // The line end is queued with the text.
    Run([&] { Out->ClearAll(); });
    EXPECT_EQ(Run([&] { Out->PutLine("ab"); }), TWrites{"ab\r\n"});
    EXPECT_EQ(Out->CurCol, 1);
    EXPECT_EQ(Out->CurRow, 2);
}

TEST_F(OutputTest, PutTextAtRestoresAttributeAndCursor) {
    Run([&] { Out->MoveCursor(3, 4); });
    const TWrites w = Run([&] { Out->PutTextAt(10, 5, 0x1E, "Hi"); });
    EXPECT_EQ(w, (TWrites{Esc("[5;10H") + Esc("[1;33;44m") + "Hi" + Esc("[0;37;40m") + Esc("[4;3H")}));
    EXPECT_EQ(Out->CurAttr, 7);
    EXPECT_EQ(Out->CurCol, 3);
    EXPECT_EQ(Out->CurRow, 4);
    EXPECT_EQ(Cell(10, 5).Attr, 0x1E);
    EXPECT_EQ(Cell(11, 5).Ch, 'i');
}

TEST_F(OutputTest, PutPipedColourCodes) {
    const struct {
        const char* Text;
        std::uint8_t StartAttr;
        std::string Sent;
        std::uint8_t EndAttr;
    } cases[] = {
        {"|14Hi|16", 7, Esc("[1;33m") + "Hi", 14},
        {"|14Hi|16", 0x17, Esc("[1;33m") + "Hi" + Esc("[0;1;33;40m"), 14},
        {"a|1", 7, "a" + Esc("[34m"), 1},
        {"|24", 7, "|24", 7},
        {"|$1", 7, "|$1", 7},
        {"|&7", 7, "|&7", 7},
        {"|-1", 7, "|-1", 7},
        {"|99", 7, "|99", 7},
        {"| 7", 2, Esc("[0;37;40m"), 7},
        {"|x1", 7, Esc("[34m"), 1},
        {"|00x", 7, Esc("[30m") + "x", 0},
        {"|0", 7, "|0", 7},
        {"x|", 7, "x|", 7},
        {"||07", 2, "|" + Esc("[0;37;40m"), 7},  // "|0" is no code, so the second bar starts "07"
        {"|07", 0x97, Esc("[0;37;44m"), 0x17},
        {"|19", 0x8E, Esc("[0;1;33;46m"), 0x3E},
        {"|23|02", 0, Esc("[0;30;47m") + Esc("[0;32;47m"), 0x72},
    };
    for (const auto& c : cases) {
        Run([&] {
            Out->ClearAll();
            Out->SetColour(c.StartAttr);
            Out->FlushOutput();
        });
        const TWrites w = Run([&] { Out->PutPiped(c.Text); });
        EXPECT_EQ(Joined(w), c.Sent) << c.Text;
        EXPECT_LE(w.size(), 1u) << c.Text;
        EXPECT_EQ(Out->CurAttr, c.EndAttr) << c.Text;
        EXPECT_EQ(Out->PendingLen, 0) << c.Text;
    }
}

TEST_F(OutputTest, ClearToLineEndQueuesAndBlanksTheRestOfTheRow) {
    Run([&] {
        Out->PutText("abcdef");
        Out->MoveCursor(2, 1);
        Out->SetColour(0x1E);
    });
    const TWrites w = CaptureWrites([&] { Out->ClearToLineEnd(); });
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Out->Pending), Out->PendingLen), Esc("[K"));
    // The model holds what the terminal shows: blanks in the current colours.
    EXPECT_EQ(Cell(1, 1).Ch, 'a');
    for (int col = 2; col <= 80; ++col) {
        ASSERT_EQ(Cell(col, 1).Ch, ' ') << col;
        ASSERT_EQ(Cell(col, 1).Attr, 0x1E) << col;
    }
    EXPECT_EQ(Out->CurCol, 2);
}

TEST_F(OutputTest, ClearAllUsesTheCurrentAttribute) {
    Out->Cells.Rows[40].Cells[3] = TCharInfo{9, 'z'};
    const TWrites w = Run([&] {
        Out->MoveCursor(5, 5);
        Out->SetColour(0x1F);
        Out->ClearToLineEnd();
        Out->ClearAll();
    });
    EXPECT_EQ(w, (TWrites{Esc("[5;5H") + Esc("[1;44m") + Esc("[K") + Esc("[2J") + Esc("[1;1H")}));
    for (int row = 1; row <= 50; ++row)
        for (int col = 1; col <= 80; ++col) {
            ASSERT_EQ(Cell(col, row).Attr, 0x1F);
            ASSERT_EQ(Cell(col, row).Ch, ' ');
        }
    EXPECT_EQ(Out->CurCol, 1);
    EXPECT_EQ(Out->CurRow, 1);
}

TEST_F(OutputTest, CellAttrReadsTheBuffer) {
    Run([&] { Out->PutTextAt(80, 25, 0x4E, "x"); });
    Out->Cells.Rows[49].Cells[0].Attr = 0x21;
    EXPECT_EQ(Out->CellAttr(80, 25), 0x4E);
    EXPECT_EQ(Out->CellAttr(1, 50), 0x21);
    EXPECT_EQ(Out->CellAttr(0, 1), 7);
    EXPECT_EQ(Out->CellAttr(81, 1), 7);
    EXPECT_EQ(Out->CellAttr(1, 51), 7);
}

TEST_F(OutputTest, CaptureCopiesRows1To25AndZeroesTheRest) {
    Run([&] {
        Out->PutTextAt(1, 1, 0x1E, "first");
        Out->PutTextAt(76, 25, 0x4F, "last!");
    });
    TConsoleImageRec image;
    std::memset(&image, 0xAB, sizeof image);
    const TWrites w = Run([&] { Out->CaptureScreen(image); });
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(std::memcmp(image.Rows.Rows, Out->Cells.Rows, 25 * sizeof(TConsoleLineRec)), 0);
    for (int row = 26; row <= 50; ++row)
        for (const TCharInfo& cell : image.Rows.Rows[row - 1].Cells) {
            ASSERT_EQ(cell.Attr, 0);
            ASSERT_EQ(cell.Ch, 0);
        }
    for (std::uint8_t b : image.Reserved) EXPECT_EQ(b, 0);
}

TEST_F(OutputTest, RepaintSendsEveryRow) {
    TConsoleImageRec image{};
    for (TConsoleLineRec& line : image.Rows.Rows)
        for (TCharInfo& cell : line.Cells) cell = TCharInfo{7, 'A'};
    image.Rows.Rows[1].Cells[0] = TCharInfo{0x1E, 'B'};
    image.Rows.Rows[2].Cells[5] = TCharInfo{7, '\n'};  // a blank on the terminal, cursor not moved
    image.Rows.Rows[24].Cells[79] = TCharInfo{0x12, 'Z'};
    std::memset(image.Reserved, 0x55, sizeof image.Reserved);

    const TWrites w = Run([&] { Out->RepaintScreen(image); });
    const std::string a80(80, 'A');
    std::string expected;
    for (int r = 1; r <= 25; ++r) {
        expected += Esc("[" + std::to_string(r) + ";1H");
        if (r == 2)
            expected += Esc("[1;33;44m") + "B" + Esc("[0;37;40m") + std::string(79, 'A');
        else if (r == 3)
            expected += std::string(5, 'A') + " " + std::string(74, 'A');
        else if (r == 25)
            expected += std::string(79, 'A') + Esc("[32;44m") + "Z";
        else
            expected += a80;
    }
    EXPECT_EQ(Joined(w), expected);
    EXPECT_EQ(Out->CurCol, 1);
    EXPECT_EQ(Out->CurRow, 25);
    EXPECT_EQ(Out->CurAttr, 0x12);
    EXPECT_EQ(std::memcmp(Out->Cells.Rows, image.Rows.Rows, 25 * sizeof(TConsoleLineRec)), 0);
}

TEST_F(OutputTest, CaptureThenRepaintRestoresTheScreen) {
    TConsoleImageRec saved;
    Run([&] {
        Out->PutTextAt(10, 5, 0x1E, "Hello");
        Out->PutTextAt(1, 25, 0x8C, "blink");
        Out->CaptureScreen(saved);
        Out->SetColour(0x30);
        Out->ClearAll();
    });
    ASSERT_EQ(Out->Cells.Rows[4].Cells[9].Ch, ' ');
    Run([&] {
        Out->RepaintScreen(saved);
        Out->FlushOutput();
    });
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            ASSERT_EQ(Cell(col, row).Ch, saved.Rows.Rows[row - 1].Cells[col - 1].Ch);
            ASSERT_EQ(Cell(col, row).Attr, saved.Rows.Rows[row - 1].Cells[col - 1].Attr);
        }
}

TEST_F(OutputTest, DestructorFlushesPendingBytes) {
    CaptureWrites([&] { Out->QueueText("left over"); });
    const TWrites w = CaptureWrites([&] { Out.reset(); });
    // Then the colours and the cursor go back to the terminal's own.
    EXPECT_EQ(w, TWrites{"left over" + Esc("[0m") + Esc("[?25h")});
}

TEST(OutputDisabled, WritesNothingAndNeverOverflows) {
    std::unique_ptr<TOutput> out;
    const TWrites w = CaptureWrites([&] {
        out = std::make_unique<TOutput>(false);
        for (int i = 0; i < 20; ++i) out->QueueText(TText(std::string(200, 'n')));
        out->PutText("abc");
        out->MoveCursor(7, 7);
        out.reset();
    });
    EXPECT_TRUE(w.empty());
}

TEST(OutputDisabled, KeepsItsCellModel) {
    std::unique_ptr<TOutput> out;
    CaptureWrites([&] {
        out = std::make_unique<TOutput>(false);
        for (int i = 0; i < 10; ++i) out->QueueText(TText(std::string(200, 'n')));
        out->PutTextAt(3, 2, 0x1A, "ok");
    });
    EXPECT_LT(out->PendingLen, 1024);
    EXPECT_EQ(out->Cells.Rows[1].Cells[2].Ch, 'o');
    EXPECT_EQ(out->Cells.Rows[1].Cells[2].Attr, 0x1A);
    CaptureWrites([&] { out.reset(); });
}

// Raw mode is observable on a pty that stands in for the terminal.
class OutputRawMode : public ::testing::Test {
protected:
    int Master = -1;
    int Slave = -1;
    int SavedOut = -1;
    termios Before{};

    void SetUp() override {
        ASSERT_EQ(openpty(&Master, &Slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(Slave, &Before), 0);
        std::fflush(stdout);
        SavedOut = dup(STDOUT_FILENO);
        dup2(Slave, STDOUT_FILENO);
    }
    void TearDown() override {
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

bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST_F(OutputRawMode, EntersCfmakerawSettingsAndPutsThemBack) {
    auto out = std::make_unique<TOutput>(true);
    const termios raw = Now();
    termios expected = Before;
    cfmakeraw(&expected);
    expected.c_cc[VMIN] = 1;
    expected.c_cc[VTIME] = 0;
    const bool rawAsExpected = SameSettings(raw, expected);
    const bool saved = SameSettings(out->SavedTerm, Before);
    out.reset();
    const termios after = Now();
    const std::string sent = ReadMaster();

    EXPECT_TRUE(rawAsExpected);
    EXPECT_TRUE(saved);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    EXPECT_TRUE(SameSettings(after, Before));
    // OPOST is off, so the bytes arrive exactly as sent.
    EXPECT_EQ(sent,
              Esc("(U") + Esc("[0;37;40m") + Esc("[?25l") + Esc("[2J") + Esc("[1;1H") + Esc("[0m") + Esc("[?25h"));
}

}  // namespace
