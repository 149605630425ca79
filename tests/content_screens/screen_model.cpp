#include "screen_model.h"

#include <algorithm>
#include <cstdio>

namespace screens {
namespace {

// ANSI colour order to the PC order of the attribute byte.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class Player {
public:
    explicit Player(Replay& r) : r_(r) {}

    void Fault(const std::string& what) {
        char where[64];
        std::snprintf(where, sizeof where, " (byte %zu, column %d, row %d)", offset_, r_.col, r_.row);
        r_.faults.push_back(what + where);
    }

    void Run(const std::string& bytes) {
        std::size_t end = bytes.find('\x1a');
        r_.visible_end = end == std::string::npos ? bytes.size() : end;
        for (offset_ = 0; offset_ < r_.visible_end; ++offset_) {
            auto c = static_cast<unsigned char>(bytes[offset_]);
            if (state_ == kText && c == '|' && offset_ + 2 < r_.visible_end && PipeCode(bytes, offset_)) {
                offset_ += 2;
                continue;
            }
            Feed(c);
            prev_ = c;
        }
        if (state_ != kText) Fault("escape sequence left unfinished");
        if (prev_ == '\r') Fault("CR without LF");
    }

private:
    enum State { kText, kEscape, kSequence };

    bool PipeCode(const std::string& b, std::size_t i) {
        char d1 = b[i + 1], d2 = b[i + 2];
        if (d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9') return false;
        int n = (d1 - '0') * 10 + (d2 - '0');
        if (n > 23) return false;
        ++r_.pipe_codes;
        int bg = (r_.attr >> 4) & 7;
        if (n < 8)
            r_.attr = static_cast<std::uint8_t>(n | bg << 4);
        else if (n < 16)
            r_.attr = static_cast<std::uint8_t>((r_.attr & 0xF0) | n);
        else
            r_.attr = static_cast<std::uint8_t>((r_.attr & 0x0F) | (n - 16) << 4);
        return true;
    }

    void Feed(unsigned char c) {
        switch (state_) {
        case kEscape:
            if (c == '[') {
                state_ = kSequence;
                params_.clear();
            } else {
                Fault("escape not followed by '['");
                state_ = kText;
            }
            return;
        case kSequence:
            if ((c >= '0' && c <= '9') || c == ';') {
                params_ += static_cast<char>(c);
                return;
            }
            state_ = kText;
            if (c == 'm')
                Sgr();
            else if (c == 'C')
                Forward();
            else
                Fault(std::string("escape sequence ending in '") + static_cast<char>(c) + "' is not allowed");
            return;
        case kText: break;
        }
        if (prev_ == '\r' && c != '\n') Fault("CR without LF");
        switch (c) {
        case 27: state_ = kEscape; return;
        case '\r':
            if (just_wrapped_) Fault("line end after a row that filled 80 columns");
            r_.col = 1;
            return;
        case '\n':
            if (prev_ != '\r' && just_wrapped_) Fault("line end after a row that filled 80 columns");
            r_.col = 1;
            just_wrapped_ = false;
            if (past_end_ || r_.row == kRows) {
                Fault("line end on the last row scrolls the screen");
                return;
            }
            ++r_.row;
            return;
        default: break;
        }
        if (c < 32) {
            Fault("control byte " + std::to_string(c));
            return;
        }
        Put(c);
    }

    void Put(unsigned char c) {
        if (past_end_) {
            Fault("character after the last cell of row 25 scrolls the screen");
            return;
        }
        r_.cells[r_.row - 1][r_.col - 1] = Cell{c, r_.attr};
        r_.written[r_.row - 1][r_.col - 1] = true;
        just_wrapped_ = false;
        if (r_.col < kCols) {
            ++r_.col;
        } else if (r_.row < kRows) {
            r_.col = 1;
            ++r_.row;
            just_wrapped_ = true;
        } else {
            r_.col = 1;
            past_end_ = true;
        }
    }

    std::vector<int> Params() const {
        std::vector<int> out;
        std::size_t i = 0;
        while (i <= params_.size()) {
            std::size_t j = params_.find(';', i);
            if (j == std::string::npos) j = params_.size();
            std::string p = params_.substr(i, j - i);
            out.push_back(p.empty() ? 0 : std::stoi(p));
            i = j + 1;
        }
        return out;
    }

    void Sgr() {
        if (params_.empty()) {
            r_.attr = 7;
            return;
        }
        for (int v : Params()) {
            if (v == 0)
                r_.attr = 7;
            else if (v == 1)
                r_.attr |= 8;
            else if (v == 5)
                r_.attr |= 0x80;
            else if (v >= 30 && v <= 37)
                r_.attr = static_cast<std::uint8_t>((r_.attr & ~7) | kAnsiToPc[v - 30]);
            else if (v >= 40 && v <= 47)
                r_.attr = static_cast<std::uint8_t>((r_.attr & 0x0F) | kAnsiToPc[v - 40] << 4);
            else
                Fault("colour parameter " + std::to_string(v) + " is not allowed");
        }
    }

    void Forward() {
        std::vector<int> p = Params();
        if (p.size() != 1) Fault("cursor forward with more than one parameter");
        int n = std::max(1, p[0]);
        if (past_end_) Fault("cursor forward after the last cell of row 25");
        if (r_.col + n > kCols) Fault("cursor forward past column 80");
        r_.col = std::min(kCols, r_.col + n);
        just_wrapped_ = false;
    }

    Replay& r_;
    State state_ = kText;
    std::string params_;
    unsigned char prev_ = 0;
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
