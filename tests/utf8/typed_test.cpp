// Typed characters: in UTF-8 mode a UTF-8 sequence from the keyboard becomes
// the one code page 437 byte with its glyph, or nothing when code page 437
// has none, without disturbing the keys around it; in code page 437 mode the
// bytes pass as they are. Read through a pty standing in for standard input.
#include <cstdio>
#include <memory>
#include <string>

#include "term/console.h"
#include "term/keys.h"
#include "tests/term_input/pty_stdin.h"
#include "widgets/prompts.h"

using namespace std::string_view_literals;

namespace {

struct TTypedRow {
    const char* Name;
    std::string_view Bytes;
    std::vector<int> Keys;  // what successive GetKey calls return
};

class Typed : public PtyStdin {
protected:
    // Each row gets a fresh object; after the expected keys nothing is left.
    void ExpectRows(TTermEncoding encoding, const std::vector<TTypedRow>& rows) {
        for (const TTypedRow& row : rows) {
            SCOPED_TRACE(row.Name);
            TKeySource in = Keys();
            in.Encoding = encoding;
            Send(row.Bytes);
            AwaitUnread(static_cast<int>(row.Bytes.size()));
            EXPECT_EQ(Codes(in, row.Keys.size()), row.Keys);
            std::vector<int> rest;
            while (in.KeyWaiting()) rest.push_back(in.GetKey());
            EXPECT_EQ(rest, std::vector<int>{});
        }
    }
};

TEST_F(Typed, Utf8SequencesBecomeTheirCodePage437Bytes) {
    // clang-format off
    ExpectRows(TTermEncoding::Utf8, {
        {"e acute", "\xc3\xa9"sv, {130}},
        {"inside a word", "caf\xc3\xa9!"sv, {'c', 'a', 'f', 130, '!'}},
        {"C cedilla, the first high byte", "\xc3\x87"sv, {128}},
        {"no-break space, the last", "\xc2\xa0"sv, {255}},
        {"three-byte full block", "\xe2\x96\x88"sv, {219}},
        {"Greek alpha and pi", "\xce\xb1\xcf\x80"sv, {224, 227}},
        {"sterling then ASCII", "\xc2\xa3" "5"sv, {156, '5'}},
    });
    // clang-format on
}

TEST_F(Typed, SequencesWithoutAGlyphOrMalformedAreDropped) {
    // clang-format off
    ExpectRows(TTermEncoding::Utf8, {
        {"euro sign: not in code page 437", "\xe2\x82\xac" "a"sv, {'a'}},
        {"four-byte emoji", "\xf0\x9f\x98\x80" "b"sv, {'b'}},
        {"C1 control U+009B", "\xc2\x9b" "c"sv, {'c'}},
        {"stray continuation byte", "\xa9" "d"sv, {'d'}},
        {"overlong two-byte form of e acute", "\xc1\xa9" "e"sv, {'e'}},
        {"overlong three-byte form of e acute", "\xe0\x83\xa9" "f"sv, {'f'}},
        {"bytes UTF-8 never uses", "\xff\xfe" "g"sv, {'g'}},
    });
    // clang-format on
}

// A display polls KeyWaiting before it reads, so a sequence that gives no key
// must not count as a key waiting: GetKey would then block the display.
TEST_F(Typed, ASequenceWithoutAKeyIsNoKeyWaiting) {
    TKeySource in = Keys();
    in.Encoding = TTermEncoding::Utf8;
    Send("\xe2\x82\xac"sv);
    AwaitUnread(3);
    EXPECT_FALSE(in.KeyWaiting());
    Send("\xc3\xa9"sv);
    AwaitUnread(2);
    EXPECT_TRUE(in.KeyWaiting());
    EXPECT_EQ(in.GetKey(), 130);
    EXPECT_FALSE(in.KeyWaiting());
}

TEST_F(Typed, ABrokenSequenceLeavesTheNextKeyIntact) {
    // clang-format off
    ExpectRows(TTermEncoding::Utf8, {
        {"lead then an arrow key", "\xc3\x1b[A"sv, {0, 72}},
        {"lead then a complete character", "\xc3\xc3\xa9"sv, {130}},
        {"three-byte lead cut short by a letter", "\xe2\x96" "h"sv, {'h'}},
        {"escape decoding unchanged", "\x1b[A\x1bx\x7f"sv, {0, 72, 0, 45, 8}},
    });
    // clang-format on
}

TEST_F(Typed, Cp437ModePassesBytesUnchanged) {
    // clang-format off
    ExpectRows(TTermEncoding::Cp437, {
        {"UTF-8 e acute arrives as two bytes", "\xc3\xa9"sv, {195, 169}},
        {"code page 437 e acute", "\x82"sv, {130}},
        {"last byte", "\xff"sv, {255}},
    });
    // clang-format on
}

TEST_F(Typed, ASequenceSplitAcrossReadsIsJoined) {
    TKeySource in = Keys();
    in.Encoding = TTermEncoding::Utf8;
    Send("\xc3");
    AwaitUnread(1);
    EXPECT_FALSE(in.KeyWaiting());  // the lead byte is read; no whole key yet
    EXPECT_EQ(Unread(), 0);
    Send("\xa9");
    AwaitUnread(1);
    EXPECT_EQ(in.GetKey(), 130);
}

TEST_F(Typed, ATerminalsKeySourceTakesItsEncoding) {
    for (const TTermEncoding encoding : {TTermEncoding::Utf8, TTermEncoding::Cp437}) {
        TTerminal term;
        term.Encoding = encoding;
        TKeySource keys = Keys();
        keys.Encoding = encoding == TTermEncoding::Utf8 ? TTermEncoding::Cp437 : TTermEncoding::Utf8;
        term.SetKeyboard(keys);
        EXPECT_EQ(term.Keyboard->Encoding, encoding);
    }
}

// The line editor reads its terminal's key source, in the terminal's encoding.
class TypedLine : public PtyStdin {
protected:
    TTerminal Term;

    void SetUp() override {
        PtyStdin::SetUp();
        Term.Encoding = TTermEncoding::Utf8;
        Term.SetScreen(std::make_unique<TOutput>(false));
        Term.SetKeyboard(Keys());
    }
    void TearDown() override {
        Term.Close();
        PtyStdin::TearDown();
    }
};

TEST_F(TypedLine, AccentedLettersReachTheLineAsCodePage437) {
    Term.LineKeys.EndKeys = TText::Of(KeyEnter);
    Term.LineKeys.EndKeysExt.Clear();
    Send("caf\xc3\xa9 \xe2\x82\xac\xc3\xa8\r");
    const TText line = LineInput(Term, 5, 3, 20, 20, 7, 7, ' ', TText());
    EXPECT_EQ(line, TText("caf\x82 \x8a")) << "the euro sign has no byte and is dropped";
    EXPECT_EQ(ConCharAt(Term, 8, 3), 130);
    EXPECT_EQ(ConCharAt(Term, 10, 3), 138);
    EXPECT_TRUE(Term.LineKeys.InputChanged);
}

}  // namespace
