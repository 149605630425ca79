// "--new DIR": a fresh issue written from the sample, its name, number and
// date taken from "--name", "--number" and "--date" or asked for on the
// terminal.
#pragma once

// True when the arguments ask for a new issue.
bool NewIssueRequested(int argc, char** argv);

// Writes the new issue and returns the exit status: 0 written (and checked
// clean), 1 when it could not be written, 2 for a switch without its value.
int NewIssueMain(int argc, char** argv);
