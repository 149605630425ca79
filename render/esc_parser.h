// The one parser of escape sequences and pipe codes. It only splits bytes
// into what they are (printed text, control bytes, two-byte escapes, CSI
// sequences with their parameters and final byte, pipe colour codes, MCI
// codes) and hands each to a sink; what they do is the sink's business.
//
// A sink is any class with the members below; TEscSinkBase gives the ones a
// sink may leave out:
//   void Text(unsigned char b);        a byte from 32 up
//   void Control(unsigned char b);     a byte below 32 (ESC too where escapes are off)
//   void Escape(unsigned char b);      ESC and a byte other than "[": dropped
//   void Csi(const TCsi& csi);         ESC "[", parameters and a final byte
//   void PipeColour(std::uint8_t n);   a pipe colour code, by its number
//   void Mci(unsigned char x, unsigned char y);  a two-letter MCI code
//   void PipeRefused(std::string_view code);     a "|" whose code is none
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Which pipe codes a text holds. Art: "|" and two digits 00-23 (art files
// and screens). Output: "00" and 1-23 as TextToInt reads them, unless the
// first character is "&" or "$". Writer: "00" and any code TextToInt reads
// as not 0 (modulo 256), then MCI codes where they are allowed.
enum class TPipeRule : std::uint8_t { None, Art, Output, Writer };

struct TEscSyntax {
    bool Escapes = true;
    TPipeRule Pipes = TPipeRule::None;
    bool Mci = false;
    unsigned char PipeMark = '|';
};

// What a CSI final byte asks for; the table is the parser's.
enum class TCsiCommand : std::uint8_t {
    Unknown,
    CursorUp,       // A
    CursorDown,     // B
    CursorForward,  // C
    CursorBack,     // D
    NextLine,       // E
    PreviousLine,   // F
    Column,         // G
    Position,       // H, f
    EraseScreen,    // J
    EraseLine,      // K
    Mode,           // h, l
    Rendition,      // m
    Report,         // n
    Save,           // s
    Restore,        // u
};

TCsiCommand CsiCommandOf(unsigned char final);

// Largest parameter value; longer digit runs saturate here.
inline constexpr std::int32_t CsiParamMax = 2147483647;
// Longest parameter text one sequence keeps. Art uses a few dozen
// characters; the bound stops hostile art from growing it without end.
// Characters past it are dropped.
inline constexpr std::size_t CsiParamsLimit = 16384;

// The parameters of a sequence read one by one: a run of digits and the one
// separator after it ("?" separates like ";"). An empty text gives 0.
class TCsiParams {
public:
    explicit TCsiParams(std::string_view text) : Rest(text) {}
    bool Empty() const { return Rest.empty(); }
    std::int32_t Next();
    // Next, with 0 (or absent) counting as 1.
    std::int32_t Count();
    std::string_view Rest;
};

class TCsi {
public:
    std::string_view Params;  // "0"-"9", ";" and "?" as they came
    unsigned char Final = 0;
    TCsiCommand Command = TCsiCommand::Unknown;

    bool Private() const { return Params.find('?') != std::string_view::npos; }
    // An intermediate or final byte of ECMA-48 (64-126), not a byte that
    // broke the sequence off.
    bool ProperFinal() const { return Final >= 0x40 && Final <= 0x7E; }
};

// The sink members a sink may leave out (Csi where escapes are off).
class TEscSinkBase {
public:
    void Escape(unsigned char) {}
    void Csi(const TCsi&) {}
    void PipeColour(std::uint8_t) {}
    void Mci(unsigned char, unsigned char) {}
    void PipeRefused(std::string_view) {}
};

enum class TEscMode : std::uint8_t { Text, Escape, Sequence, Pipe };

// What the characters after a "|" make under a rule.
enum class TPipeKind : std::uint8_t { Wait, Colour, Mci, Refused };
struct TPipeVerdict {
    TPipeKind Kind = TPipeKind::Wait;
    std::uint8_t Number = 0;
};
// The first character is one that starts an MCI code and a second follows.
bool IsMciCode(std::string_view code);
// complete: no more characters can follow (the end of the text).
TPipeVerdict JudgePipe(const TEscSyntax& syntax, std::string_view code, bool complete);

class TEscParser {
public:
    TEscSyntax Syntax;
    TEscMode Mode = TEscMode::Text;
    std::string Params;
    // The characters after a "|" while its code is open.
    char Code[2] = {};
    std::uint8_t CodeLength = 0;

    TEscParser() = default;
    explicit TEscParser(TEscSyntax syntax) : Syntax(syntax) {}

    void Reset() {
        Mode = TEscMode::Text;
        Params.clear();
        CodeLength = 0;
    }
    bool PipeOpen() const { return Mode == TEscMode::Pipe; }

    // One byte. The result is the number of the latest bytes (this one
    // included) that the caller feeds again: the characters after a "|"
    // that make no code, which are text of their own.
    template <class TSink>
    std::size_t Feed(unsigned char b, TSink& sink);
    // The end of the text: an open pipe code is judged on what it has. Under
    // the art rule the "|" is shown and the rest dropped, as the art display
    // does at the end of a file.
    template <class TSink>
    void Finish(TSink& sink);

private:
    template <class TSink>
    void Judged(TPipeVerdict v, TSink& sink);
};

// Every byte of a text, the fed-again ones included, then Finish.
template <class TSink>
void EscFeed(TEscParser& parser, std::string_view bytes, TSink& sink) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t again = parser.Feed(static_cast<unsigned char>(bytes[i]), sink);
        i = i + 1 - again;
    }
    parser.Finish(sink);
}

