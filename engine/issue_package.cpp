#include "engine/issue_package.h"

#include <chrono>
#include <sstream>
#include <vector>

namespace {

// The man page's own spelling of a text: a hyphen is "\-".
std::string RoffText(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (c == '-') out += '\\';
        out += c;
    }
    return out;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// Year, month and day of "YYYY-MM-DD"; zeros for anything else.
std::chrono::year_month_day ParseDate(const std::string& date) {
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    char dash1 = 0;
    char dash2 = 0;
    std::istringstream in(date);
    in >> y >> dash1 >> m >> dash2 >> d;
    return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

constexpr const char* Months[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
constexpr const char* ShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* ShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The words of text on lines of at most width characters, the first after
// first, the others after rest.
std::string Wrap(const std::string& text, const std::string& first, const std::string& rest, std::size_t width) {
    std::istringstream words(text);
    std::string out;
    std::string line = first;
    std::string word;
    bool empty = true;
    while (words >> word) {
        if (!empty && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line = rest;
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
    }
    return out + line + "\n";
}

std::string Set(const char* name, const std::string& value) {
    return "set(" + std::string(name) + " \"" + value + "\")\n";
}

// Every from in line made to.
void ReplaceAll(std::string& line, const std::string& from, const std::string& to) {
    if (from == to) return;
    for (std::size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size()))
        line.replace(at, from.size(), to);
}

}  // namespace

std::string MonthYear(const std::string& date) {
    const std::chrono::year_month_day ymd = ParseDate(date);
    if (!ymd.ok()) return date;
    return std::string(Months[static_cast<unsigned>(ymd.month()) - 1]) + " " +
           std::to_string(static_cast<int>(ymd.year()));
}

std::string IssueManPage(std::string_view manPage, const TIssue& issue) {
    const TIssuePackage& p = issue.Package;
    std::string out;
    bool nameNext = false;
    while (!manPage.empty()) {
        const std::size_t end = manPage.find('\n');
        std::string line(manPage.substr(0, end));
        manPage.remove_prefix(end == std::string_view::npos ? manPage.size() : end + 1);
        const bool hadEnd = end != std::string_view::npos;
        if (line.rfind(".TH ", 0) == 0) {
            line = ".TH " + RoffText(Upper(p.Name)) + " 1 \"" + MonthYear(issue.Date) + "\" \"" + RoffText(p.Name) +
                   " " + p.Version + "\" \"User Commands\"";
        } else if (nameNext) {
            line = RoffText(p.Name) + " \\- " + RoffText(p.Summary);
            nameNext = false;
        } else if (line == ".SH NAME") {
            nameNext = true;
        } else if (line == ".B vesk") {
            line = ".B " + RoffText(p.Name);
        }
        // The paths the package installs: its program and its doc folder.
        ReplaceAll(line, "/usr/bin/vesk vesk ", "/usr/bin/" + RoffText(p.Name) + " " + RoffText(p.Name) + " ");
        ReplaceAll(line, "/usr/bin/vesk", "/usr/bin/" + RoffText(p.Name));
        ReplaceAll(line, "/usr/share/doc/vesk/", "/usr/share/doc/" + RoffText(p.Name) + "/");
        out += line;
        if (hadEnd) out += "\n";
    }
    return out;
}

std::string IssueChangelog(const TIssue& issue) {
    const TIssuePackage& p = issue.Package;
    std::string out = p.Name + " (" + p.Version + ") unstable; urgency=medium\n\n";
    if (p.Changes.empty())
        out += Wrap(issue.Title + ", issue " + std::to_string(issue.Number) + ".", "  * ", "    ", 76);
    for (const std::string& change : p.Changes) out += Wrap(change, "  * ", "    ", 76);
    const std::chrono::year_month_day ymd = ParseDate(issue.Date);
    std::string when = issue.Date;
    if (ymd.ok()) {
        const std::chrono::weekday wd{std::chrono::sys_days{ymd}};
        const unsigned day = static_cast<unsigned>(ymd.day());
        when = std::string(ShortDays[wd.c_encoding()]) + ", " + (day < 10 ? "0" : "") + std::to_string(day) + " " +
               ShortMonths[static_cast<unsigned>(ymd.month()) - 1] + " " +
               std::to_string(static_cast<int>(ymd.year())) + " 00:00:00 +0000";
    }
    return out + "\n -- " + p.Maintainer + "  " + when + "\n";
}

std::string IssuePackageCMake(const TIssue& issue) {
    const TIssuePackage& p = issue.Package;
    std::string description = p.Description;
    if (!description.empty() && description.back() == '\n') description.pop_back();
    return "# Generated from the issue's manifest; do not edit.\n" + Set("VESK_PACKAGE_NAME", p.Name) +
           Set("VESK_PACKAGE_VERSION", p.Version) + Set("VESK_PACKAGE_MAINTAINER", p.Maintainer) +
           Set("VESK_PACKAGE_SUMMARY", p.Summary) + Set("VESK_PACKAGE_DESCRIPTION", description) +
           Set("VESK_PACKAGE_HOMEPAGE", p.Homepage);
}
