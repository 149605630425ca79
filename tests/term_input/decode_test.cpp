// Byte sequences to key codes: every row of the decoder's tables, with all
// bytes of a key already waiting when GetKey is called.
#include <cstdio>
#include <string>
#include <thread>

#include "pty_stdin.h"

using namespace std::string_view_literals;

namespace {

struct TRow {
    std::string_view Bytes;
    std::vector<int> Keys;  // what successive GetKey calls return
};

std::string Printable(std::string_view bytes) {
    std::string s;
    for (const unsigned char c : bytes) {
        if (c == 27) {
            s += "ESC";
        } else if (c >= 32 && c < 127) {
            s += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            s += hex;
        }
    }
    return s;
}

class Decode : public PtyStdin {
protected:
    // Each row gets a fresh object and a "#" after its bytes: the keys the
    // row gives come first, then the "#" (so a row that gives no key at all
    // shows as the "#" alone), and then nothing.
    void ExpectRows(const std::vector<TRow>& rows, bool pauseBeforeMark = false) {
        for (const TRow& row : rows) {
            SCOPED_TRACE(Printable(row.Bytes));
            TKeySource in = Keys();
            Send(row.Bytes);
            std::thread mark;
            if (pauseBeforeMark) {
                // Sent while the decoder already waits, past the gap allowed
                // inside a sequence.
                mark = std::thread([this] {
                    usleep(40000);
                    Send("#");
                });
            } else {
                Send("#");
            }
            std::vector<int> expected = row.Keys;
            expected.push_back('#');
            EXPECT_EQ(Codes(in, expected.size()), expected);
            if (mark.joinable()) mark.join();
            std::vector<int> rest;
            while (in.KeyWaiting()) rest.push_back(in.GetKey());
            EXPECT_EQ(rest, std::vector<int>{});
        }
    }
};

TEST_F(Decode, SingleBytes) {
    ExpectRows({
        {"a"sv, {'a'}},
        {"Z"sv, {'Z'}},
        {"\r"sv, {13}},
        {"\t"sv, {9}},
        {"\x7f"sv, {8}},
        {"\x08"sv, {8}},
        {"\x03"sv, {3}},
        {"\x1a"sv, {26}},
        {"\0"sv, {0}},
        {"\x80"sv, {128}},
        {"\xff"sv, {255}},
        {"ab\x7f"sv, {'a', 'b', 8}},
    });
}

// Escape and a whole key is that key with Alt (the code readers see the
// key's own codes); never an Escape with it.
TEST_F(Decode, EscapeState) {
    ExpectRows({
        {"\x1b\0"sv, {0}},
        {"\x1b\x05"sv, {5}},
        {"\x1b\x09"sv, {9}},
        {"\x1b\n"sv, {13}},
        {"\x1bx"sv, {0, 45}},
        {"\x1bX"sv, {'X'}},
        {"\x1b "sv, {' '}},
        {"\x1b\x1b"sv, {27}},
        {"\x1b\x7f"sv, {8}},
        {"\x1b\xc8"sv, {200}},
        {"\x1b~"sv, {'~'}},
    });
}

TEST_F(Decode, AltTableCoversEveryKey) {
    const struct {
        std::string_view Keys;
        int First;
    } table[] = {
        {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}, {"123456789", 120}, {"0", 129}, {"-", 130}, {"=", 131},
    };
    std::vector<std::string> bytes;
    std::vector<int> codes;
    for (const auto& line : table)
        for (std::size_t i = 0; i < line.Keys.size(); ++i) {
            bytes.push_back(std::string("\x1b") + line.Keys[i]);
            codes.push_back(line.First + static_cast<int>(i));
        }
    ASSERT_EQ(bytes.size(), 38u);  // 26 letters, 10 digits, '-' and '='
    std::vector<TRow> rows;
    for (std::size_t i = 0; i < bytes.size(); ++i) rows.push_back({bytes[i], {0, codes[i]}});
    ExpectRows(rows);
}

// Unknown sequences give no key at all: no stray ESC, and no lone 0 that
// would take the next key as its scan code.
TEST_F(Decode, CsiState) {
    ExpectRows({
        {"\x1b[A"sv, {0, 72}},  {"\x1b[B"sv, {0, 80}},  {"\x1b[C"sv, {0, 77}},  {"\x1b[D"sv, {0, 75}},
        {"\x1b[H"sv, {0, 71}},  {"\x1b[F"sv, {0, 79}},  {"\x1b[K"sv, {0, 79}},  {"\x1b[V"sv, {0, 73}},
        {"\x1b[U"sv, {0, 81}},  {"\x1b[G"sv, {'5'}},    {"\x1b[E"sv, {'5'}},    {"\x1b[4~"sv, {0, 79}},
        {"\x1b[5~"sv, {0, 73}}, {"\x1b[6~"sv, {0, 81}}, {"\x1b[7~"sv, {0, 71}}, {"\x1b[8~"sv, {0, 79}},
        {"\x1b[4x"sv, {}},      {"\x1b[Z"sv, {}},       {"\x1b[a"sv, {0, 72}},  {"\x1b[b"sv, {0, 80}},
        {"\x1b[c"sv, {0, 77}},  {"\x1b[d"sv, {0, 75}},  {"\x1b[\x1b"sv, {}},
    });
}

TEST_F(Decode, CsiBracketState) {
    ExpectRows({
        {"\x1b[[A"sv, {0, 59}},
        {"\x1b[[B"sv, {0, 60}},
        {"\x1b[[C"sv, {0, 61}},
        {"\x1b[[D"sv, {0, 62}},
        {"\x1b[[E"sv, {0, 63}},
        {"\x1b[[F"sv, {}},
        {"\x1b[[a"sv, {}},
    });
}

TEST_F(Decode, NumberedKeys) {
    ExpectRows({
        {"\x1b[1~"sv, {0, 71}},  {"\x1b[2~"sv, {0, 82}},   {"\x1b[3~"sv, {0, 83}},   {"\x1b[11~"sv, {0, 59}},
        {"\x1b[12~"sv, {0, 60}}, {"\x1b[13~"sv, {0, 61}},  {"\x1b[14~"sv, {0, 62}},  {"\x1b[15~"sv, {0, 63}},
        {"\x1b[17~"sv, {0, 64}}, {"\x1b[18~"sv, {0, 65}},  {"\x1b[19~"sv, {0, 66}},  {"\x1b[20~"sv, {0, 67}},
        {"\x1b[21~"sv, {0, 68}}, {"\x1b[23~"sv, {0, 133}}, {"\x1b[24~"sv, {0, 134}}, {"\x1b[25~"sv, {0, 86}},
        {"\x1b[26~"sv, {0, 87}}, {"\x1b[28~"sv, {0, 88}},  {"\x1b[29~"sv, {0, 89}},  {"\x1b[31~"sv, {0, 90}},
        {"\x1b[32~"sv, {0, 91}}, {"\x1b[33~"sv, {0, 92}},  {"\x1b[34~"sv, {0, 93}},  {"\x1b[16~"sv, {}},
        {"\x1b[22~"sv, {}},      {"\x1b[27~"sv, {}},       {"\x1b[35~"sv, {}},       {"\x1b[15x"sv, {}},
        {"\x1b[3x"sv, {}},       {"\x1b[99999999~"sv, {}},
    });
}

// Shift, Alt and Ctrl give the key's own codes; Ctrl+Home and Ctrl+End
// have PC codes of their own.
TEST_F(Decode, ModifiedKeys) {
    ExpectRows({
        {"\x1b[1;5A"sv, {0, 72}},
        {"\x1b[1;2B"sv, {0, 80}},
        {"\x1b[1;3C"sv, {0, 77}},
        {"\x1b[1;8D"sv, {0, 75}},
        {"\x1b[1;5H"sv, {0, 119}},
        {"\x1b[1;5F"sv, {0, 117}},
        {"\x1b[8^"sv, {0, 117}},
        {"\x1b[7^"sv, {0, 119}},
        {"\x1b[1;2F"sv, {0, 79}},
        {"\x1b[1;2P"sv, {0, 59}},
        {"\x1b[1;2Q"sv, {0, 60}},
        {"\x1b[1;2S"sv, {0, 62}},
        {"\x1b[15;2~"sv, {0, 63}},
        {"\x1b[2;5~"sv, {0, 82}},
        {"\x1b[3;2~"sv, {0, 83}},
        {"\x1b[5;5~"sv, {0, 73}},
        {"\x1b[6;3~"sv, {0, 81}},
        {"\x1b[24;6~"sv, {0, 134}},
        {"\x1b[2$"sv, {0, 82}},
        {"\x1b[5^"sv, {0, 73}},
        {"\x1b[7@"sv, {0, 119}},
        {"\x1bO5A"sv, {0, 72}},
        {"\x1bO1;2P"sv, {0, 59}},
        // A cursor position report ends in R like Shift+F3 would: no key.
        {"\x1b[1;2R"sv, {}},
        {"\x1b[24;80R"sv, {}},
    });
}

TEST_F(Decode, Ss3State) {
    ExpectRows({
        {"\x1bOA"sv, {0, 72}},
        {"\x1bOB"sv, {0, 80}},
        {"\x1bOC"sv, {0, 77}},
        {"\x1bOD"sv, {0, 75}},
        {"\x1bOF"sv, {0, 79}},
        {"\x1bOH"sv, {0, 71}},
        {"\x1bOP"sv, {0, 59}},
        {"\x1bOQ"sv, {0, 60}},
        {"\x1bOR"sv, {0, 61}},
        {"\x1bOS"sv, {0, 62}},
        {"\x1bOx"sv, {'8'}},  // the application keypad
        {"\x1bOZ"sv, {}},
        {"\x1bO~"sv, {}},
    });
}

// The bytes run out (nothing more within 10 ms): the unfinished sequence is
// dropped, and the next key is a key of its own.
TEST_F(Decode, SequenceCutShort) {
    ExpectRows(
        {
            {"\x1b"sv, {27}},
            {"\x1b[4~\x1b"sv, {0, 79, 27}},
            {"\x1b["sv, {}},
            {"\x1b[["sv, {}},
            {"\x1b[1"sv, {}},
            {"\x1b[15"sv, {}},
            {"\x1b[2"sv, {}},
            {"\x1b[3"sv, {}},
            {"\x1bO"sv, {}},
            {"\x1b[4"sv, {}},
            {"\x1b[1;5"sv, {}},
        },
        true);
}

// A decoded sequence takes exactly its own bytes; what follows is next.
TEST_F(Decode, KeysInOneBurst) {
    ExpectRows({
        {"\x1b[Aq"sv, {0, 72, 'q'}},
        {"\x1b[A\x1b[B"sv, {0, 72, 0, 80}},
        {"x\x1bOP\r"sv, {'x', 0, 59, 13}},
        {"\x1b\x1b[C"sv, {0, 77}},
        {"\x1b[1;5Ab"sv, {0, 72, 'b'}},
        {"\x1b[7~\x1b[8~"sv, {0, 71, 0, 79}},
    });
}

}  // namespace
