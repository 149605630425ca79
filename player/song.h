// One loaded module and its renderer (libopenmpt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct openmpt_module;

namespace player {

// The largest module read from a file: far beyond any real module (the
// biggest ones are tens of MB), so that a huge or sparse file is refused
// unread instead of being read into memory.
constexpr std::int64_t kMaxModuleBytes = std::int64_t{64} << 20;

// Reads `length` bytes of the file at `path` from `offset` on (length 0: up
// to the end). Fails at once, without reading, on anything that is not a
// readable, non-empty range of a regular file of at most kMaxModuleBytes.
bool ReadFileRange(const std::string& path, std::int64_t offset, std::int64_t length, std::vector<unsigned char>& out);

class Song {
public:
    openmpt_module* module = nullptr;
    bool loops = false;  // loaded with the loop flag

    Song() = default;
    Song(const Song&) = delete;
    Song& operator=(const Song&) = delete;
    ~Song();

    // Decodes the module in `data`; replaces the current one only on success.
    // libopenmpt keeps its own copy, so `data` may go away afterwards.
    bool Load(const void* data, std::size_t size, std::int32_t flags);
    void Release();
    void Rewind();
    // The song time of the next frame to render.
    double PositionSeconds() const;
    void SeekSeconds(double seconds);
    // Starts again at the end from now on, or ends there.
    bool SetLoop(bool loop);
    // One pass from the start, in milliseconds; -1 when it has no end that
    // libopenmpt can find.
    std::int32_t LengthMs() const;
    // Renders up to `frames` stereo frames; 0 once a song that does not loop
    // has ended.
    std::size_t Render(std::int32_t rate, std::int16_t* out, std::size_t frames);
};

}  // namespace player