// As EscFeed, for art: a byte 26 outside an open pipe code ends it (SAUCE
// may follow). The result is the number of bytes taken.
template <class TSink>
std::size_t EscFeedArt(TEscParser& parser, std::string_view bytes, TSink& sink) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 26 && !parser.PipeOpen()) return i;
        i = i + 1 - parser.Feed(b, sink);
    }
    parser.Finish(sink);
    return i;
}

template <class TSink>
std::size_t TEscParser::Feed(unsigned char b, TSink& sink) {
    switch (Mode) {
    case TEscMode::Text:
        if (b == 27 && Syntax.Escapes) {
            Mode = TEscMode::Escape;
        } else if (b == Syntax.PipeMark && Syntax.Pipes != TPipeRule::None) {
            Mode = TEscMode::Pipe;
            CodeLength = 0;
        } else if (b < 32) {
            sink.Control(b);
        } else {
            sink.Text(b);
        }
        return 0;
    case TEscMode::Escape:
        if (b == '[') {
            Mode = TEscMode::Sequence;
            Params.clear();
        } else {
            Mode = TEscMode::Text;
            sink.Escape(b);
        }
        return 0;
    case TEscMode::Sequence:
        if ((b >= '0' && b <= '9') || b == ';' || b == '?') {
            if (Params.size() < CsiParamsLimit) Params.push_back(static_cast<char>(b));
            return 0;
        }
        Mode = TEscMode::Text;
        sink.Csi(TCsi{Params, b, CsiCommandOf(b)});
        Params.clear();
        return 0;
    case TEscMode::Pipe: {
        Code[CodeLength++] = static_cast<char>(b);
        const TPipeVerdict v = JudgePipe(Syntax, std::string_view(Code, CodeLength), false);
        if (v.Kind == TPipeKind::Wait) return 0;
        const std::size_t length = CodeLength;
        Judged(v, sink);
        return v.Kind == TPipeKind::Refused ? length : 0;
    }
    }
    return 0;
}

template <class TSink>
void TEscParser::Judged(TPipeVerdict v, TSink& sink) {
    Mode = TEscMode::Text;
    const std::string_view code(Code, CodeLength);
    CodeLength = 0;
    switch (v.Kind) {
    case TPipeKind::Colour: sink.PipeColour(v.Number); return;
    case TPipeKind::Mci: sink.Mci(static_cast<unsigned char>(code[0]), static_cast<unsigned char>(code[1])); return;
    default:
        sink.PipeRefused(code);
        sink.Text(Syntax.PipeMark);
        return;
    }
}

template <class TSink>
void TEscParser::Finish(TSink& sink) {
    if (Mode != TEscMode::Pipe) {
        Reset();
        return;
    }
    const char kept[2] = {Code[0], Code[1]};
    const std::size_t length = CodeLength;
    const TPipeVerdict v = JudgePipe(Syntax, std::string_view(kept, length), true);
    Judged(v, sink);
    if (v.Kind != TPipeKind::Refused || Syntax.Pipes == TPipeRule::Art) return;
    EscFeed(*this, std::string_view(kept, length), sink);
}
