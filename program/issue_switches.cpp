/*
 * Turns the command line into the choice of issue source, and turns a list of folders back into
 * switches for a session. The reading is one pass in which a switch steps the index over the value
 * it takes, so that value is not read again as a switch.
 */
#include "program/issue_switches.h"

#include <filesystem>
#include <string_view>

#include "browser/art_browser.h"
#include "program/switches.h"
#include "text/text_helpers.h"

TIssueSwitches ReadIssueSwitches(int argc, char** argv) {
    TIssueSwitches found;
    for (int i = 1; i < argc; ++i) {
        const TText s = LowerStr(TText(argv[i]));
        if (IsHelpSwitch(s.Str())) break;
        if (s == "--watch") found.Watch = true;
        if (s != "--issue" && s != "--check" && s != "--open") continue;
        // The index stays put here, so in "--check --watch" the second word is still read as a
        // switch.
        if (i + 1 >= argc || std::string_view(argv[i + 1]).starts_with("--")) {
            found.Lacking = argv[i];
            continue;
        }
        if (s == "--open") {
            found.Open = argv[++i];
            continue;
        }
        found.Check = s == "--check";
        found.Lacking = nullptr;
        found.Dirs = {argv[++i]};
        if (found.Check) continue;
        // Stops on the last word before the next switch and passes over files, so "--issue a x b
        // --watch" with x a file gives a and b.
        for (; i + 1 < argc; ++i) {
            const TIssueArgument kind = IssueArgumentKind(argv[i + 1]);
            if (kind == TIssueArgument::Switch) break;
            if (kind == TIssueArgument::Folder) found.Dirs.push_back(argv[i + 1]);
        }
    }
    return found;
}

std::vector<std::string> SessionIssueSwitches(const std::vector<std::string>& dirs) {
    if (dirs.empty()) return {};
    std::vector<std::string> switches = {"--issue"};
    for (const std::string& dir : dirs) {
        // The folder was read a moment ago; canonical pins it against a
        // link moved later, absolute is what is left should it be gone.
        std::error_code ec;
        std::filesystem::path path = std::filesystem::canonical(dir, ec);
        if (ec) path = std::filesystem::absolute(dir, ec).lexically_normal();
        switches.push_back(path.string());
    }
    return switches;
}
