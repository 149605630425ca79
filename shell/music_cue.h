// Music cues: how a session whose reader's own machine plays the music tells
// it what to play. A cue is a private OSC sequence in the terminal byte
// stream: "\e]7391;play;N\a" (track N, 1-based, from its beginning),
// "\e]7391;stop\a", "\e]7391;pause\a", "\e]7391;resume\a",
// "\e]7391;seek;MS\a" (by MS milliseconds, back when negative) and
// "\e]7391;volume;V\a" (0-100). The web room takes cues out of the stream
// before the bytes reach the reader's terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TCueKind : std::uint8_t { Stop, Play, Pause, Resume, Seek, Volume };

struct TMusicCue {
    TCueKind Kind = TCueKind::Stop;
    int Value = 0;  // Play: the track; Seek: milliseconds; Volume: percent
};

std::string MusicCueText(const TMusicCue& cue);

// Takes cues out of a byte stream that arrives in pieces of any size. Bytes
// that only look like the start of a cue are held until they are known, then
// passed on unchanged; so is a cue that is malformed or too long.
class TMusicCueFilter {
public:
    // Appends the stream's bytes, less the cues, to out, and the cues to cues.
    void Feed(std::string_view in, std::string& out, std::vector<TMusicCue>& cues);

private:
    std::string Held;  // a possible cue, from its ESC on
    void Finish(std::string& out, std::vector<TMusicCue>& cues);
};
