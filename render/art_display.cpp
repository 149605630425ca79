// ANSI art file display: the buffered reader, the step loop with its key
// test and pauses, and the pipe colour codes.
#include "render/art_display.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "text/file_io.h"
#include "text/text_helpers.h"

namespace {

constexpr std::uint8_t EndOfText = 26;

void NoteOrigin(TArtDisplay& d, TArtOrigin origin) {
    d.Recent[0] = d.Recent[1];
    d.Recent[1] = origin;
}

// Reads the next block. A failed read ends the file like its real end. The
// end counts as a block of none whose 26 stands at position 1; the last
// block's bytes stay in place.
void ReadBlock(TArtDisplay& d) {
    ssize_t n;
    do {
        n = read(d.File, d.Block, ArtBlockSize);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        d.AtEnd = true;
        d.Count = 0;
        d.Position = 1;
        return;
    }
    d.Count = static_cast<std::uint16_t>(n);
    d.Position = 0;
}

// A byte given back goes where it came from: a byte of the current block by
// stepping back, any other into Held; the end of the file gives its 26 again
// by itself.
void PutBack(TArtDisplay& d, std::uint8_t b, TArtOrigin origin) {
    if (origin == TArtOrigin::End) return;
    if (origin == TArtOrigin::Block && !d.AtEnd && d.Position > 0) {
        --d.Position;
        return;
    }
    d.Held[d.HeldCount++] = b;
}

// Makes the next two reads return d1 and then d2 again, also across a block
// edge. d1 and d2 are the last two bytes read.
void GiveBack(TArtDisplay& d, std::uint8_t d1, std::uint8_t d2) {
    const TArtOrigin o1 = d.Recent[0];
    const TArtOrigin o2 = d.Recent[1];
    PutBack(d, d2, o2);
    PutBack(d, d1, o1);
}

// "/" may set the speed to either end of the 32-bit range; a step beyond
// it stays at that end instead of overflowing.
std::int32_t StepSpeed(std::int32_t speed, std::int32_t step) {
    const std::int64_t next = static_cast<std::int64_t>(speed) + step;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(next, INT32_MIN, INT32_MAX));
}

// Takes the display's own keys from the front of the queue.
void TakeArtKeys(TArtDisplay& d) {
    TKey key;
    while (!d.Skipping && d.Term.Keyboard && d.Term.Keyboard->TakeKeyIf(IsArtKey, key)) {
        switch (key.Code) {
        case KeyEscape:
            d.Skipping = true;
            d.Speed = 0;
            break;
        case '*': d.Speed = 20; break;
        case '+': d.Speed = StepSpeed(d.Speed, 3); break;
        case '-': d.Speed = StepSpeed(d.Speed, -3); break;
        default: d.Speed = d.Term.ArtSlashSpeed; break;  // '/'
        }
    }
}

// One step of the display; false when a byte 26 ends it.
bool Step(TArtDisplay& d) {
    const std::uint8_t c = ReadArtChar(d);
    const auto pauseDue = [&d] { return d.Speed > 0 && d.Position % d.Speed == 0; };
    if (d.Position == 1 || pauseDue()) TakeArtKeys(d);
    if (pauseDue()) d.Pause(d.Term, ArtPauseMs);
    if (c == EndOfText) return false;
    AnsiFeedChar(d.Ansi, c);
    std::uint8_t code[2] = {};
    std::size_t taken = 0;
    while (d.Ansi.Parser.PipeOpen()) {
        code[taken++] = ReadArtChar(d);
        if (d.Recent[1] == TArtOrigin::End) {
            // The file ends within the code: the "|" is shown, and no more.
            TAnsiSink sink(d.Ansi, true);
            d.Ansi.Parser.Finish(sink);
            return true;
        }
        if (AnsiFeedChar(d.Ansi, code[taken - 1]) > 0) GiveBack(d, code[0], code[1]);
    }
    return true;
}

}  // namespace

void ShowAnsiFile(TTerminal& t, const TText& name, std::int32_t speed) {
    TArtDisplay d(t);
    RunArtDisplay(d, name, speed);
}

void ShowAnsiFile(TTerminal& t, TFd file, const TText& name, std::int32_t speed) {
    TArtDisplay d(t);
    RunArtDisplay(d, std::move(file), name, speed);
}

void RunArtDisplay(TArtDisplay& d, const TText& name, std::int32_t speed) {
    RunArtDisplay(d, TFd(open(name.Str().c_str(), O_RDONLY | O_CLOEXEC)), name, speed);
}

void RunArtDisplay(TArtDisplay& d, TFd file, const TText& name, std::int32_t speed) {
    AnsiReset(d.Ansi);
    d.Position = 0;
    d.Count = 0;
    d.Stop = false;
    d.Skipping = false;
    d.AtEnd = false;
    d.HeldCount = 0;
    d.Speed = speed;
    if (file.Fd < 0) {
        d.Ansi.Canvas.PutLine(TText("File ") + name + TText(" not found."));
        return;
    }
    d.File = file.Fd;
    while (!d.Stop && Step(d)) {}
    d.File = -1;
}

std::uint8_t ReadArtChar(TArtDisplay& d) {
    if (d.HeldCount > 0) {
        NoteOrigin(d, TArtOrigin::Held);
        return d.Held[--d.HeldCount];
    }
    if (!d.AtEnd && d.Position == d.Count) ReadBlock(d);
    if (d.AtEnd) {
        d.Stop = true;
        NoteOrigin(d, TArtOrigin::End);
        return EndOfText;
    }
    NoteOrigin(d, TArtOrigin::Block);
    return d.Block[d.Position++];
}

bool IsArtKey(const TKey& key) {
    if (key.Extended || key.Mods != 0) return false;
    switch (key.Code) {
    case KeyEscape:
    case '*':
    case '+':
    case '-':
    case '/': return true;
    default: return false;
    }
}
