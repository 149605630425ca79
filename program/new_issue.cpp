/*
 * Makes a new issue folder from the sample and checks it straight away. NewIssueMain reads the
 * switches, fills each missing detail from a question or a default, writes the files, then runs
 * the folder check that "--check" uses over the result. Faults go to standard error and the
 * summary to standard output, and the exit status tells the caller how it went.
 */
#include "program/new_issue.h"

#include <unistd.h>

#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "engine/issue_check.h"
#include "engine/issue_new.h"
#include "shell/music.h"
#include "shell/player_library.h"
#include "term/term_guard.h"
#include "text/text_helpers.h"

namespace {

struct TNewSwitches {
    std::string Dir;
    // Without a value the switch was absent, and the detail is asked for or takes its default; an
    // empty value that was given, as in --name "", is kept as it is.
    std::optional<std::string> Name;
    std::optional<std::string> Number;
    std::optional<std::string> Date;
    const char* Lacking = nullptr;  // a switch given without its value
};

TNewSwitches ReadNewSwitches(int argc, char** argv) {
    TNewSwitches found;
    for (int i = 1; i < argc; ++i) {
        const std::string s = LowerStr(TText(argv[i])).Str();
        // Null for "--new" as well as for unknown words, so the test below tells them apart by the
        // text; past it, null can only mean "--new".
        std::optional<std::string>* value = s == "--name" ? &found.Name
                                            : s == "--number" ? &found.Number
                                            : s == "--date" ? &found.Date
                                                            : nullptr;
        if (s != "--new" && value == nullptr) continue;
        if (i + 1 >= argc || std::string_view(argv[i + 1]).starts_with("--")) {
            found.Lacking = argv[i];
            continue;
        }
        if (value != nullptr)
            *value = argv[++i];
        else
            found.Dir = argv[++i];
    }
    return found;
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A date takes ten characters and the end mark, so this leaves room to spare.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The answer to a question on the terminal, or the default for an empty one.
std::string Ask(const std::string& question, const std::string& fallback) {
    std::cerr << question << " [" << fallback << "]: " << std::flush;
    std::string line;
    // End of input counts as an empty answer, so a closed input takes the default instead of
    // waiting.
    if (!std::getline(std::cin, line) || line.empty()) return fallback;
    return line;
}

// Trailing slashes go first, so "issues/spring/" gives "spring"; a lone "/" is kept by the size
// test and then gives an empty name.
std::string FolderName(const std::string& dir) {
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    const std::size_t slash = d.rfind('/');
    return slash == std::string::npos ? d : d.substr(slash + 1);
}

// Digits only, six at most, so std::stoll cannot throw; "12a", "-3" and "1000000" all give 0.
std::int64_t NumberOf(const std::string& s) {
    if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoll(s);
}

}  // namespace

bool NewIssueRequested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (LowerStr(TText(argv[i])) == "--new") return true;
    return false;
}

int NewIssueMain(int argc, char** argv) {
    TermGuardRestore();
    const TNewSwitches given = ReadNewSwitches(argc, argv);
    if (given.Lacking != nullptr || given.Dir.empty()) {
        std::cerr << argv[0] << ": " << (given.Lacking != nullptr ? given.Lacking : "--new") << " needs a value\n"
                  << "usage: " << argv[0] << " --new DIR [--name NAME] [--number N] [--date YYYY-MM-DD]\n";
        return 2;
    }
    // Asked on a terminal; otherwise what is not given takes its default.
    const bool ask = isatty(0) == 1 && isatty(2) == 1;
    const auto value = [&](const std::optional<std::string>& v, const char* question, const std::string& fallback) {
        return v ? *v : ask ? Ask(question, fallback) : fallback;
    };
    TNewIssue issue;
    issue.Title = value(given.Name, "The issue's name", FolderName(given.Dir));
    issue.Number = NumberOf(value(given.Number, "Its number", "1"));
    issue.Date = value(given.Date, "Its date", Today());
    const std::string fault = WriteNewIssue(given.Dir, SampleIssueFiles, issue);
    if (!fault.empty()) {
        std::cerr << argv[0] << ": " << fault << "\n";
        return 1;
    }
    const TModuleMeasurer measurer;
    const std::vector<TIssueFault> faults = CheckIssueDir(given.Dir, measurer.Bound());
    for (const TIssueFault& f : faults) std::cerr << FaultLine(given.Dir, f) << "\n";
    std::cout << given.Dir << ": issue " << issue.Number << ", \"" << issue.Title << "\" of " << issue.Date
              << ", package " << NewIssuePackageName(issue.Number) << "\n"
              << "Next: edit " << given.Dir << "/issue.toml, then " << argv[0] << " --check " << given.Dir << "\n";
    // Faults found by the check give 1 too, though the folder has been written by then.
    return faults.empty() ? 0 : 1;
}
