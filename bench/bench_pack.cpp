// Art packs: how long a pack of 1,000 generated pieces takes to open and to
// become the browser's list (from a zip and from a folder), and the peak
// memory of opening a zip of 100 MB, measured in a child process of its own
// so that the bench's own buffers do not count.
#include <archive.h>
#include <archive_entry.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "browser/art_browser.h"
#include "render/art_pack.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SmallPieces = 1000;
constexpr int Runs = 5;
constexpr std::size_t BigZipBytes = 100u << 20;
constexpr std::size_t BigMemberBytes = 256u << 10;

std::string Record(int n, std::size_t size) {
    auto field = [](std::string s, std::size_t len) {
        s.resize(len, ' ');
        return s;
    };
    std::string r =
        "SAUCE00" + field("piece " + std::to_string(n), 35) + field("quill", 20) + field("tidewater", 20) + "19960412";
    for (int i = 0; i < 4; ++i) r += static_cast<char>((size >> (8 * i)) & 0xff);
    r += std::string("\x01\x01\x50\x00\x19\x00\x00\x00\x00\x00\x00\x00", 12);
    r += std::string("IBM VGA") + std::string(15, '\0');
    return r;
}

// A piece of about 4 KB: 25 rows of shaded blocks in changing colours.
std::string Piece(int n, std::mt19937& rng) {
    std::string s;
    for (int row = 0; row < 25; ++row) {
        s += "\x1b[0;" + std::to_string(30 + rng() % 8) + ";" + std::to_string(40 + rng() % 8) + "m";
        for (int col = 0; col < 79; ++col) s += static_cast<char>(176 + rng() % 4);
        s += "\r\n";
    }
    const std::size_t size = s.size();
    return s + '\x1a' + Record(n, size);
}

// Noise of code page 437 art bytes, which deflate cannot shrink much, so a
// zip of it is as large as the art it holds.
std::string Noise(std::size_t bytes, std::mt19937& rng) {
    std::string s(bytes, ' ');
    for (char& c : s) c = static_cast<char>(32 + rng() % 224);
    return s;
}

void WriteZip(const std::string& path, int members, const std::function<std::string(int)>& make) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, path.c_str());
    for (int i = 0; i < members; ++i) {
        const std::string bytes = make(i);
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, ("art/piece" + std::to_string(i) + ".ans").c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
        archive_write_header(a, e);
        archive_write_data(a, bytes.data(), bytes.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

double OpenAndListMs(const std::string& arg, std::size_t& listed) {
    double best = 1e9;
    for (int run = 0; run < Runs; ++run) {
        const auto t0 = Clock::now();
        const TArtPack pack = OpenArtPack({arg});
        std::vector<std::string> rows;
        for (const TArtEntry& e : pack.Entries) rows.push_back(BrowserRow(e).Str());
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        best = std::min(best, ms);
        listed = rows.size();
    }
    return best;
}

// Peak resident memory, in MB, of a child that opens the pack.
double PeakMemoryMb(const std::string& zip, std::size_t& listed, double& ms) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const auto t0 = Clock::now();
        const TArtPack pack = OpenArtPack({zip});
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        const double out[3] = {ru.ru_maxrss / 1024.0, static_cast<double>(pack.Entries.size()), took};
        if (write(fds[1], out, sizeof out) != sizeof out) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    double in[3] = {-1, 0, 0};
    if (read(fds[0], in, sizeof in) != sizeof in) in[0] = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    listed = static_cast<std::size_t>(in[1]);
    ms = in[2];
    return in[0];
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/vesk-bench-pack.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const fs::path dir = tmpl;
    std::mt19937 rng(7);

    const std::string small = (dir / "thousand.zip").string();
    WriteZip(small, SmallPieces, [&](int i) { return Piece(i, rng); });
    fs::create_directories(dir / "folder");
    for (int i = 0; i < SmallPieces; ++i)
        std::ofstream(dir / "folder" / ("piece" + std::to_string(i) + ".ans"), std::ios::binary) << Piece(i, rng);

    std::size_t listed = 0;
    const double zipMs = OpenAndListMs(small, listed);
    std::printf("pack of %d pieces, zip of %.1f MB: opened and listed in %.1f ms (%zu rows, best of %d)\n", SmallPieces,
                fs::file_size(small) / 1048576.0, zipMs, listed, Runs);
    const double folderMs = OpenAndListMs((dir / "folder").string(), listed);
    std::printf("folder of %d pieces: opened and listed in %.1f ms (%zu rows, best of %d)\n", SmallPieces, folderMs,
                listed, Runs);

    const std::string big = (dir / "hundred.zip").string();
    const int members = static_cast<int>(BigZipBytes / BigMemberBytes);
    WriteZip(big, members, [&](int) { return Noise(BigMemberBytes, rng); });
    double bigMs = 0;
    const double peak = PeakMemoryMb(big, listed, bigMs);
    std::printf("zip of %.1f MB (%d members of %zu KB): peak memory %.1f MB while opening, %zu listed in %.0f ms\n",
                fs::file_size(big) / 1048576.0, members, BigMemberBytes >> 10, peak, listed, bigMs);
    fs::remove_all(dir);
    return 0;
}
