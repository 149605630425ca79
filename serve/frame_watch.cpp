/*
 * Follows WebSocket frames through a byte stream cut at arbitrary points, keeping only header
 * bytes and a count of payload still to skip. Once a header is complete, Frame decides whether it
 * counts towards the limit.
 */
#include "serve/frame_watch.h"

#include <algorithm>

namespace {

// Opcodes up to 2 carry data (continuation, text, binary).
constexpr unsigned char OpBinary = 0x2, OpPing = 0x9, OpPong = 0xA;

}  // namespace

std::size_t TFrameWatch::HeaderSize() const {
    // The length and mask bit sit in the second byte, so two bytes are needed first. A masked
    // frame with length 126 then gives 2 + 2 + 4 = 8; the largest is 14, the size of Header.
    if (HeaderHave < 2) return 2;
    const unsigned length = Header[1] & 0x7F;
    const std::size_t extended = length == 126 ? 2 : length == 127 ? 8 : 0;
    return 2 + extended + ((Header[1] & 0x80) != 0 ? 4 : 0);
}

std::uint64_t TFrameWatch::PayloadSize() const {
    const unsigned length = Header[1] & 0x7F;
    if (length < 126) return length;
    const std::size_t bytes = length == 126 ? 2 : 8;
    std::uint64_t size = 0;
    for (std::size_t i = 0; i < bytes; ++i) size = (size << 8) | Header[2 + i];
    return size;
}

void TFrameWatch::Frame(TClock::time_point now) {
    const unsigned char opcode = Header[0] & 0x0F;
    const bool empty = opcode <= OpBinary && PayloadLeft == 0;
    if (!empty && opcode != OpPing && opcode != OpPong) return;
    // A window starts at a counted frame and does not slide; the 33rd counted frame in it sets
    // Over.
    if (now - WindowStart >= Window) {
        WindowStart = now;
        Count = 0;
    }
    if (++Count > MaxEmptyFrames) Over = true;
}

bool TFrameWatch::Feed(std::string_view bytes, TClock::time_point now) {
    for (std::size_t i = 0; i < bytes.size() && !Over;) {
        if (PayloadLeft > 0) {
            const std::uint64_t skip = std::min<std::uint64_t>(PayloadLeft, bytes.size() - i);
            PayloadLeft -= skip;
            i += static_cast<std::size_t>(skip);
            continue;
        }
        Header[HeaderHave++] = static_cast<unsigned char>(bytes[i++]);
        if (HeaderHave < HeaderSize()) continue;
        PayloadLeft = PayloadSize();
        Frame(now);
        HeaderHave = 0;
    }
    return !Over;
}
