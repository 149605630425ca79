/*
 * Writes a new issue folder by copying the sample files built into the program and rewriting the
 * manifest among them. WriteNewIssue drives the work: it checks the values, makes or opens the
 * folder, makes sure it is empty, then walks the sample's list of file names and writes them one
 * by one. The manifest is edited as plain text, not parsed, so the edits rely on the exact wording
 * and line layout of the sample. Failures come back as a message, and an empty string means
 * success.
 */
#include "engine/issue_new.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/issue_folder.h"
#include "term/cp437.h"

namespace {

// These three must match the sample manifest letter for letter: a text that is not found is left
// as it was, with no error.
constexpr std::string_view SampleTitle = "vesk sample issue";
constexpr std::string_view SampleCopyNote = " Copy it: issues/sample.";
constexpr std::string_view SampleHeading = "# The sample issue: the smallest whole issue, written to be copied.";
// Counted in code points, not in UTF-8 bytes.
constexpr std::size_t LongestTitle = 60;

// The code points of UTF-8 text, or nullopt when it is not UTF-8.
std::optional<std::u32string> Decode(std::string_view s) {
    // The lead byte gives the number of continuation bytes and the top bits of the code point;
    // each continuation byte adds six more. C3 A9 starts as 3, then (3 << 6) | 0x29 gives E9.
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        char32_t u = c;
        if (c >= 0xF0 && c < 0xF5) {
            extra = 3;
            u = c & 0x07;
        } else if (c >= 0xE0 && c < 0xF0) {
            extra = 2;
            u = c & 0x0F;
        } else if (c >= 0xC2 && c < 0xE0) {
            extra = 1;
            u = c & 0x1F;
        } else if (c >= 0x80) {
            // Catches stray continuation bytes, C0 and C1, which could only start overlong forms,
            // and F5 and above, which lie past the Unicode range.
            return std::nullopt;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return std::nullopt;
            u = (u << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        out.push_back(u);
        i += extra + 1;
    }
    return out;
}

bool IsDate(std::string_view d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    // Checking for digits first means the stoi calls below cannot throw.
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (d[i] < '0' || d[i] > '9') return false;
    const int year = std::stoi(std::string(d.substr(0, 4)));
    const int month = std::stoi(std::string(d.substr(5, 2)));
    const int day = std::stoi(std::string(d.substr(8, 2)));
    // February gets 29 here; the leap year test below turns that day down in other years.
    // 2100-02-29 passes the table but fails there, as 2100 divides by 100 and not by 400.
    constexpr int Days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > Days[month - 1]) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && day == 29 && !leap);
}

// The title inside a TOML string in double quotes.
std::string Quoted(std::string_view title) {
    std::string out;
    for (const char c : title) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a new title that itself contains the
    // sample's title is not replaced again without end. from must not be empty, as an empty text
    // is found everywhere.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Replaces the value of the first line "key = ..." after the line header.
void SetValue(std::string& manifest, std::string_view header, std::string_view key, const std::string& value) {
    const std::size_t table = manifest.find("\n" + std::string(header) + "\n");
    if (table == std::string::npos) return;
    // Starts inside the header line, so that the newline ending it can also be the one before the
    // key. The search does not stop at the next table, so the key has to stand in the table named.
    const std::size_t line = manifest.find("\n" + std::string(key) + " = ", table + 1);
    if (line == std::string::npos) return;
    // Skips the newline, the key and " = ": for "date" the value starts 1 + 4 + 3 = 8 characters
    // after line.
    const std::size_t from = line + 1 + key.size() + 3;
    const std::size_t to = manifest.find('\n', from);
    manifest.replace(from, to - from, value);
}

// Replaces the list "key = [ ... ]" after the line header by value.
void SetList(std::string& manifest, std::string_view header, std::string_view key, const std::string& value) {
    const std::size_t table = manifest.find("\n" + std::string(header) + "\n");
    if (table == std::string::npos) return;
    const std::size_t line = manifest.find("\n" + std::string(key) + " = [", table + 1);
    if (line == std::string::npos) return;
    const std::size_t from = line + 1 + key.size() + 3;
    // The list must close with a bracket at the start of a line; the + 2 below takes that newline
    // and bracket into the replaced part.
    const std::size_t to = manifest.find("\n]", from);
    if (to == std::string::npos) return;
    manifest.replace(from, to + 2 - from, value);
}

// A file descriptor closed when it goes out of scope.
struct TFd {
    int Fd = -1;
    explicit TFd(int fd) : Fd(fd) {}
    // Not copyable, since two owners would close the same descriptor twice.
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd() {
        if (Fd >= 0) close(Fd);
    }
};

bool IsEmptyFolder(int fd) {
    // closedir closes the descriptor it was given, so it gets a duplicate and the caller's stays
    // open for openat. A folder that cannot be read counts as not empty, which stops the writing.
    DIR* d = fdopendir(dup(fd));
    if (d == nullptr) return false;
    bool empty = true;
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
    closedir(d);
    return empty;
}

}  // namespace

