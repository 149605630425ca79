// Art packs from files, folders and archives. Members are read through
// libarchive straight into memory, a bounded amount at a time; an archive
// inside an archive is opened from its bytes in memory. Nothing in a pack
// ever names a place on the disk.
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

// Bytes of a file looked at to tell an archive by its mark.
constexpr std::size_t HeadSize = 264;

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

std::string ErrorOf(archive* a) {
    const char* why = archive_error_string(a);
    return why != nullptr ? why : "error";
}

// The formats a pack is opened with: no format that could take plain text
// for an archive, and the compression filters only where a tar may need
// them (their probing costs megabytes and time on every other archive).
// The library reads no ARJ: such archives are found and said to stay shut.
TArchive NewReader(bool filters) {
    TArchive a(archive_read_new());
    archive_read_support_format_zip(a.get());
    archive_read_support_format_7zip(a.get());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    archive_read_support_format_lha(a.get());
    archive_read_support_format_tar(a.get());
    if (filters) archive_read_support_filter_all(a.get());
    return a;
}

bool IsTar(const char* kind) { return std::string_view(kind) == "tar"; }

// Reads up to max bytes of the current member; false when it holds
// more or cannot be read, with the reason in problem.
bool ReadMember(archive* a, std::size_t max, std::string& bytes, std::string& problem) {
    bytes.clear();
    char buf[65536];
    for (;;) {
        const la_ssize_t n = archive_read_data(a, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            problem = "cannot be read: " + ErrorOf(a);
            return false;
        }
        if (bytes.size() + static_cast<std::size_t>(n) > max) {
            problem = "larger than " + MiB(max) + ": not read";
            return false;
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
}

// Moves to the regular file at index among the archive's files.
bool FindMember(archive* a, long index) {
    long at = -1;
    archive_entry* ae = nullptr;
    while (archive_read_next_header(a, &ae) >= ARCHIVE_WARN) {
        if (archive_entry_filetype(ae) != AE_IFREG) continue;
        if (++at == index) return true;
    }
    return false;
}

bool ReadHead(const std::string& path, std::string& head) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    head.resize(HeadSize);
    const ssize_t n = read(fd, head.data(), HeadSize);
    close(fd);
    head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return true;
}

// Where a member sits: the archive on the disk and its places inwards.
struct TPlace {
    std::string Path;
    std::vector<long> Members;
};

class TPackReader {
public:
    TArtPack& Pack;
    const TPackLimits& Limits;
    std::uint64_t Expanded = 0;  // bytes read out of archives, at every depth
    bool BudgetNoted = false;
    bool EntriesNoted = false;

    // label: the folder or archive being listed, for the line.
    bool Full(const std::string& label) {
        if (Pack.Entries.size() < Limits.EntriesMax) return false;
        if (!EntriesNoted)
            Pack.Problems.push_back(label + ": more than " + std::to_string(Limits.EntriesMax) +
                                    " files; the rest are not listed");
        EntriesNoted = true;
        return true;
    }

    bool Openable(const std::string& name, const char* kind) {
        if (std::string_view(kind) != "arj") return true;
        Pack.Problems.push_back(name + ": an ARJ archive, which cannot be opened here");
        return false;
    }

    void AddPath(const std::string& path, const std::string& name, bool named) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            Pack.Problems.push_back(name + ": " + std::strerror(errno));
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            AddFolder(path, name, named ? std::string() : name + "/");
            return;
        }
        if (!S_ISREG(st.st_mode)) return;
        std::string head;
        if (const char* kind = ReadHead(path, head) ? ArchiveKind(name, head) : nullptr) {
            if (!Openable(name, kind)) return;
            TArchive a = NewReader(IsTar(kind));
            if (archive_read_open_filename(a.get(), path.c_str(), 65536) != ARCHIVE_OK) {
                Pack.Problems.push_back(name + ": not a " + kind + " archive (" + ErrorOf(a.get()) + ")");
                return;
            }
            // Members of an archive named on the command line go by their own
            // paths; an archive found in a folder adds its path in front.
            List(a.get(), name, named ? std::string() : name + "/", kind, TPlace{path, {}}, 1);
            return;
        }
        AddFile(path, name, name);
    }

    // The files of a folder and of the folders below it, in name order; a
    // folder reached through a link is not entered, so no loop is walked.
    void AddFolder(const std::string& path, const std::string& label, const std::string& prefix) {
        DIR* dir = opendir(path.c_str());
        if (dir == nullptr) {
            Pack.Problems.push_back((prefix.empty() ? BaseName(path) : prefix) + ": cannot be opened: " +
                                    std::strerror(errno));
            return;
        }
        std::vector<std::string> names;
        while (const dirent* d = readdir(dir)) {
            const std::string n = d->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) {
            if (Full(label)) return;
            const std::string full = path + "/" + n;
            struct stat st {};
            if (lstat(full.c_str(), &st) != 0) continue;
            if (S_ISLNK(st.st_mode) && stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            AddPath(full, Shown(prefix + n), false);
        }
    }

    void AddFile(const std::string& path, const std::string& name, const std::string& label) {
        if (Full(label)) return;
        TArtEntry e;
        e.Name = Shown(name);
        e.Path = path;
        std::string bytes;
        if (ReadArtFile(path, Limits.FileMax, bytes, e.Problem)) Describe(e, bytes);
        Pack.Entries.push_back(std::move(e));
    }

    // The members of an open archive at depth (1: the one on the disk or
    // the one in memory the caller gave); label names it in lines, prefix
    // goes before its members' names.
    void List(archive* a, const std::string& label, const std::string& prefix, const char* kind, const TPlace& place,
              int depth) {
        long index = -1;
        archive_entry* ae = nullptr;
        for (;;) {
            const int r = archive_read_next_header(a, &ae);
            if (r == ARCHIVE_EOF) return;
            if (r < ARCHIVE_WARN) {
                Pack.Problems.push_back(label + (index < 0 ? std::string(": not a ") + kind + " archive"
                                                          : std::string(": damaged after its last listed file")) +
                                        " (" + ErrorOf(a) + ")");
                return;
            }
            if (archive_entry_filetype(ae) != AE_IFREG) continue;
            ++index;
            if (Full(label)) return;
            const char* entryName = archive_entry_pathname(ae);
            TArtEntry e;
            e.Name = Shown(prefix + (entryName ? entryName : ""));
            e.Path = place.Path;
            e.Members = place.Members;
            e.Members.push_back(index);
            Member(a, ae, std::move(e), label, depth);
        }
    }

    void Member(archive* a, archive_entry* ae, TArtEntry e, const std::string& label, int depth) {
        if (Expanded >= Limits.TotalMax) {
            if (!BudgetNoted)
                Pack.Problems.push_back(label + ": expands past " + MiB(Limits.TotalMax) + "; later files are not read");
            BudgetNoted = true;
            e.Problem = "not read: the pack expands too far";
            Pack.Entries.push_back(std::move(e));
            return;
        }
        std::string bytes;
        const std::uint64_t left = Limits.TotalMax - Expanded;
        const bool budgetBound = left < Limits.FileMax;
        const bool read = ReadMember(a, static_cast<std::size_t>(budgetBound ? left : Limits.FileMax), bytes, e.Problem);
        Expanded += bytes.size();
        if (!read) {
            e.Size = archive_entry_size_is_set(ae) ? static_cast<std::uint64_t>(archive_entry_size(ae)) : 0;
            if (budgetBound && e.Problem.starts_with("larger")) {
                e.Problem = "not read: the pack expands too far";
                Expanded = Limits.TotalMax;
            }
            Pack.Entries.push_back(std::move(e));
            return;
        }
        if (const char* kind = ArchiveKind(e.Name, bytes)) {
            if (depth < ArchiveDepthMax) {
                Nested(bytes, e, kind, depth + 1);
                return;
            }
            e.Size = bytes.size();
            e.Problem = "an archive inside " + std::to_string(ArchiveDepthMax) + " others: not opened";
            Pack.Entries.push_back(std::move(e));
            return;
        }
        Describe(e, bytes);
        Pack.Entries.push_back(std::move(e));
    }

    void Nested(const std::string& bytes, const TArtEntry& e, const char* kind, int depth) {
        if (!Openable(e.Name, kind)) return;
        TArchive a = NewReader(IsTar(kind));
        if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
            Pack.Problems.push_back(e.Name + ": not a " + kind + " archive (" + ErrorOf(a.get()) + ")");
            return;
        }
        List(a.get(), e.Name, e.Name + "/", kind, TPlace{e.Path, e.Members}, depth);
    }

    // Fills in what the listing shows from the entry's bytes.
    void Describe(TArtEntry& e, const std::string& bytes) {
        e.Size = bytes.size();
        e.Sauce = ReadSauce(bytes);
        if (e.Problem.empty() && !e.Sauce.Problem.empty()) e.Problem = "record: " + e.Sauce.Problem;
        if (IsModuleName(e.Name)) {
            e.Module = true;
            return;
        }
        e.Format = ArtFormatOf(e.Name, bytes, e.Sauce);
        if (e.Format == TArtFormat::None) return;
        e.Drawable = true;
        const TArtSize size = MeasureArt(e.Format, bytes, e.Sauce);
        e.Width = size.Width;
        e.Rows = size.Rows;
        if (e.Problem.empty() && !size.Problem.empty()) e.Problem = size.Problem;
        if (Pack.Description.empty() && Lower(BaseName(e.Name)) == "file_id.diz")
            Pack.Description = bytes.substr(0, std::min(e.Sauce.DataSize, PackDescriptionMax));
    }
};

