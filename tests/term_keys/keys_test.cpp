// Whole keys read from standard input: the named codes against what the
// decoder makes of each terminal's sequences, and the two codes of an
// extended key joined into one value.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "term/key_source.h"
#include "tests/support/key_script.h"
#include "tests/term_input/pty_stdin.h"

using namespace std::string_view_literals;

namespace {

// One table row: the bytes go out as a single chunk, and the number of keys listed also sets how
// many times ReadKey is called.
struct TKeyRow {
    std::string_view Bytes;
    std::vector<TKey> Keys;
};

class ReadKeys : public PtyStdin {
protected:
    // Each row gets a key source of its own, so nothing that one source has buffered carries into
    // the next row. The slave end is shared, so a row has to use up all its bytes.
    void ExpectRows(const std::vector<TKeyRow>& rows) {
        for (const TKeyRow& row : rows) {
            SCOPED_TRACE(::testing::PrintToString(std::string(row.Bytes)));
            TKeySource in = Keys();
            Send(row.Bytes);
            // Waits for the whole chunk so that one read can take it: a lone escape byte and the
            // start of a longer sequence differ only in what follows.
            AwaitUnread(static_cast<int>(row.Bytes.size()));
            std::vector<TKey> keys;
            for (std::size_t i = 0; i < row.Keys.size(); ++i) keys.push_back(in.ReadKey());
            EXPECT_EQ(keys, row.Keys);
            // The loop reads no more keys than the row lists, so this is the check that catches a
            // surplus one.
            EXPECT_FALSE(in.KeyWaiting());
        }
    }
};

// Both 0x7F and 0x08 come out as KeyBackspace. The last row sends six control bytes in one chunk
// and expects six separate keys.
TEST_F(ReadKeys, OrdinaryKeysAreOneCode) {
    ExpectRows({
        {"a"sv, {TKey::Plain('a')}},
        {"\r"sv, {TKey::Plain(KeyEnter)}},
        {"\t"sv, {TKey::Plain(KeyTab)}},
        {"\x7f"sv, {TKey::Plain(KeyBackspace)}},
        {"\x08"sv, {TKey::Plain(KeyBackspace)}},
        {"\x1b"sv, {TKey::Plain(KeyEscape)}},
        {"\x01\x06\x07\x12\x13\x19"sv,
         {TKey::Plain(KeyCtrlA), TKey::Plain(KeyCtrlF), TKey::Plain(KeyCtrlG), TKey::Plain(KeyCtrlR),
          TKey::Plain(KeyCtrlS), TKey::Plain(KeyCtrlY)}},
    });
}

// The function keys come in several forms: F1 and F3 as ESC [ [ and a letter, F2 and F4 as ESC O
// and a letter, the others by number.
TEST_F(ReadKeys, ExtendedKeysAreOneValueWithTheirScanCode) {
    ExpectRows({
        {"\x1b[A"sv, {TKey::Ext(KeyUp)}},        {"\x1b[B"sv, {TKey::Ext(KeyDown)}},
        {"\x1b[C"sv, {TKey::Ext(KeyRight)}},     {"\x1b[D"sv, {TKey::Ext(KeyLeft)}},
        {"\x1b[1~"sv, {TKey::Ext(KeyHome)}},     {"\x1b[4~"sv, {TKey::Ext(KeyEnd)}},
        {"\x1b[5~"sv, {TKey::Ext(KeyPgUp)}},     {"\x1b[6~"sv, {TKey::Ext(KeyPgDn)}},
        {"\x1b[2~"sv, {TKey::Ext(KeyIns)}},      {"\x1b[3~"sv, {TKey::Ext(KeyDel)}},
        {"\x1b[[A"sv, {TKey::Ext(KeyF1)}},       {"\x1bOQ"sv, {TKey::Ext(KeyF2)}},
        {"\x1b[[C"sv, {TKey::Ext(KeyF3)}},       {"\x1bOS"sv, {TKey::Ext(KeyF4)}},
        {"\x1b[15~"sv, {TKey::Ext(KeyF5)}},      {"\x1b[17~"sv, {TKey::Ext(KeyF6)}},
        {"\x1b[18~"sv, {TKey::Ext(KeyF7)}},      {"\x1b[19~"sv, {TKey::Ext(KeyF8)}},
        {"\x1b[20~"sv, {TKey::Ext(KeyF9)}},      {"\x1b[21~"sv, {TKey::Ext(KeyF10)}},
        {"\x1b[23~"sv, {TKey::Ext(KeyF11)}},     {"\x1b[24~"sv, {TKey::Ext(KeyF12)}},
        {"\x1b[25~"sv, {TKey::Ext(KeyShiftF3)}}, {"\x1b[26~"sv, {TKey::Ext(KeyShiftF4)}},
        {"\x1b[28~"sv, {TKey::Ext(KeyShiftF5)}}, {"\x1b[29~"sv, {TKey::Ext(KeyShiftF6)}},
        {"\x1b[31~"sv, {TKey::Ext(KeyShiftF7)}}, {"\x1b[32~"sv, {TKey::Ext(KeyShiftF8)}},
        {"\x1b[33~"sv, {TKey::Ext(KeyShiftF9)}}, {"\x1b[34~"sv, {TKey::Ext(KeyShiftF10)}},
        {"\x1bx"sv, {TKey::Ext(45, ModAlt)}},  // Alt+X
    });
}

// A pair never splits across two values, whatever follows it in the chunk.
TEST_F(ReadKeys, KeysInOneChunkStayWhole) {
    // Alt with a capital X stays a character with ModAlt, whereas Alt with a small x is the
    // extended key with scan code 45.
    ExpectRows({
        {"\x1b[Ax\x1b[B\r"sv, {TKey::Ext(KeyUp), TKey::Plain('x'), TKey::Ext(KeyDown), TKey::Plain(KeyEnter)}},
        {"\x1bX"sv, {TKey::Plain('X', ModAlt)}},
    });
}

// A sequence that stands for no key gives nothing, so the key after it
// arrives whole.
TEST_F(ReadKeys, UnknownSequenceLeavesTheNextKeyWhole) {
    // Number 16 lies between 15 for F5 and 17 for F6 and gives no key, so the first ReadKey
    // already returns the 'a'.
    ExpectRows({{"\x1b[16~a"sv, {TKey::Plain('a')}}, {"\x1b[Z\x1b[A"sv, {TKey::Ext(72)}}});
}

}  // namespace
