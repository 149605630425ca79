// Art packs from files, folders and zips. Members are read through
// libarchive straight into memory, a bounded amount at a time; nothing in a
// pack ever names a place on the disk.
#include "render/art_pack.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "text/file_io.h"

namespace {

struct TArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using TArchive = std::unique_ptr<archive, TArchiveFree>;

std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string BaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Shown(std::string_view name) {
    std::string r(name);
    for (char& c : r)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return r;
}

std::string MiB(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Fills in what the listing shows from the entry's bytes.
void Describe(TArtEntry& e, const std::string& bytes, std::string* description) {
    e.Size = bytes.size();
    e.Sauce = ReadSauce(bytes);
    if (e.Problem.empty() && !e.Sauce.Problem.empty()) e.Problem = "record: " + e.Sauce.Problem;
    e.Format = ArtFormatOf(e.Name, bytes, e.Sauce);
    if (e.Format == TArtFormat::None) return;
    e.Drawable = true;
    const TArtGrid grid = ReadArtCells(e.Format, bytes, e.Sauce);
    e.Width = grid.Width;
    e.Rows = grid.Rows;
    if (e.Problem.empty() && !grid.Problem.empty()) e.Problem = grid.Problem;
    const std::string_view art = std::string_view(bytes).substr(0, e.Sauce.DataSize);
    if (description != nullptr && description->empty() && Lower(BaseName(e.Name)) == "file_id.diz")
        *description = std::string(art.substr(0, PackDescriptionMax));
}

// Reads up to max bytes of the current member; false when it holds
// more or cannot be read, with the reason in problem.
bool ReadMember(archive* a, std::size_t max, std::string& bytes, std::string& problem) {
    bytes.clear();
    char buf[65536];
    for (;;) {
        const la_ssize_t n = archive_read_data(a, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            problem = std::string("cannot be read: ") + (archive_error_string(a) ? archive_error_string(a) : "error");
            return false;
        }
        if (bytes.size() + static_cast<std::size_t>(n) > max) {
            problem = "larger than " + MiB(max) + ": not read";
            return false;
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
}

void OpenZipFormats(archive* a) { archive_read_support_format_zip(a); }

void ListZip(TArtPack& pack, archive* a, const std::string& path, const std::string& name, const TPackLimits& limits) {
    std::uint64_t expanded = 0;
    long index = -1;
    bool budgetNoted = false;
    archive_entry* ae = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a, &ae);
        if (r == ARCHIVE_EOF) return;
        if (r < ARCHIVE_WARN) {
            const char* why = archive_error_string(a);
            pack.Problems.push_back(name +
                                    (index < 0 ? ": not a zip archive" : ": damaged after its last listed file") +
                                    (why ? std::string(" (") + why + ")" : std::string()));
            return;
        }
        if (archive_entry_filetype(ae) != AE_IFREG) continue;
        ++index;
        if (pack.Entries.size() >= limits.EntriesMax) {
            pack.Problems.push_back(name + ": more than " + std::to_string(limits.EntriesMax) +
                                    " files; the rest are not listed");
            return;
        }
        TArtEntry e;
        const char* entryName = archive_entry_pathname(ae);
        e.Name = Shown(entryName ? entryName : "");
        e.Path = path;
        e.Index = index;
        if (expanded >= limits.TotalMax) {
            if (!budgetNoted)
                pack.Problems.push_back(name + ": expands past " + MiB(limits.TotalMax) + "; later files are not read");
            budgetNoted = true;
            e.Problem = "not read: the pack expands too far";
            pack.Entries.push_back(std::move(e));
            continue;
        }
        std::string bytes;
        const std::uint64_t left = limits.TotalMax - expanded;
        const bool budgetBound = left < limits.FileMax;
        const bool read =
            ReadMember(a, static_cast<std::size_t>(budgetBound ? left : limits.FileMax), bytes, e.Problem);
        expanded += bytes.size();
        if (read) {
            Describe(e, bytes, &pack.Description);
        } else {
            e.Size = archive_entry_size_is_set(ae) ? static_cast<std::uint64_t>(archive_entry_size(ae)) : 0;
            if (budgetBound && e.Problem.starts_with("larger")) {
                e.Problem = "not read: the pack expands too far";
                expanded = limits.TotalMax;
            }
        }
        pack.Entries.push_back(std::move(e));
    }
}

bool IsZip(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char magic[4] = {};
    const bool zip = read(fd, magic, 4) == 4 && std::memcmp(magic, "PK\3\4", 4) == 0;
    close(fd);
    return zip || Lower(path).ends_with(".zip");
}

void AddFile(TArtPack& pack, const std::string& path, const std::string& name, const TPackLimits& limits) {
    if (pack.Entries.size() >= limits.EntriesMax) return;
    TArtEntry e;
    e.Name = Shown(name);
    e.Path = path;
    std::string bytes;
    if (ReadArtFile(path, limits.FileMax, bytes, e.Problem)) Describe(e, bytes, &pack.Description);
    pack.Entries.push_back(std::move(e));
}

void AddZip(TArtPack& pack, const std::string& path, const TPackLimits& limits) {
    TArchive a(archive_read_new());
    OpenZipFormats(a.get());
    if (archive_read_open_filename(a.get(), path.c_str(), 65536) != ARCHIVE_OK) {
        pack.Problems.push_back(BaseName(path) + ": not a zip archive (" +
                                (archive_error_string(a.get()) ? archive_error_string(a.get()) : "error") + ")");
        return;
    }
    ListZip(pack, a.get(), path, BaseName(path), limits);
}

void AddFolder(TArtPack& pack, const std::string& path, const TPackLimits& limits) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        pack.Problems.push_back(BaseName(path) + ": cannot be opened: " + std::strerror(errno));
        return;
    }
    std::vector<std::string> names;
    while (const dirent* d = readdir(dir)) {
        const std::string n = d->d_name;
        if (n == "." || n == "..") continue;
        struct stat st {};
        if (stat((path + "/" + n).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(n);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    if (names.size() > limits.EntriesMax)
        pack.Problems.push_back(BaseName(path) + ": more than " + std::to_string(limits.EntriesMax) +
                                " files; the rest are not listed");
    for (const std::string& n : names) AddFile(pack, path + "/" + n, n, limits);
}

}  // namespace

bool IsTextArtName(std::string_view name) {
    const std::string n = Lower(name);
    for (const char* ext : {".ans", ".asc", ".diz", ".nfo", ".txt"})
        if (n.ends_with(ext)) return true;
    return false;
}

bool IsPackArgument(const std::string& arg) {
    struct stat st {};
    return !arg.empty() && stat(arg.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

TArtPack OpenArtPack(const std::vector<std::string>& args, const TPackLimits& limits) {
    TArtPack pack;
    for (const std::string& arg : args) {
        struct stat st {};
        if (stat(arg.c_str(), &st) != 0) {
            pack.Problems.push_back(BaseName(arg) + ": " + std::strerror(errno));
            continue;
        }
        if (S_ISDIR(st.st_mode))
            AddFolder(pack, arg, limits);
        else if (IsZip(arg))
            AddZip(pack, arg, limits);
        else
            AddFile(pack, arg, BaseName(arg), limits);
    }
    pack.Name = args.size() == 1 ? BaseName(args[0]) : std::to_string(pack.Entries.size()) + " files";
    return pack;
}

TArtPack ReadZipBytes(std::string_view bytes, const std::string& name, const TPackLimits& limits) {
    TArtPack pack;
    pack.Name = name;
    TArchive a(archive_read_new());
    OpenZipFormats(a.get());
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        pack.Problems.push_back(name + ": not a zip archive");
        return pack;
    }
    ListZip(pack, a.get(), std::string(), name, limits);
    return pack;
}

bool ReadArtEntry(const TArtEntry& entry, std::string& bytes, std::string& problem, const TPackLimits& limits) {
    if (entry.Index < 0) return ReadArtFile(entry.Path, limits.FileMax, bytes, problem);
    TArchive a(archive_read_new());
    OpenZipFormats(a.get());
    if (archive_read_open_filename(a.get(), entry.Path.c_str(), 65536) != ARCHIVE_OK) {
        problem = "the pack cannot be opened again";
        return false;
    }
    long index = -1;
    archive_entry* ae = nullptr;
    while (archive_read_next_header(a.get(), &ae) >= ARCHIVE_WARN) {
        if (archive_entry_filetype(ae) != AE_IFREG) continue;
        if (++index == entry.Index) return ReadMember(a.get(), limits.FileMax, bytes, problem);
    }
    problem = "no longer in the pack";
    return false;
}

bool ReadArtFile(const std::string& path, std::size_t max, std::string& bytes, std::string& problem) {
    const TFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Fd < 0) {
        problem = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    bytes.clear();
    switch (ReadAll(fd.Fd, max, bytes)) {
    case TReadEnd::Whole: return true;
    case TReadEnd::Failed: problem = std::string("cannot be read: ") + std::strerror(errno); return false;
    case TReadEnd::TooLarge: problem = "larger than " + MiB(max) + ": not read"; return false;
    }
    return false;
}