struct TKindMark {
    const char* Kind;
    std::size_t At;
    std::string_view Mark;
};

const TKindMark KindMarks[] = {
    {"zip", 0, std::string_view("PK\x03\x04", 4)},   {"zip", 0, std::string_view("PK\x05\x06", 4)},
    {"7z", 0, std::string_view("7z\xbc\xaf\x27\x1c", 6)}, {"rar", 0, std::string_view("Rar!\x1a\x07", 6)},
    {"arj", 0, std::string_view("\x60\xea", 2)},     {"tar", 257, std::string_view("ustar", 5)},
};

struct TKindExt {
    const char* Kind;
    const char* Ext;
};

const TKindExt KindExts[] = {
    {"zip", ".zip"},  {"7z", ".7z"},   {"rar", ".rar"},      {"lha", ".lha"},  {"lha", ".lzh"},
    {"arj", ".arj"},  {"tar", ".tar"}, {"tar", ".tar.gz"},   {"tar", ".tgz"},  {"tar", ".tar.bz2"},
    {"tar", ".tbz2"}, {"tar", ".tbz"}, {"tar", ".tar.xz"},   {"tar", ".txz"},  {"tar", ".tar.zst"},
};

}  // namespace

bool IsTextArtName(std::string_view name) {
    const std::string n = Lower(name);
    for (const char* ext : {".ans", ".asc", ".diz", ".nfo", ".txt"})
        if (n.ends_with(ext)) return true;
    return false;
}

