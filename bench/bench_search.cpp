// The viewer's search over a 10 MB text: the first match from the top (what
// a first Ctrl+F costs), counting every match (what the total costs, done
// between keys), then a step to the next match.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "widgets/text_search.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t TextBytes = 10u << 20;
constexpr int Runs = 15;

// Lines of prose-like words with colour codes, about 70 characters each;
// "lantern" on every 997th line, "the" on most.
std::vector<std::string> MakeText() {
    const char* words[] = {"the", "quiet",       "|14modem|07", "sang", "over", "a",     "copper", "line",
                           "and", "|10night|07", "came",        "down", "on",   "every", "board"};
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    unsigned seed = 7;
    for (std::size_t n = 0; bytes < TextBytes; ++n) {
        std::string line;
        while (line.size() < 70) {
            seed = seed * 1103515245u + 12345u;
            line += words[(seed >> 16) % (sizeof words / sizeof words[0])];
            line += ' ';
        }
        if (n % 997 == 500) line += "Lan|12tern";
        bytes += line.size() + 1;
        lines.push_back(std::move(line));
    }
    return lines;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Measure(const std::vector<std::string>& text, const char* word) {
    std::vector<double> first, all, step;
    std::size_t matches = 0;
    for (int run = 0; run < Runs; ++run) {
        TTextLines lines(text);
        TPagerSearch search;
        search.Prepare(word);
        auto start = Clock::now();
        search.FirstFrom(lines, 0);
        first.push_back(Ms(Clock::now() - start));
        start = Clock::now();
        search.ScanAll(lines);
        all.push_back(Ms(Clock::now() - start));
        start = Clock::now();
        search.Step(lines, true, 0);
        step.push_back(Ms(Clock::now() - start));
        matches = search.Matches.size();
    }
    std::sort(first.begin(), first.end());
    std::sort(all.begin(), all.end());
    std::sort(step.begin(), step.end());
    std::printf("search \"%s\": %zu matches; first match %.3f ms, all counted %.1f ms median (%.1f worst); "
                "next match %.4f ms median\n",
                word, matches, first[first.size() / 2], all[all.size() / 2], all.back(), step[step.size() / 2]);
}

}  // namespace

int main() {
    const std::vector<std::string> lines = MakeText();
    std::size_t bytes = 0;
    for (const std::string& l : lines) bytes += l.size() + 1;
    std::printf("text: %zu lines, %.1f MB\n", lines.size(), static_cast<double>(bytes) / (1 << 20));
    Measure(lines, "lantern");
    Measure(lines, "the");
    Measure(lines, "zebra");
    return 0;
}
