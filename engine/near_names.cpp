/*
 * Finds the known name with the smallest edit distance to a misspelt one and words it as a hint.
 * DidYouMean relies on NearestName, whose empty result means no hint.
 */
#include "engine/near_names.h"

#include <algorithm>
#include <numeric>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Edits (insert, delete, change, swap of two neighbours) from a to b.
std::size_t Distance(std::string_view a, std::string_view b) {
    // A swap looks back two rows, so three are kept.
    std::vector<std::size_t> before(b.size() + 1), row(b.size() + 1), now(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        now[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
            now[j] = std::min({row[j] + 1, now[j - 1] + 1, row[j - 1] + change});
            // Turning "ab" into "ba" costs 1 here, where two changes would cost 2.
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]))
                now[j] = std::min(now[j], before[j - 2] + 1);
        }
        before = row;
        row = now;
    }
    return row[b.size()];
}

}  // namespace

std::string NearestName(std::string_view wrong, const std::vector<std::string>& known) {
    const std::size_t allowed = std::max<std::size_t>(1, wrong.size() / 4);
    std::string best;
    // Starting one past the limit rejects farther names: for 11 letters, 2 edits pass and 3 fail.
    std::size_t bestDistance = allowed + 1;
    for (const std::string& name : known) {
        const std::size_t d = Distance(wrong, name);
        // The earlier name wins a tie; one differing only in letter case scores 0 and is offered.
        if (d < bestDistance && name != wrong) {
            best = name;
            bestDistance = d;
        }
    }
    return best;
}

std::string DidYouMean(std::string_view wrong, const std::vector<std::string>& known, std::string_view quote) {
    const std::string near = NearestName(wrong, known);
    if (near.empty()) return {};
    return "; did you mean " + std::string(quote) + near + std::string(quote) + "?";
}
