/*
 * Loads the plain files at the top of one folder into memory and offers them as resources.
 * ReadIssueFolder lists the names, sorts them, checks each and has ReadEntry open, measure and
 * read it; a refused file becomes a fault and the loop goes on, while passing the count or size
 * limit ends the listing or the loop. The accepted files live in a TIssueFolder, whose Store hands
 * out pointers into them, and ParseFolderManifest passes one of them to the manifest parser.
 */
#include "engine/issue_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/file_io.h"
#include "text/utf8.h"

namespace {

// A directory stream closed when it goes out of scope.
struct TDirStream {
    DIR* Dir = nullptr;
    explicit TDirStream(DIR* dir) : Dir(dir) {}
    TDirStream(const TDirStream&) = delete;
    TDirStream& operator=(const TDirStream&) = delete;
    ~TDirStream() {
        // closedir also closes the descriptor that fdopendir took over, so nothing else may close
        // it once Dir is set.
        if (Dir != nullptr) closedir(Dir);
    }
};

bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const TUtf8Char ch = DecodeUtf8Char(s.substr(i));
        if (ch.Status != TUtf8Status::Whole) return false;
        i += ch.Length;
    }
    return true;
}

// A name as it can be shown: bytes outside printable ASCII as \xNN.
std::string Printable(std::string_view s) {
    std::string out;
    for (const char ch : s) {
        // Without the cast a byte from 0x80 up could be negative and Hex[c >> 4] would index
        // before the table; 0xC3 gives 12 and 3, so "\xc3".
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(ch);
        } else {
            constexpr char Hex[] = "0123456789abcdef";
            out += "\\x";
            out.push_back(Hex[c >> 4]);
            out.push_back(Hex[c & 15]);
        }
    }
    return out;
}

