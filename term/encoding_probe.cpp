#include "term/encoding_probe.h"

#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <clocale>
#include <cwchar>
#include <string>
#include <string_view>

namespace {

// Column 1 of the line the shell left the cursor on, U+00E9 in UTF-8, then
// "where is the cursor?"; afterwards the line is erased again, so the
// shell's screen stays as it was.
constexpr std::string_view ProbeText = "\r\xc3\xa9\x1b[6n";
constexpr std::string_view ProbeErase = "\r\x1b[K";

// s as a decimal number, or -1 when it is not one.
int Number(std::string_view s) {
    int value = 0;
    const char* end = s.data() + s.size();
    const auto [stop, error] = std::from_chars(s.data(), end, value);
    return error == std::errc() && stop == end && value >= 0 ? value : -1;
}

// The column of the last complete cursor report "\e[row;colR" in reply,
// or 0 when there is none.
int ReportedColumn(std::string_view reply) {
    const std::size_t end = reply.rfind('R');
    if (end == std::string_view::npos) return 0;
    const std::size_t start = reply.rfind("\x1b[", end);
    if (start == std::string_view::npos) return 0;
    const std::string_view body = reply.substr(start + 2, end - start - 2);
    const std::size_t semi = body.find(';');
    if (semi == std::string_view::npos || Number(body.substr(0, semi)) < 0) return 0;
    return std::max(Number(body.substr(semi + 1)), 0);
}

// Reads from fd until a cursor report has come or the deadline has passed.
int AwaitReportedColumn(int fd, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string reply;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return 0;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return 0;
        char buf[64];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        reply.append(buf, static_cast<std::size_t>(n));
        if (const int col = ReportedColumn(reply); col > 0) return col;
    }
}

bool IsUtf8Name(const char* codeset) {
    return codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

}  // namespace

bool LocaleIsUtf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    const bool utf8 = std::setlocale(LC_CTYPE, "") != nullptr && IsUtf8Name(nl_langinfo(CODESET));
    std::setlocale(LC_CTYPE, saved.c_str());
    return utf8;
}

std::string Cp437ToLocale(std::string_view text) {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    std::setlocale(LC_CTYPE, "");
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        char mb[MB_LEN_MAX];
        std::mbstate_t state{};
        const std::size_t n = c < 128 ? std::size_t(-1) : std::wcrtomb(mb, static_cast<wchar_t>(Cp437ToUnicode(c)), &state);
        if (n == std::size_t(-1))
            out += ch;
        else
            out.append(mb, n);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return out;
}

TTermEncoding ProbeTerminal(int inFd, int outFd, int timeoutMs) {
    if (write(outFd, ProbeText.data(), ProbeText.size()) != static_cast<ssize_t>(ProbeText.size()))
        return TTermEncoding::Cp437;
    // Started in column 1: a UTF-8 terminal ends in column 2, an 8-bit one,
    // which shows the two bytes as two characters, in column 3.
    const int column = AwaitReportedColumn(inFd, timeoutMs);
    [[maybe_unused]] const ssize_t n = write(outFd, ProbeErase.data(), ProbeErase.size());
    return column == 2 ? TTermEncoding::Utf8 : TTermEncoding::Cp437;
}

TTermEncoding DetectTermEncoding() {
    if (LocaleIsUtf8()) return TTermEncoding::Utf8;
    // The answer arrives on standard input, so both ends must be the terminal.
    if (isatty(STDOUT_FILENO) && isatty(STDIN_FILENO))
        return ProbeTerminal(STDIN_FILENO, STDOUT_FILENO, ProbeTimeoutMs);
    return TTermEncoding::Cp437;
}
