// The decoder on its own: bytes and the time the line has been quiet in,
// one key, no key or "need more" out. No terminal and no waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "term/key_decoder.h"
#include "term/key_source.h"
#include "tests/support/key_script.h"

using namespace std::string_view_literals;

namespace {

constexpr TDecodeTime Quiet{10, 10};  // the escape wait has passed
constexpr TDecodeTime Early{2, 10};   // more may still come

struct TKeyCase {
    std::string_view Bytes;
    std::vector<TKey> Keys;  // decoding from the start to the end, quiet
};

// Decodes all of bytes with the line quiet: the keys, in order.
std::vector<TKey> DecodeAll(std::string_view bytes, const TKeyTable& table = {},
                            TTermEncoding encoding = TTermEncoding::Cp437) {
    std::vector<TKey> keys;
    while (!bytes.empty()) {
        const TDecoded d = DecodeKey(table, bytes, Quiet, encoding);
        EXPECT_NE(d.Status, TDecodeStatus::NeedMore);
        EXPECT_GE(d.Used, 1u);
        if (d.Status == TDecodeStatus::Key) keys.push_back(d.Key);
        bytes.remove_prefix(std::min(std::max<std::size_t>(d.Used, 1), bytes.size()));
    }
    return keys;
}

void ExpectKeys(const std::vector<TKeyCase>& cases, const TKeyTable& table = {}) {
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.Bytes)));
        EXPECT_EQ(DecodeAll(c.Bytes, table), c.Keys);
    }
}

// The key rows of the terminals readers use, as each sends them.
TEST(KeyDecoder, KeysOfEachTerminal) {
    ExpectKeys({
        // urxvt and PuTTY send Alt as an ESC before the key's own sequence
        {"\x1b\x1b[B"sv, {TKey::Ext(KeyDown, ModAlt)}},
        {"\x1b\x1b[D"sv, {TKey::Ext(KeyLeft, ModAlt)}},
        {"\x1b\x1bOA"sv, {TKey::Ext(KeyUp, ModAlt)}},
        {"\x1b\x1b[5~"sv, {TKey::Ext(KeyPgUp, ModAlt)}},
        // rxvt's Ctrl+arrows and Shift+arrows
        {"\x1bOa"sv, {TKey::Ext(KeyUp, ModCtrl)}},
        {"\x1bOb"sv, {TKey::Ext(KeyDown, ModCtrl)}},
        {"\x1bOc"sv, {TKey::Ext(KeyRight, ModCtrl)}},
        {"\x1bOd"sv, {TKey::Ext(KeyLeft, ModCtrl)}},
        {"\x1b[a"sv, {TKey::Ext(KeyUp, ModShift)}},
        // st's Delete and Insert outside keypad mode
        {"\x1b[P"sv, {TKey::Ext(KeyDel)}},
        {"\x1b[4h"sv, {TKey::Ext(KeyIns)}},
        // keypad Enter: LF (alacritty, tmux) or the application form
        {"\n"sv, {TKey::Plain(KeyEnter)}},
        {"\x1bOM"sv, {TKey::Plain(KeyEnter)}},
        // xterm's modifiers
        {"\x1b[1;5A"sv, {TKey::Ext(KeyUp, ModCtrl)}},
        {"\x1b[1;2P"sv, {TKey::Ext(KeyF1, ModShift)}},
        {"\x1b[5;3~"sv, {TKey::Ext(KeyPgUp, ModAlt)}},
        {"\x1b[1;9B"sv, {TKey::Ext(KeyDown, ModAlt)}},
        {"\x1bO5C"sv, {TKey::Ext(KeyRight, ModCtrl)}},
        // rxvt's modified editing keys
        {"\x1b[2$"sv, {TKey::Ext(KeyIns, ModShift)}},
        {"\x1b[5^"sv, {TKey::Ext(KeyPgUp, ModCtrl)}},
        {"\x1b[7@"sv, {TKey::Ext(KeyCtrlHome, ModCtrl | ModShift)}},
    });
}

