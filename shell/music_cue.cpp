/*
 * Writes music cues as escape sequences and picks them out of a byte stream again. The CueWords
 * table serves both directions: MusicCueText looks a cue up by its kind, ParseBody by its word.
 * Feed collects a possible cue in Held, which lasts from one call to the next, and Finish turns a
 * completed one into a cue or passes its bytes on.
 */
#include "shell/music_cue.h"

#include <charconv>

namespace {

constexpr std::string_view Intro = "\x1b]7391;";
// Longest cue body between the intro and the BEL ("seek;-3600000").
constexpr std::size_t MaxBody = 16;
constexpr char Bel = '\a';

// A cue's word and the number it takes; Low and High are both allowed values, and mean nothing
// when HasValue is false.
struct TCueWord {
    std::string_view Word;
    TCueKind Kind;
    bool HasValue;
    int Low;
    int High;
};

constexpr TCueWord CueWords[] = {
    {"stop", TCueKind::Stop, false, 0, 0},
    {"pause", TCueKind::Pause, false, 0, 0},
    {"resume", TCueKind::Resume, false, 0, 0},
    {"play", TCueKind::Play, true, 1, 999},
    {"seek", TCueKind::Seek, true, -3600000, 3600000},
    {"volume", TCueKind::Volume, true, 0, 100},
};

// Leaves cue untouched when it returns false. A word without a value must stand alone, so "stop;"
// is refused just as "play" without a number is.
bool ParseBody(std::string_view body, TMusicCue& cue) {
    const std::size_t semicolon = body.find(';');
    const std::string_view word = body.substr(0, semicolon);
    for (const TCueWord& w : CueWords) {
        if (word != w.Word) continue;
        if (!w.HasValue) {
            if (semicolon != std::string_view::npos) return false;
            cue = {w.Kind, 0};
            return true;
        }
        if (semicolon == std::string_view::npos) return false;
        const std::string_view digits = body.substr(semicolon + 1);
        int value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The number must fill the rest of the body: "play;5x" stops short of the end, "play;" has
        // no digits and "play;1000" is above High.
        if (ec != std::errc() || end != digits.data() + digits.size() || value < w.Low || value > w.High) return false;
        cue = {w.Kind, value};
        return true;
    }
    return false;
}

}  // namespace

std::string MusicCueText(const TMusicCue& cue) {
    std::string s(Intro);
    for (const TCueWord& w : CueWords) {
        if (w.Kind != cue.Kind) continue;
        s += w.Word;
        // The value is written as given; one outside the word's range makes a sequence that
        // ParseBody refuses.
        if (w.HasValue) s += ";" + std::to_string(cue.Value);
    }
    s += Bel;
    return s;
}

void TMusicCueFilter::Finish(std::string& out, std::vector<TMusicCue>& cues) {
    TMusicCue cue;
    // Cuts off the 7 bytes of Intro and the closing BEL: the 14 bytes held for track 3 leave the 6
    // of "play;3".
    const std::string_view body = std::string_view(Held).substr(Intro.size(), Held.size() - Intro.size() - 1);
    if (ParseBody(body, cue))
        cues.push_back(cue);
    else
        out += Held;
    Held.clear();
}

void TMusicCueFilter::Feed(std::string_view in, std::string& out, std::vector<TMusicCue>& cues) {
    for (const char c : in) {
        if (Held.empty()) {
            if (c == Intro[0])
                Held += c;
            else
                out += c;
            continue;
        }
        Held += c;
        if (Held.size() <= Intro.size()) {
            if (c == Intro[Held.size() - 1]) continue;
            // Not a cue after all; an ESC that ended the false start may begin one.
            Held.pop_back();
            // The byte that broke the match is judged on its own: after ESC, "]", ESC the first
            // two go out and the second ESC is held.
            out += Held;
            Held.clear();
            if (c == Intro[0])
                Held += c;
            else
                out += c;
            continue;
        }
        if (c == Bel) {
            Finish(out, cues);
        } else if (Held.size() > Intro.size() + MaxBody) {
            // A 17th body byte that is not BEL ends the wait, so an unfinished sequence holds back
            // at most 23 bytes between calls.
            out += Held;
            Held.clear();
        }
    }
}
