// `--proof DIR OUT`: the proof sheet of the issue in DIR written into the
// folder OUT, made if missing: a PNG for every picture and index.html.
#pragma once

#include <string>

#include "engine/issue_check.h"

// 0 when the sheet is written (whatever faults the issue has: the sheet
// lists them); 1, with what went wrong in message, when DIR cannot be read
// as an issue or OUT cannot be written. Nothing is written outside OUT,
// and no file is written through a symbolic link.
int WriteProofSheet(const std::string& dir, const std::string& out, TModuleMeasure measure, std::string& message);
