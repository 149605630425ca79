#include "app/music_cue.h"

#include <charconv>

namespace {

constexpr std::string_view Intro = "\x1b]7391;";
// Longest cue body between the intro and the BEL ("play;" and a number).
constexpr std::size_t MaxBody = 12;
constexpr char Bel = '\a';

bool ParseBody(std::string_view body, TMusicCue& cue) {
    if (body == "stop") {
        cue = {};
        return true;
    }
    constexpr std::string_view play = "play;";
    if (!body.starts_with(play)) return false;
    const std::string_view digits = body.substr(play.size());
    int track = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), track);
    if (ec != std::errc() || end != digits.data() + digits.size() || track < 1) return false;
    cue = {true, track};
    return true;
}

}  // namespace

std::string MusicCueText(const TMusicCue& cue) {
    std::string s(Intro);
    s += cue.Play ? "play;" + std::to_string(cue.Track) : std::string("stop");
    s += Bel;
    return s;
}

void TMusicCueFilter::Finish(std::string& out, std::vector<TMusicCue>& cues) {
    TMusicCue cue;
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
            out += Held;
            Held.clear();
        }
    }
}