// Ctrl+Home and Ctrl+End take the PC's own codes in every form terminals
// send them; Home and End with other modifiers stay Home and End.
TEST(KeyDecoder, CtrlHomeAndCtrlEnd) {
    ExpectKeys({
        // xterm, VTE, kitty, foot, alacritty
        {"\x1b[1;5H"sv, {TKey::Ext(KeyCtrlHome, ModCtrl)}},
        {"\x1b[1;5F"sv, {TKey::Ext(KeyCtrlEnd, ModCtrl)}},
        {"\x1b[1;6F"sv, {TKey::Ext(KeyCtrlEnd, ModCtrl | ModShift)}},
        {"\x1b[1;7H"sv, {TKey::Ext(KeyCtrlHome, ModCtrl | ModAlt)}},
        {"\x1bO5F"sv, {TKey::Ext(KeyCtrlEnd, ModCtrl)}},
        // rxvt and its like
        {"\x1b[7^"sv, {TKey::Ext(KeyCtrlHome, ModCtrl)}},
        {"\x1b[8^"sv, {TKey::Ext(KeyCtrlEnd, ModCtrl)}},
        // the numbered forms with xterm's modifier
        {"\x1b[1;5~"sv, {TKey::Ext(KeyCtrlHome, ModCtrl)}},
        {"\x1b[4;5~"sv, {TKey::Ext(KeyCtrlEnd, ModCtrl)}},
        // Alt before a Ctrl+End
        {"\x1b\x1b[8^"sv, {TKey::Ext(KeyCtrlEnd, ModCtrl | ModAlt)}},
        // not Ctrl
        {"\x1b[1;2F"sv, {TKey::Ext(KeyEnd, ModShift)}},
        {"\x1b[1;3H"sv, {TKey::Ext(KeyHome, ModAlt)}},
        {"\x1b[8$"sv, {TKey::Ext(KeyEnd, ModShift)}},
        {"\x1b[F"sv, {TKey::Ext(KeyEnd)}},
        // Ctrl with another key keeps that key's code
        {"\x1b[1;5B"sv, {TKey::Ext(KeyDown, ModCtrl)}},
        {"\x1b[6^"sv, {TKey::Ext(KeyPgDn, ModCtrl)}},
    });
}

// The application keypad (ESC O and a letter) gives the keys printed on it.
TEST(KeyDecoder, ApplicationKeypad) {
    const std::string_view letters = "jklmnopqrstuvwxyXE";
    const std::string_view keys = "*+,-./0123456789=5";
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const std::string bytes = std::string("\x1bO") + letters[i];
        SCOPED_TRACE(bytes.substr(1));
        EXPECT_EQ(DecodeAll(bytes), (std::vector<TKey>{TKey::Plain(static_cast<std::uint8_t>(keys[i]))}));
    }
}

// Escape and a whole key is that key with Alt; a letter or digit after it
// is the PC's Alt code. Never an Escape with it.
TEST(KeyDecoder, EscapePrefixIsAlt) {
    ExpectKeys({
        {"\x1bx"sv, {TKey::Ext(45, ModAlt)}},
        {"\x1b"
         "1"sv,
         {TKey::Ext(120, ModAlt)}},
        {"\x1bX"sv, {TKey::Plain('X', ModAlt)}},
        {"\x1b\r"sv, {TKey::Plain(KeyEnter, ModAlt)}},
        {"\x1b\x7f"sv, {TKey::Plain(KeyBackspace, ModAlt)}},
        {"\x1b\x1b"sv, {TKey::Plain(KeyEscape, ModAlt)}},
        {"\x1b\x1bq"sv, {TKey::Plain(KeyEscape, ModAlt), TKey::Plain('q')}},
        {"\x1b\x1b[1;2R"sv, {}},
    });
}

// What the terminal sends that is no key gives nothing, and takes exactly
// its own bytes: the key after it comes whole.
TEST(KeyDecoder, ReportsAndUnknownSequencesAreNoKey) {
    ExpectKeys({
        {"\x1b[1;2R"
         "a"sv,
         {TKey::Plain('a')}},  // cursor position report
        {"\x1b[24;80R\x1b[B"sv, {TKey::Ext(KeyDown)}},
        {"\x1b[I"
         "b"sv,
         {TKey::Plain('b')}},  // focus in
        {"\x1b[O"
         "c"sv,
         {TKey::Plain('c')}},  // focus out
        {"\x1b[?1;2c"
         "d"sv,
         {TKey::Plain('d')}},  // device attributes
        {"\x1b[<0;3;4m"
         "e"sv,
         {TKey::Plain('e')}},  // a mouse button let go
        {"\x1b[16~"
         "f"sv,
         {TKey::Plain('f')}},
        {"\x1b[Z"
         "g"sv,
         {TKey::Plain('g')}},
        {"\x1bO~"
         "h"sv,
         {TKey::Plain('h')}},
        {"\x1b[99999999~"
         "i"sv,
         {TKey::Plain('i')}},
    });
}

