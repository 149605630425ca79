// "Did you mean": the known name nearest to a misspelt one, for the
// checker's faults about unknown keys and file names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The name of known closest to wrong (letter case ignored) when it is near
// enough to be the one meant: at most one edit in four letters, and at
// least one; "" when none is.
std::string NearestName(std::string_view wrong, const std::vector<std::string>& known);

// ", did you mean NAME?" with the nearest known name in the quotes given,
// or "" when none is near.
std::string DidYouMean(std::string_view wrong, const std::vector<std::string>& known, std::string_view quote = "");
