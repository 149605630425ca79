/*
 * Reads one memory figure from /proc and picks percentiles from a sorted copy.
 */
#include "tests/support/load_figures.h"

#include <algorithm>
#include <fstream>

long SmapsKib(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
    return 0;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Adding 0.5 rounds to the nearest index: with ten values, 90 gives 8.6, so index 8.
    const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p / 100 * (values.size() - 1) + 0.5));
    return values[at];
}