// The mouse in SGR and in X10 reports: the wheel and a press of the first
// button are keys with the terminal's cell, whatever modifiers are held;
// releases, drags and other buttons are none, and take just their bytes.
TEST(KeyDecoder, MouseReportsGiveTheWheelAndPressesWithTheirCell) {
    ExpectKeys({
        {"\x1b[<64;40;12M"sv, {TKey::Mouse(KeyWheelUp, 40, 12)}},
        {"\x1b[<65;1;1M"sv, {TKey::Mouse(KeyWheelDown, 1, 1)}},
        {"\x1b[<0;300;120M"sv, {TKey::Mouse(KeyMousePress, 300, 120)}},
        {"\x1b[<16;5;6M"sv, {TKey::Mouse(KeyMousePress, 5, 6)}},   // with Ctrl
        {"\x1b[<69;5;6M"sv, {TKey::Mouse(KeyWheelDown, 5, 6)}},    // with Shift
        {"\x1b[<0;5;6mx"sv, {TKey::Plain('x')}},                   // released
        {"\x1b[<2;5;6My"sv, {TKey::Plain('y')}},                   // the right button
        {"\x1b[<32;5;6Mz"sv, {TKey::Plain('z')}},                  // a drag
        {"\x1b[<66;5;6Mw"sv, {TKey::Plain('w')}},                  // the wheel sideways
        {"\x1b[<0;5Mv"sv, {TKey::Plain('v')}},                     // a broken report
        {"\x1b[<0;0;6Mu"sv, {TKey::Plain('u')}},                   // no such cell
        {"\x1b[M`H,"sv, {TKey::Mouse(KeyWheelUp, 40, 12)}},        // X10: 96 = 64 + 32
        {"\x1b[Ma!!"sv, {TKey::Mouse(KeyWheelDown, 1, 1)}},
        {"\x1b[M B,\x1b[M#B,"sv, {TKey::Mouse(KeyMousePress, 34, 12)}},  // a press, its release
        {"\x1b[MAB,q"sv, {TKey::Plain('q')}},                       // X10's middle button
    });
}

// A report cut short waits for the rest, and is no key once the wait is over.
TEST(KeyDecoder, MouseReportsCutShort) {
    for (std::string_view part : {"\x1b[<"sv, "\x1b[<64;40"sv, "\x1b[<64;40;12"sv, "\x1b[M"sv, "\x1b[M`H"sv}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(part)));
        EXPECT_EQ(DecodeKey({}, part, Early, TTermEncoding::Cp437).Status, TDecodeStatus::NeedMore);
        const TDecoded late = DecodeKey({}, part, Quiet, TTermEncoding::Cp437);
        EXPECT_EQ(late.Status, TDecodeStatus::NoKey);
        EXPECT_EQ(late.Used, part.size());
    }
}

// NUL is Ctrl+Space, one key with code 0: the key after it stays a key.
TEST(KeyDecoder, NulIsCtrlSpace) {
    ExpectKeys({
        {"\0D"sv, {TKey::Plain(KeyCtrlSpace), TKey::Plain('D')}},
        {"\0\0"sv, {TKey::Plain(KeyCtrlSpace), TKey::Plain(KeyCtrlSpace)}},
        {"\x7f\x08\r\t"sv, {TKey::Plain(8), TKey::Plain(8), TKey::Plain(13), TKey::Plain(9)}},
    });
}

// Before the escape wait is over an unfinished key asks for more; after
// it, a lone ESC is Escape and anything longer is dropped.
TEST(KeyDecoder, UnfinishedKeysAndTheWait) {
    const struct {
        std::string_view Bytes;
        TDecodeStatus Early;
        TDecodeStatus Quiet;
        std::size_t QuietUsed;
    } cases[] = {
        {"\x1b"sv, TDecodeStatus::NeedMore, TDecodeStatus::Key, 1},
        {"\x1b["sv, TDecodeStatus::NeedMore, TDecodeStatus::NoKey, 2},
        {"\x1b[1;5"sv, TDecodeStatus::NeedMore, TDecodeStatus::NoKey, 5},
        {"\x1bO"sv, TDecodeStatus::NeedMore, TDecodeStatus::NoKey, 2},
        {"\x1b[["sv, TDecodeStatus::NeedMore, TDecodeStatus::NoKey, 3},
        {"\x1b\x1b"sv, TDecodeStatus::NeedMore, TDecodeStatus::Key, 2},
        {"\x1b\x1b["sv, TDecodeStatus::NeedMore, TDecodeStatus::NoKey, 3},
        {"\x1b[A"sv, TDecodeStatus::Key, TDecodeStatus::Key, 3},
        {"a"sv, TDecodeStatus::Key, TDecodeStatus::Key, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.Bytes)));
        EXPECT_EQ(DecodeKey({}, c.Bytes, Early, TTermEncoding::Cp437).Status, c.Early);
        const TDecoded quiet = DecodeKey({}, c.Bytes, Quiet, TTermEncoding::Cp437);
        EXPECT_EQ(quiet.Status, c.Quiet);
        EXPECT_EQ(quiet.Used, c.QuietUsed);
    }
    EXPECT_EQ(DecodeKey({}, "\x1b", Quiet, TTermEncoding::Cp437).Key, TKey::Plain(KeyEscape));
    EXPECT_EQ(DecodeKey({}, "\x1b\x1b", Quiet, TTermEncoding::Cp437).Key, TKey::Plain(KeyEscape, ModAlt));
}

