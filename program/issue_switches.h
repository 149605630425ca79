// The switches that choose the issue source: "--issue DIR" reads the issue
// from a folder, "--issue DIR1 DIR2 ..." a shelf of issues; "--check DIR"
// checks one; "--watch" takes the folder in again when it changes; "--open
// PLACE" starts at a page, a menu or an article.
#pragma once

#include <string>
#include <vector>

struct TIssueSwitches {
    std::vector<std::string> Dirs;
    bool Check = false;
    bool Watch = false;
    std::string Open;
    const char* Lacking = nullptr;  // the switch given without its value
};

// The last of "--issue" and "--check" counts; after "--issue DIR" every
// further folder up to the next switch joins it, while a file there is
// still art for the browser (IssueArgumentKind). A help switch ends the
// reading, as it ends the program. A switch is no folder, so "--check
// --ascii" lacks one.
TIssueSwitches ReadIssueSwitches(int argc, char** argv);

// The switches that start a served reader's session on the room's own
// issue source: "--issue" with the room's folders, each resolved to an
// absolute path once here (the sessions run in private directories of
// their own); none for the issues built in.
std::vector<std::string> SessionIssueSwitches(const std::vector<std::string>& dirs);