std::string NewIssueFault(const TNewIssue& v) {
    const std::optional<std::u32string> title = Decode(v.Title);
    if (!title || title->empty()) return "the name must be some UTF-8 text";
    if (title->size() > LongestTitle) return "the name must be at most " + std::to_string(LongestTitle) + " characters";
    // Printable ASCII passes without a lookup; control characters are refused even though code
    // page 437 has glyphs in those positions.
    for (const char32_t u : *title)
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && !Cp437FromUnicode(u)))
            return "the name holds a character code page 437 does not have";
    if (v.Title.find('|') != std::string::npos) return "the name may not hold \"|\", which starts a colour code";
    if (v.Number < 1 || v.Number > 9999) return "the number must be from 1 to 9999";
    if (!IsDate(v.Date)) return "the date must be a day written YYYY-MM-DD, such as 2027-01-15";
    return {};
}

std::string NewIssuePackageName(std::int64_t number) {
    const std::string digits = std::to_string(number);
    // 7 gives "vesk-07", 123 gives "vesk-123".
    return "vesk-" + (digits.size() < 2 ? "0" + digits : digits);
}

std::string NewIssueManifest(std::string_view sample, const TNewIssue& v) {
    std::string m(sample);
    const std::string number = std::to_string(v.Number);
    ReplaceAll(m, SampleHeading, "# Issue " + number + ", written from the sample issue.");
    ReplaceAll(m, SampleCopyNote, "");
    // The sample's title is matched only after a quote or a space, and the new one goes in escaped
    // because it lands inside TOML strings.
    ReplaceAll(m, "\"" + std::string(SampleTitle), "\"" + Quoted(v.Title));
    ReplaceAll(m, " " + std::string(SampleTitle), " " + Quoted(v.Title));
    SetValue(m, "[issue]", "title", "\"" + Quoted(v.Title) + "\"");
    SetValue(m, "[issue]", "number", number);
    // Written without quotes, as a TOML date.
    SetValue(m, "[issue]", "date", v.Date);
    SetValue(m, "[issue.package]", "name", "\"" + NewIssuePackageName(v.Number) + "\"");
    SetValue(m, "[issue.package]", "summary", "\"issue " + number + " of a vesk terminal magazine\"");
    SetList(m, "[issue.package]", "changes", "[\n    \"Issue " + number + ".\",\n]");
    return m;
}

std::string WriteNewIssue(const std::string& dir, const TResourceStore& sample, const TNewIssue& values) {
    // Checked before anything is made, so bad values leave no folder behind.
    if (const std::string fault = NewIssueFault(values); !fault.empty()) return fault;
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
        return dir + " cannot be made: " + std::strerror(errno);
    // The folder is held open from here on: the emptiness check and the new files refer to this
    // descriptor, not to the path again. O_NOFOLLOW refuses a symbolic link as the last part of
    // dir.
    const TFd folder(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.Fd < 0) return dir + " cannot be opened as a folder: " + std::strerror(errno);
    if (!IsEmptyFolder(folder.Fd)) return dir + " is not empty; a new issue is written into a new folder";
    const TResource* names = FindResource(sample, TText(SampleFileNames));
    if (names == nullptr) return "the sample issue is not built into this program";
    std::string_view list(names->Bytes, names->Size);
    while (!list.empty()) {
        const std::string name(list.substr(0, list.find('\n')));
        // The last name may lack its newline, hence the min.
        list.remove_prefix(std::min(list.size(), name.size() + 1));
        // Resources are looked up by the file name up to its first dot: "issue.toml" is found as
        // "issue". Names without a resource are skipped.
        const TResource* r = FindResource(sample, TText(name.substr(0, name.find('.'))));
        if (r == nullptr || name.empty()) continue;
        const std::string bytes = name == ManifestFileName ? NewIssueManifest({r->Bytes, r->Size}, values)
                                                           : std::string(r->Bytes, r->Size);
        // O_EXCL makes an existing file an error instead of overwriting it.
        const TFd file(openat(folder.Fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (file.Fd < 0) return dir + "/" + name + " cannot be made: " + std::strerror(errno);
        // write may take only part of the bytes, so it is repeated from where it stopped; an empty
        // file skips the loop and is just created.
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(file.Fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return dir + "/" + name + " cannot be written: " + std::strerror(errno);
            done += static_cast<std::size_t>(n);
        }
    }
    return {};
}
