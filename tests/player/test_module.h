// Small 4-channel MOD files built in memory, with synthesized samples, so
// that the player tests need no music files.
#pragma once

#include <vector>

namespace player_test {

using Bytes = std::vector<unsigned char>;

// One 64-row pattern (about 7.7 s per pass) of melody, bass, a drum and a
// channel of volume slides, over a looped wave and an unlooped noise burst.
Bytes MelodyModule();
// Four rows, then a pattern break: about 0.5 s per pass, for the end and
// loop cases.
Bytes ShortModule();
// Silent but for one noise burst struck at row 32, 3.84 s into each 7.68 s
// pass: where it is heard tells where the song is.
Bytes MarkerModule();

}  // namespace player_test
