/*
 * Checks a drop file's text and turns it into a TDropFile, or into an error that names the line.
 * SplitLines cuts the text into views and refuses overlong lines and control characters;
 * ParseDropFile then picks the format from the first line and hands a TReader to ReadDoor32 or
 * ReadDoorSys. The views point into the caller's text, which must stay alive during parsing, while
 * the result holds copies. Fields the door has no use for are still checked, so a shifted or
 * damaged file is caught.
 */
#include "serve/drop_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace {

constexpr std::size_t MaxLine = 255;
constexpr std::size_t Door32Lines = 11;
constexpr std::size_t DoorSysLines = 31;

// Error refers to the string given to ParseDropFile, so a message set here is what its caller
// sees. Number and Text index Lines unchecked; the readers compare the line count first.
struct TReader {
    std::vector<std::string_view> Lines;
    std::string& Error;

    // Returns false in every case, so a check can report and fail in one expression.
    bool Fail(std::size_t line, const std::string& what) {
        Error = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    // A whole number from low to high on the line (1-based).
    bool Number(std::size_t line, const char* what, long low, long high, int& out) {
        const std::string_view text = Lines[line - 1];
        long value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character that is no digit, so "12x" is caught by the end
        // test; a value too big for long is caught by ec. Spaces and a leading plus are refused
        // too.
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
            return Fail(line, std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                                  std::to_string(high) + ", not \"" + std::string(text) + "\"");
        // The cast loses nothing because the limits passed by the readers all fit in an int.
        out = static_cast<int>(value);
        return true;
    }

    bool Text(std::size_t line, const char* what, std::string& out) {
        out = std::string(Lines[line - 1]);
        return !out.empty() || Fail(line, std::string(what) + " is empty");
    }
};

// Lines ended by CR LF or LF; blank lines at the end are no lines. False
// (and error) for a line too long or holding control characters.
bool SplitLines(std::string_view text, std::vector<std::string_view>& lines, std::string& error) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a newline end is npos, and substr then takes the rest as the last line.
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The bytes are compared as unsigned, so those from 128 up, such as accented letters in a
        // name, are not taken for control characters.
        const bool control = std::any_of(lines[i].begin(), lines[i].end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 32 || u == 127;
        });
        if (lines[i].size() > MaxLine || control) {
            error = "line " + std::to_string(i + 1) + ": " + (control ? "holds a control character" : "is too long");
            return false;
        }
    }
    return true;
}

std::optional<TDropFile> ReadDoor32(TReader& r) {
    if (r.Lines.size() < Door32Lines) {
        r.Fail(r.Lines.size() + 1, "missing: a DOOR32.SYS has 11 lines, this one " + std::to_string(r.Lines.size()));
        return std::nullopt;
    }
    if (r.Lines.size() > Door32Lines) {
        r.Fail(Door32Lines + 1, "a DOOR32.SYS has 11 lines, this one " + std::to_string(r.Lines.size()));
        return std::nullopt;
    }
    TDropFile d;
    d.Kind = "DOOR32.SYS";
    int comm = 0, baud = 0, record = 0, security = 0, minutes = 0, emulation = 0;
    std::string board, alias;
    // The chain stops at the first failing check and runs in line order, so the error names the
    // earliest bad line.
    if (!r.Number(1, "the comm type", 0, 2, comm) || !r.Number(2, "the comm handle", 0, 1 << 20, d.Socket) ||
        !r.Number(3, "the baud rate", 0, 100000000, baud) || !r.Text(4, "the board's name", board) ||
        !r.Number(5, "the user's record", -1, 1 << 30, record) || !r.Text(6, "the caller's name", d.Caller) ||
        !r.Text(7, "the caller's alias", alias) || !r.Number(8, "the security level", 0, 1 << 30, security) ||
        !r.Number(9, "the time left in minutes", 0, 100000, minutes) ||
        !r.Number(10, "the emulation", 0, 4, emulation) || !r.Number(11, "the node number", 0, 100000, d.Node))
        return std::nullopt;
    d.Link = comm == 0 ? TDoorLink::Local : comm == 1 ? TDoorLink::Serial : TDoorLink::Telnet;
    // At most 100000 minutes, giving 6000000 seconds, well within an int.
    d.SecondsLeft = minutes * 60;
    d.Ascii = emulation == 0;
    return d;
}

// "COMn:" (n from 0 to 99; the colon may be left out).
bool ComPort(std::string_view text) {
    // "com1:" and "COM12" pass; "COM:" has no digits and "COM100:" has too many.
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!upper.starts_with("COM")) return false;
    std::string_view number = std::string_view(upper).substr(3);
    if (number.ends_with(':')) number.remove_suffix(1);
    return !number.empty() && number.size() <= 2 &&
           std::all_of(number.begin(), number.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Extra lines past 31 are accepted, for the longer form. Link and Socket keep their defaults, so
// this format always means standard input and output.
std::optional<TDropFile> ReadDoorSys(TReader& r) {
    if (r.Lines.size() < DoorSysLines) {
        r.Fail(r.Lines.size() + 1,
               "missing: a DOOR.SYS has at least 31 lines, this one " + std::to_string(r.Lines.size()));
        return std::nullopt;
    }
    TDropFile d;
    d.Kind = "DOOR.SYS";
    int baud = 0, parity = 0, seconds = 0, minutes = 0, pageLength = 0;
    if (!r.Number(2, "the baud rate", 0, 100000000, baud) || !r.Number(3, "the parity", 7, 8, parity) ||
        !r.Number(4, "the node number", 0, 100000, d.Node) || !r.Text(10, "the caller's name", d.Caller) ||
        !r.Number(18, "the seconds left", 0, 100000000, seconds) ||
        !r.Number(19, "the minutes left", 0, 10000000, minutes) || !r.Number(21, "the page length", 0, 1000, pageLength))
        return std::nullopt;
    std::string mode(r.Lines[19]);
    for (char& c : mode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (mode != "GR" && mode != "NG" && mode != "7E") {
        r.Fail(20, "the graphics mode must be GR, NG or 7E, not \"" + std::string(r.Lines[19]) + "\"");
        return std::nullopt;
    }
    d.Ascii = mode != "GR";
    d.SecondsLeft = seconds;
    return d;
}

}  // namespace

std::optional<TDropFile> ParseDropFile(std::string_view text, std::string& error) {
    std::vector<std::string_view> lines;
    if (!SplitLines(text, lines, error)) return std::nullopt;
    TReader r{lines, error};
    if (lines.empty()) {
        error = "line 1: the file is empty";
        return std::nullopt;
    }
    // The two tests cannot both hold. A lone digit such as "5" goes to ReadDoor32, whose check of
    // the comm type then gives the exact range.
    if (ComPort(lines[0])) return ReadDoorSys(r);
    if (lines[0].size() == 1 && std::isdigit(static_cast<unsigned char>(lines[0][0]))) return ReadDoor32(r);
    error = "line 1: neither a DOOR32.SYS comm type (0, 1, 2) nor a DOOR.SYS port (COM0: to COM99:), but \"" +
            std::string(lines[0]) + "\"";
    return std::nullopt;
}