// A UTF-8 character cut short waits like a sequence does.
TEST(KeyDecoder, Utf8CutShort) {
    EXPECT_EQ(DecodeKey({}, "\xc3", Early, TTermEncoding::Utf8).Status, TDecodeStatus::NeedMore);
    EXPECT_EQ(DecodeKey({}, "\xc3", Quiet, TTermEncoding::Utf8).Status, TDecodeStatus::NoKey);
    EXPECT_EQ(DecodeKey({}, "\xc3\xa9", Early, TTermEncoding::Utf8).Key, TKey::Plain(130));
    EXPECT_EQ(DecodeKey({}, "\xc3", Early, TTermEncoding::Cp437).Key, TKey::Plain(0xc3));
}

// An entry's own strings come first; the built-in forms still cover the
// rest, and a string that begins a longer one waits for it.
TEST(KeyDecoder, TerminalEntryStrings) {
    TKeyTable table;
    table.Sequences = {{"\x1b[P", TKey::Ext(KeyF1)}, {"\x1b[11^", TKey::Ext(KeyF12)}, {"\x1bOl", TKey::Plain('+')}};
    ExpectKeys({{"\x1b[P"sv, {TKey::Ext(KeyF1)}},
                {"\x1b[11^"sv, {TKey::Ext(KeyF12)}},
                {"\x1bOl"sv, {TKey::Plain('+')}},
                {"\x1b[A"sv, {TKey::Ext(KeyUp)}}},
               table);
    EXPECT_EQ(DecodeKey(table, "\x1b[11", Early, TTermEncoding::Cp437).Status, TDecodeStatus::NeedMore);
}

// Every key string of the installed entries that matter decodes to its key
// through the entry's table.
TEST(KeyDecoder, TerminfoTableOfXterm) {
    const TKeyTable table = TerminfoKeyTable("xterm");
    if (table.Sequences.empty()) GTEST_SKIP() << "no terminfo entry for xterm here";
    for (const TKeySequence& s : table.Sequences) {
        SCOPED_TRACE(::testing::PrintToString(s.Bytes));
        const TDecoded d = DecodeKey(table, s.Bytes, Early, TTermEncoding::Cp437);
        EXPECT_EQ(d.Status, TDecodeStatus::Key);
        EXPECT_EQ(d.Key, s.Key);
        EXPECT_EQ(d.Used, s.Bytes.size());
    }
    // The entries that name Ctrl+Home and Ctrl+End give them their own codes.
    for (const char* term : {"xterm-256color", "rxvt-unicode"}) {
        SCOPED_TRACE(term);
        const TKeyTable named = TerminfoKeyTable(term);
        if (named.Sequences.empty()) continue;
        const auto has = [&](const TKey& key) {
            return std::any_of(named.Sequences.begin(), named.Sequences.end(),
                               [&](const TKeySequence& s) { return s.Key == key; });
        };
        EXPECT_TRUE(has(TKey::Ext(KeyCtrlHome, ModCtrl)));
        EXPECT_TRUE(has(TKey::Ext(KeyCtrlEnd, ModCtrl)));
    }
    EXPECT_TRUE(TerminfoKeyTable("no-such-terminal-vesk").Sequences.empty());
    EXPECT_TRUE(TerminfoKeyTable("").Sequences.empty());
}

TEST(EscapeWait, FromEscDelayOrTheLineSpeed) {
    const struct {
        const char* EscDelay;
        unsigned Baud;
        std::int64_t Wait;
    } cases[] = {
        {nullptr, 0, 10},    {nullptr, 38400, 10}, {nullptr, 9600, 10}, {nullptr, 2400, 13},
        {nullptr, 1200, 25}, {nullptr, 300, 100},  {"", 300, 100},      {"50", 38400, 50},
        {"0", 300, 0},       {"abc", 1200, 25},    {"-5", 0, 10},       {"99999999", 0, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.EscDelay ? c.EscDelay : "(unset)") + " at " + std::to_string(c.Baud));
        EXPECT_EQ(EscapeWaitFor(c.EscDelay, c.Baud), c.Wait);
    }
}

}  // namespace
