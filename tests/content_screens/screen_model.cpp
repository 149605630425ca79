#include "screen_model.h"

#include <algorithm>
#include <cstdio>

#include "render/ansi_interp.h"
#include "render/esc_parser.h"
#include "term/canvas.h"

namespace screens {
namespace {

// The issue's own screens keep to fewer escapes than the display takes.
bool AllowedColour(int v) { return v == 0 || v == 1 || v == 5 || (v >= 30 && v <= 37) || (v >= 40 && v <= 47); }

// The art display's parser hands each part of the file to this sink, which
// checks it against the rules for the screens and passes it on to
// the display's interpreter; the cells are those the interpreter leaves.
class Player : public TEscSinkBase {
public:
    explicit Player(Replay& r) : r_(r), ansi_(canvas_), display_(ansi_, true) {
        ansi_.Parser.Syntax.Pipes = TPipeRule::Art;
        canvas_.ClearAll();
    }

    void Fault(const std::string& what) {
        char where[64];
        std::snprintf(where, sizeof where, " (byte %zu, column %d, row %d)", offset_, canvas_.CurCol, canvas_.CurRow);
        r_.faults.push_back(what + where);
    }

    void Run(const std::string& bytes) {
        std::size_t end = bytes.find('\x1a');
        r_.visible_end = end == std::string::npos ? bytes.size() : end;
        for (offset_ = 0; offset_ < r_.visible_end;) {
            const std::size_t again = ansi_.Parser.Feed(static_cast<unsigned char>(bytes[offset_]), *this);
            offset_ = offset_ + 1 - again;
        }
        if (ansi_.Parser.Mode == TEscMode::Escape || ansi_.Parser.Mode == TEscMode::Sequence)
            Fault("escape sequence left unfinished");
        ansi_.Parser.Finish(*this);
        if (prev_ == '\r') Fault("CR without LF");
        for (int y = 1; y <= kRows; ++y)
            for (int x = 1; x <= kCols; ++x) {
                const TCharInfo c = canvas_.Cells.Rows[y - 1].Cells[x - 1];
                r_.cells[y - 1][x - 1] = Cell{c.Ch, c.Attr};
            }
        r_.col = canvas_.CurCol;
        r_.row = canvas_.CurRow;
        r_.attr = canvas_.CurAttr;
    }

    void Text(unsigned char c) {
        Byte(c);
        Put(c);
    }

    void Control(unsigned char c) {
        Byte(c);
        switch (c) {
        case '\r':
            if (just_wrapped_) Fault("line end after a row that filled 80 columns");
            break;
        case '\n':
            if (!after_cr_ && just_wrapped_) Fault("line end after a row that filled 80 columns");
            just_wrapped_ = false;
            if (past_end_ || canvas_.CurRow == kRows) Fault("line end on the last row scrolls the screen");
            break;
        default: Fault("control byte " + std::to_string(c)); break;
        }
        display_.Control(c);
    }

    void Escape(unsigned char c) {
        Byte(27);
        Fault("escape not followed by '['");
        display_.Escape(c);
    }

    void Csi(const TCsi& csi) {
        Byte(27);
        if (csi.Final == 'm' && !csi.Private())
            Sgr(csi);
        else if (csi.Final == 'C' && !csi.Private())
            Forward(csi);
        else
            Fault(std::string("escape sequence ending in '") + static_cast<char>(csi.Final) + "' is not allowed");
        display_.Csi(csi);
    }

    void PipeColour(std::uint8_t n) {
        ++r_.pipe_codes;
        display_.PipeColour(n);
    }

private:
    // A byte other than LF right after a CR.
    void Byte(unsigned char c) {
        if (prev_ == '\r' && c != '\n') Fault("CR without LF");
        after_cr_ = prev_ == '\r';
        prev_ = c;
    }

    void Put(unsigned char c) {
        if (past_end_) Fault("character after the last cell of row 25 scrolls the screen");
        const int col = canvas_.CurCol;
        const int row = canvas_.CurRow;
        if (!past_end_) r_.written[row - 1][col - 1] = true;
        display_.Text(c);
        just_wrapped_ = col == kCols && row < kRows;
        if (col == kCols && row == kRows) past_end_ = true;
    }

    static std::vector<int> Params(const TCsi& csi) {
        TCsiParams p(csi.Params);
        std::vector<int> out;
        do {
            out.push_back(p.Next());
        } while (!p.Empty());
        return out;
    }

    void Sgr(const TCsi& csi) {
        if (csi.Params.empty()) return;
        for (int v : Params(csi))
            if (!AllowedColour(v)) Fault("colour parameter " + std::to_string(v) + " is not allowed");
    }

    void Forward(const TCsi& csi) {
        const std::vector<int> p = Params(csi);
        if (p.size() != 1) Fault("cursor forward with more than one parameter");
        if (past_end_) Fault("cursor forward after the last cell of row 25");
        if (canvas_.CurCol + std::max(1, p[0]) > kCols) Fault("cursor forward past column 80");
        just_wrapped_ = false;
    }

    Replay& r_;
    TCanvas canvas_;
    TAnsiState ansi_;
    TAnsiSink display_;
    unsigned char prev_ = 0;
    bool after_cr_ = false;
    bool just_wrapped_ = false;
    bool past_end_ = false;
    std::size_t offset_ = 0;
};

}  // namespace

std::string Replay::RowText(int y) const {
    std::string s;
    for (int x = 1; x <= kCols; ++x) s += static_cast<char>(at(x, y).ch);
    return s;
}

Replay ReplayArt(const std::string& bytes) {
    Replay r;
    Player p(r);
    p.Run(bytes);
    return r;
}

std::vector<Field> FindMarkerRuns(const Replay& r, unsigned char marker) {
    std::vector<Field> fields;
    bool run = false;
    for (int y = 1; y <= kRows; ++y) {
        for (int x = 1; x <= kCols; ++x) {
            const Cell& c = r.at(x, y);
            if (c.ch != marker) {
                run = false;
            } else if (run) {
                ++fields.back().width;
            } else {
                fields.push_back(Field{x, y, c.attr, 1});
                run = true;
            }
        }
    }
    return fields;
}

}  // namespace screens
