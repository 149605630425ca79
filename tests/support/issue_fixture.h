// The manifest of an issue folder in the source tree, read once, for tests
// that compare what the program shows with what the issue says.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/issue_manifest.h"

// The manifest of issues/<name> ("01", "sample"); a faulty one fails the
// calling test's process with its faults.
const TIssue& SourceIssue(const std::string& name);

// A content menu of that issue by its id.
const TContentMenu& SourceMenu(const std::string& issue, std::string_view id);

// The texts of a content menu's list, the way back included.
std::vector<std::string> MenuTexts(const TContentMenu& menu);