bool IsResourceName(std::string_view s) {
    return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Works on ASCII letters and ignores the locale, so stored names and the names sought in Find are
// folded alike.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

bool EndsWith(std::string_view s, std::string_view end) {
    // The size test comes first because the unsigned subtraction would wrap for a name shorter
    // than the ending.
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

std::string SizeText(std::size_t n) { return std::to_string(n) + " bytes"; }

// Reads one directory entry into file, or returns what is wrong with it.
std::string ReadEntry(int dirFd, const std::string& name, std::size_t limit, TFolderFile& file) {
    // O_NOFOLLOW: a symbolic link (to a loop, or out of the folder) is not followed;
    // O_NONBLOCK: a FIFO does not wait for a writer.
    const TFd fd(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Fd < 0) {
        if (errno == ELOOP) return "is a symbolic link; an issue folder holds only plain files";
        return std::string("cannot be opened: ") + std::strerror(errno);
    }
    struct stat st {};
    // Asks about the open descriptor, not the name, so the file measured is the file read even if
    // the name is replaced meanwhile.
    if (fstat(fd.Fd, &st) != 0) return std::string("cannot be read: ") + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "is a folder; an issue folder holds only plain files, no folders";
    if (!S_ISREG(st.st_mode)) return "is not a plain file (a FIFO, socket or device); it is not read";
    const auto size = static_cast<std::size_t>(st.st_size);
    // Tested before anything is reserved, so an oversized file costs no memory.
    if (size > limit) return "is " + SizeText(size) + "; a file of an issue may have at most " + SizeText(limit);
    file.Bytes.clear();
    file.Bytes.reserve(size);
    // A file that grew since it was measured is read as far as it was.
    if (ReadAll(fd.Fd, size, file.Bytes) == TReadEnd::Failed)
        return std::string("cannot be read: ") + std::strerror(errno);
    return {};
}

}  // namespace

bool IsLeftOut(std::string_view name) {
    if (name.empty() || name[0] == '.') return true;
    // A lone "#" is both first and last character; the size test keeps it from counting as an
    // autosave.
    if (name.size() > 1 && name.front() == '#' && name.back() == '#') return true;
    return std::any_of(std::begin(LeftOutEnds), std::end(LeftOutEnds),
                       [&](const char* end) { return EndsWith(name, end); });
}

const TFolderFile* TIssueFolder::Find(std::string_view name) const {
    const std::string sought = Upper(std::string(name));
    for (const TFolderFile& f : Files)
        if (f.Name == sought) return &f;
    return nullptr;
}

const TResourceStore& TIssueFolder::Store() {
    // Rebuilt on each call, since Items points into the names and bytes of Files. Pointers is
    // filled once Items is complete: an Items that grew afterwards could move and leave the
    // pointers dangling.
    Items.clear();
    Pointers.clear();
    Items.reserve(Files.size());
    for (const TFolderFile& f : Files) Items.push_back(TResource{f.Name.c_str(), f.Bytes.data(), f.Bytes.size()});
    for (const TResource& r : Items) Pointers.push_back(&r);
    StoreValue = TResourceStore{Pointers.data(), Pointers.size()};
    return StoreValue;
}

TFolderRead ReadIssueFolder(const std::string& dir) {
    TFolderRead result;
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        result.Faults.push_back({"", 0, std::string("cannot be opened as a folder: ") + std::strerror(errno)});
        return result;
    }
    // fdopendir owns dirFd from here on; a second descriptor opens the files.
    const TFd filesFd(dup(dirFd));
    const TDirStream stream(fdopendir(dirFd));
    if (stream.Dir == nullptr || filesFd.Fd < 0) {
        // A failed fdopendir leaves the descriptor with its caller.
        if (stream.Dir == nullptr) close(dirFd);
        result.Faults.push_back({"", 0, std::string("cannot be read: ") + std::strerror(errno)});
        return result;
    }
    std::vector<std::string> names;
    while (const dirent* e = readdir(stream.Dir)) {
        const std::string name = e->d_name;
        if (IsLeftOut(name)) continue;
        if (names.size() == FolderFileLimit) {
            result.Faults.push_back({"", 0, "holds more than " + std::to_string(FolderFileLimit) + " files"});
            break;
        }
        names.push_back(name);
    }
    // readdir gives no fixed order; sorting by bytes settles which of two clashing names stays:
    // "LOGO.bin" sorts before "logo.ans" and wins.
    std::sort(names.begin(), names.end());
    auto folder = std::make_unique<TIssueFolder>();
    folder->Dir = dir;
    std::size_t total = 0;
    for (const std::string& name : names) {
        const std::string shown = Printable(name);
        if (!IsUtf8(name)) {
            result.Faults.push_back({shown, 0, "the file name is not UTF-8"});
            continue;
        }
        TFolderFile file;
        file.FileName = name;
        // Without a dot, find gives npos and substr takes the whole name; "intro.ans.txt" becomes
        // "INTRO".
        file.Name = Upper(name.substr(0, name.find('.')));
        if (!IsResourceName(file.Name)) {
            result.Faults.push_back(
                {shown, 0, "the name up to the first dot must be letters, digits and _, at most 64 of them"});
            continue;
        }
        const std::size_t limit = name == ManifestFileName ? ManifestLimit : FileLimit;
        const std::string wrong = ReadEntry(filesFd.Fd, name, limit, file);
        if (!wrong.empty()) {
            result.Faults.push_back({shown, 0, wrong});
            continue;
        }
        if (const TFolderFile* other = folder->Find(file.Name)) {
            result.Faults.push_back({shown, 0, "has the same name up to the first dot as " + other->FileName});
            continue;
        }
        total += file.Bytes.size();
        // The file that crosses the limit is dropped and later ones are not read; those already
        // stored stay.
        if (total > FolderLimit) {
            result.Faults.push_back({"", 0, "holds more than " + SizeText(FolderLimit)});
            break;
        }
        folder->Files.push_back(std::move(file));
    }
    result.Folder = std::move(folder);
    return result;
}

TManifestResult ParseFolderManifest(const TIssueFolder& folder) {
    const TFolderFile* manifest = nullptr;
    // Matches the full file name, case included; Find would accept any extension.
    for (const TFolderFile& f : folder.Files)
        if (f.FileName == ManifestFileName) manifest = &f;
    if (manifest == nullptr) {
        TManifestResult r;
        r.Faults.push_back({ManifestFileName, 0, "missing: every issue folder has one"});
        return r;
    }
    return ParseManifest(manifest->Bytes, ManifestFileName);
}
