// The keys of today's terminals, taken from the terminfo database itself
// (infocmp), so that the cases come from the terminals and not from us: each
// key a terminal's entry describes, and the normal cursor-key forms, give
// the key the Linux console's sequence gives, and nothing else.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pty_stdin.h"

namespace {

const char* const Terminals[] = {
    "xterm", "xterm-256color", "screen-256color", "tmux-256color", "rxvt-unicode-256color", "linux",
    "vt220", "putty-256color", "vte-256color",    "konsole",       "st-256color",           "alacritty",
    "foot",  "kitty",
};

// The scan code each capability's key gives.
const std::map<std::string, int> KeyCaps = {
    {"khome", 71}, {"kend", 79},  {"kpp", 73}, {"knp", 81},  {"kich1", 82}, {"kdch1", 83}, {"kcuu1", 72}, {"kcud1", 80},
    {"kcub1", 75}, {"kcuf1", 77}, {"kf1", 59}, {"kf2", 60},  {"kf3", 61},   {"kf4", 62},   {"kf5", 63},   {"kf6", 64},
    {"kf7", 65},   {"kf8", 66},   {"kf9", 67}, {"kf10", 68}, {"kf11", 133}, {"kf12", 134},
};

// A terminfo string value as bytes: \E, ^X, \\ and the other escapes,
// octal \NNN (\0 is the byte 128, as terminfo has it).
std::string Unescape(const std::string& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (c == '^' && i + 1 < v.size()) {
            out += static_cast<char>(v[++i] == '?' ? 127 : v[i] & 0x1F);
        } else if (c == '\\' && i + 1 < v.size()) {
            const char e = v[++i];
            switch (e) {
            case 'E':
            case 'e': out += '\x1b'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 's': out += ' '; break;
            default:
                if (e >= '0' && e <= '7') {
                    int n = 0, k = 0;
                    for (; k < 3 && i < v.size() && v[i] >= '0' && v[i] <= '7'; ++k, ++i) n = n * 8 + (v[i] - '0');
                    --i;
                    out += static_cast<char>(n == 0 ? 128 : n);
                } else {
                    out += e;
                }
            }
        } else {
            out += c;
        }
    }
    return out;
}

// The key capabilities of one entry, or none when the database lacks it.
std::map<std::string, std::string> EntryKeys(const std::string& name) {
    std::map<std::string, std::string> keys;
    const std::string cmd = "infocmp -1 " + name + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return keys;
    char line[512];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        std::string l(line);
        const std::size_t start = l.find_first_not_of(" \t");
        const std::size_t eq = l.find('=');
        if (start == std::string::npos || eq == std::string::npos) continue;
        const std::string cap = l.substr(start, eq - start);
        if (KeyCaps.count(cap) == 0) continue;
        std::string value = l.substr(eq + 1);
        while (!value.empty() && (value.back() == '\n' || value.back() == ',')) value.pop_back();
        keys[cap] = Unescape(value);
    }
    pclose(p);
    return keys;
}

using TerminfoKeys = PtyStdin;

TEST_F(TerminfoKeys, EveryDescribedKeyGivesItsConsoleKey) {
    if (std::system("infocmp -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "infocmp is not installed";
    int checked = 0;
    std::vector<std::string> missing;
    for (const char* name : Terminals) {
        const auto keys = EntryKeys(name);
        if (keys.empty()) {
            missing.push_back(name);
            continue;
        }
        for (const auto& [cap, bytes] : keys) {
            SCOPED_TRACE(std::string(name) + " " + cap);
            TKeySource in = Keys();
            Send(bytes);
            Send("#");
            EXPECT_EQ(Codes(in, 3), (std::vector<int>{0, KeyCaps.at(cap), '#'}));
            EXPECT_FALSE(in.KeyWaiting());
            ++checked;
        }
    }
    for (const std::string& name : missing) std::printf("no terminfo entry for %s here\n", name.c_str());
    std::printf("%d key sequences checked\n", checked);
    // The base database always has these two.
    EXPECT_EQ(std::count(missing.begin(), missing.end(), "xterm"), 0);
    EXPECT_EQ(std::count(missing.begin(), missing.end(), "linux"), 0);
}

TEST_F(TerminfoKeys, NormalCursorKeyModeForms) {
    const std::pair<const char*, int> forms[] = {
        {"\x1b[A", 72}, {"\x1b[B", 80}, {"\x1b[C", 77}, {"\x1b[D", 75}, {"\x1b[H", 71}, {"\x1b[F", 79},
    };
    for (const auto& [bytes, code] : forms) {
        SCOPED_TRACE(bytes + 1);
        TKeySource in = Keys();
        Send(bytes);
        Send("#");
        EXPECT_EQ(Codes(in, 3), (std::vector<int>{0, code, '#'}));
    }
}

}  // namespace
