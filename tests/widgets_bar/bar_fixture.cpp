/*
 * Connects a terminal to two pipes, so that a test can feed it keys and read back the bytes it
 * draws. Pump, on a thread of its own, collects the output and sends a trigger's keys once its
 * text has appeared, while Output waits for that thread to catch up. Lock guards what the two
 * threads share: Out, the triggers and the sync counts. The free functions cut and decode the
 * collected bytes.
 */
#include "tests/widgets_bar/bar_fixture.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Byte written to descriptor 1 to learn when the reader has caught up.
constexpr char SyncMark = '\x03';

// Skips the escape sequence starting at i (an ESC); a cursor move sets the position.
std::size_t SkipEscape(std::string_view bytes, std::size_t i, int& col, int& row) {
    if (i + 1 >= bytes.size()) return bytes.size();
    if (bytes[i + 1] != '[') return i + 3;  // "ESC(U"
    std::size_t end = i + 2;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
    if (end < bytes.size() && bytes[end] == 'H') {
        const std::string params(bytes.substr(i + 2, end - i - 2));
        // The row comes first: "5;10" is row 5, column 10. A bare "ESC[H" has no numbers and means
        // the top left cell.
        if (std::sscanf(params.c_str(), "%d;%d", &row, &col) != 2) row = col = 1;
    }
    // This can lie past the end when the sequence is cut off; the caller's loop then stops.
    return end + 1;
}

}  // namespace

std::vector<TDrawn> DrawnChars(std::string_view bytes) {
    std::vector<TDrawn> drawn;
    int col = 0;
    int row = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 27) {
            i = SkipEscape(bytes, i, col, row);
            continue;
        }
        if (c >= 32) drawn.push_back({col++, row, c});
        ++i;
    }
    return drawn;
}

std::vector<std::string> Segments(const std::string& bytes) {
    // The first part exists even for empty input, so back() is valid; two marks give three parts.
    std::vector<std::string> parts(1);
    for (const char c : bytes) {
        if (c == HighlightMark)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::string Spelled(const std::vector<TDrawn>& drawn) {
    std::string s;
    for (const TDrawn& d : drawn) s += static_cast<char>(d.Ch);
    return s;
}

void BarTest::SetUp() {
    int in[2];
    int out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    Keys = in[0];
    Feed = in[1];
    Sink = out[1];
    Drain = out[0];
    Reader = std::thread([this] { Pump(); });
    Term.SetScreen(std::make_unique<TOutput>(true, LoadTermCaps(std::getenv("TERM")), TTermEncoding::Cp437, Sink));
    Term.SetKeyboard(TKeySource(Term.Waits, Keys));
}

void BarTest::TearDown() {
    Term.Close();
    close(Sink);  // the last write end: the reader sees the end
    if (Reader.joinable()) Reader.join();
    // Pump reads Drain and writes to Feed, so both stay open until it has been joined.
    close(Drain);
    close(Feed);
    close(Keys);
}

void BarTest::Type(std::string_view keys) const {
    ASSERT_EQ(write(Feed, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void BarTest::When(const std::string& when, const std::string& keys) {
    const std::lock_guard<std::mutex> guard(Lock);
    Triggers.push_back({when, keys});
}

std::string BarTest::Output() {
    std::unique_lock<std::mutex> guard(Lock);
    const int wanted = ++SyncsSent;
    // The mark queues behind the bytes already in the pipe, so once it is counted they are all in
    // Out. The wait releases Lock to let Pump add them.
    if (write(Sink, &SyncMark, 1) != 1) return Out;
    Seen.wait(guard, [&] { return SyncsSeen >= wanted; });
    return Out;
}

void BarTest::Pump() {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(Drain, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const std::lock_guard<std::mutex> guard(Lock);
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == SyncMark)
                ++SyncsSeen;
            else
                Out += buf[i];
        }
        while (NextTrigger < Triggers.size()) {
            const TTrigger& t = Triggers[NextTrigger];
            // Searching the collected output finds a text split between two reads. The search
            // starts past the previous match, so two triggers on "Z" need two Z's.
            const std::size_t at = Out.find(t.When, TriggerFrom);
            if (at == std::string::npos) break;
            TriggerFrom = at + t.When.size();
            Type(t.Keys);
            ++NextTrigger;
        }
        Seen.notify_all();
    }
}

TBar NumberedBar(int count) {
    TBar bar;
    for (int i = 0; i < count; ++i) bar.Add("item " + std::to_string(i));
    return bar;
}
