// "--proof DIR OUT": the proof sheet of the issue in DIR written into OUT.
#pragma once

// True when the arguments ask for a proof sheet.
bool ProofRequested(int argc, char** argv);

// Writes the sheet and returns the exit status: 0 written (faults or not),
// 1 when DIR is no issue or OUT cannot be written, 2 when DIR or OUT is
// missing.
int ProofMain(int argc, char** argv);
