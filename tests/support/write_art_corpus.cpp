// Writes the art corpus out as the fuzz targets' first inputs: for each
// reader the pieces of its format (without the header mark the target puts
// in front itself), and every piece for the format finder, its name's
// number first. Run by hand when the corpus changes: write_art_corpus DIR.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/support/art_corpus.h"

namespace fs = std::filesystem;

namespace {

struct TTarget {
    const char* Dir;
    const char* Ext;
    std::size_t MarkSize;
};

constexpr TTarget Targets[] = {
    {"bin_art", ".bin", 0},    {"xbin_art", ".xb", 5},       {"adf_art", ".adf", 0},       {"idf_art", ".idf", 4},
    {"tundra_art", ".tnd", 9}, {"pcboard_art", ".pcb", 0}, {"avatar_art", ".avt", 0},
};
// The format finder's names, in its order.
constexpr const char* FinderExts[] = {".ans", ".bin", ".xb", ".adf", ".idf", ".tnd", ".pcb", ".avt"};

void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_art_corpus DIR\n";
        return 2;
    }
    const fs::path dir = argv[1];
    for (const TCorpusPiece& p : ArtCorpus()) {
        const std::string stem = fs::path(p.Name).stem().string();
        const std::string ext = fs::path(p.Name).extension().string();
        for (const TTarget& t : Targets)
            if (ext == t.Ext) {
                // The binary-text target reads its width from its first byte.
                const std::string lead = std::string(t.Dir) == "bin_art" ? std::string(1, static_cast<char>(p.Width / 2)) : "";
                Write(dir / t.Dir / stem, lead + p.Bytes.substr(t.MarkSize));
            }
        for (std::size_t i = 0; i < std::size(FinderExts); ++i)
            if (ext == FinderExts[i]) Write(dir / "art_format" / stem, std::string(1, static_cast<char>(i)) + p.Bytes);
    }
    return 0;
}