const char* ArchiveKind(std::string_view name, std::string_view head) {
    for (const TKindMark& m : KindMarks)
        if (head.size() >= m.At + m.Mark.size() && head.substr(m.At, m.Mark.size()) == m.Mark) return m.Kind;
    // An LHA header: its method ("-lh5-") after the header's size and sum.
    if (head.size() >= 7 && head[2] == '-' && head[3] == 'l' && (head[4] == 'h' || head[4] == 'z') && head[6] == '-')
        return "lha";
    const std::string n = Lower(name);
    for (const TKindExt& k : KindExts)
        if (n.ends_with(k.Ext)) return k.Kind;
    return nullptr;
}

bool IsModuleName(std::string_view name) {
    const std::string n = Lower(name);
    for (const char* ext : {".mod", ".s3m", ".xm", ".it", ".mptm", ".669", ".mtm", ".med", ".okt", ".stm", ".ult",
                            ".far", ".amf", ".dbm", ".dmf", ".dsm", ".mdl", ".psm", ".ptm", ".umx", ".mt2", ".imf",
                            ".j2b", ".gdm", ".mo3", ".digi", ".plm", ".sfx", ".stp"})
        if (n.ends_with(ext)) return true;
    return false;
}

bool IsPackArgument(const std::string& arg) {
    struct stat st {};
    return !arg.empty() && stat(arg.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

TArtPack OpenArtPack(const std::vector<std::string>& args, const TPackLimits& limits) {
    TArtPack pack;
    TPackReader reader{pack, limits};
    for (const std::string& arg : args) reader.AddPath(arg, BaseName(arg), true);
    pack.Name = args.size() == 1 ? BaseName(args[0]) : std::to_string(pack.Entries.size()) + " files";
    return pack;
}

TArtPack ReadArchiveBytes(std::string_view bytes, const std::string& name, const TPackLimits& limits) {
    TArtPack pack;
    pack.Name = name;
    TPackReader reader{pack, limits};
    const char* kind = ArchiveKind(name, bytes);
    TArchive a = NewReader(kind == nullptr || IsTar(kind));
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        pack.Problems.push_back(name + ": not a " + (kind ? kind : "known") + " archive");
        return pack;
    }
    reader.List(a.get(), name, std::string(), kind ? kind : "known", TPlace{}, 1);
    return pack;
}

bool ReadArtEntry(const TArtEntry& entry, std::string& bytes, std::string& problem, const TPackLimits& limits) {
    if (entry.Members.empty()) return ReadArtFile(entry.Path, limits.FileMax, bytes, problem);
    // One member is read again: every filter, whatever each archive is.
    TArchive a = NewReader(true);
    if (archive_read_open_filename(a.get(), entry.Path.c_str(), 65536) != ARCHIVE_OK) {
        problem = "the pack cannot be opened again";
        return false;
    }
    // Each archive inside is read whole, then opened from memory.
    std::string outer;
    for (std::size_t level = 0; level < entry.Members.size(); ++level) {
        if (!FindMember(a.get(), entry.Members[level])) {
            problem = "no longer in the pack";
            return false;
        }
        if (!ReadMember(a.get(), limits.FileMax, bytes, problem)) return false;
        if (level + 1 == entry.Members.size()) return true;
        outer.swap(bytes);
        a = NewReader(true);
        if (archive_read_open_memory(a.get(), outer.data(), outer.size()) != ARCHIVE_OK) {
            problem = "the pack cannot be opened again";
            return false;
        }
    }
    return true;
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
