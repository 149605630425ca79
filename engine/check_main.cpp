// The build's check of an issue folder before it is embedded:
//   vesk_issue_check DIR PLAYER TIMES
// prints every fault (file:line: what) and exits 1 when there is one. The
// modules are measured by the player library at the path PLAYER; a clean
// folder's track times are written to the file TIMES (TrackTimesText), so
// that the program built from it shows them on any machine, also where its
// player cannot be loaded.
//   vesk_issue_check --package DIR MAN_TEMPLATE OUT
// writes the files of the issue's package (package.cmake, changelog, man.1)
// into the folder OUT.
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "engine/issue_check.h"
#include "engine/issue_package.h"
#include "player/bassmod.h"
#include "text/file_io.h"

namespace {

TBassMusicGetLength PlayerLength = nullptr;

std::int32_t Measure(const char* bytes, std::size_t size) {
    if (size > 0x7FFFFFFF) return -1;
    return PlayerLength(1, bytes, 0, static_cast<std::int32_t>(size));
}

}  // namespace

// Writes the package's files for the issue in dir: package.cmake,
// changelog and man.1 (from the template page) in out.
int WritePackageFiles(const std::string& dir, const std::string& manTemplate, const std::string& out) {
    const TFolderRead read = ReadIssueFolder(dir);
    if (read.Folder == nullptr || !read.Faults.empty()) return 1;
    const TManifestResult manifest = ParseFolderManifest(*read.Folder);
    if (!manifest.Faults.empty()) return 1;
    std::string page;
    if (!ReadWholeFile(manTemplate, page)) {
        std::fprintf(stderr, "the man page %s cannot be read\n", manTemplate.c_str());
        return 2;
    }
    const std::pair<const char*, std::string> files[] = {
        {"package.cmake", IssuePackageCMake(manifest.Issue)},
        {"changelog", IssueChangelog(manifest.Issue)},
        {"man.1", IssueManPage(page, manifest.Issue)},
    };
    for (const auto& [name, text] : files) {
        std::ofstream f(out + "/" + name, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f.good()) return 2;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--package") return WritePackageFiles(argv[2], argv[3], argv[4]);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ISSUE_DIR PLAYER_LIBRARY TIMES_FILE\n", argv[0]);
        return 2;
    }
    void* player = dlopen(argv[2], RTLD_LAZY);
    if (player != nullptr)
        PlayerLength = reinterpret_cast<TBassMusicGetLength>(dlsym(player, "BASSMOD_MusicGetLength"));
    if (PlayerLength == nullptr) {
        std::fprintf(stderr, "%s: the player library %s cannot be loaded: %s\n", argv[0], argv[2], dlerror());
        return 2;
    }
    const std::vector<TIssueFault> faults = CheckIssueDir(argv[1], Measure);
    for (const TIssueFault& f : faults) std::fprintf(stderr, "%s\n", FaultLine(argv[1], f).c_str());
    if (!faults.empty()) return 1;
    std::ofstream times(argv[3], std::ios::binary | std::ios::trunc);
    times << TrackTimesText(argv[1], Measure);
    return times.good() ? 0 : 2;
}
