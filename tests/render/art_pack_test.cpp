// Art packs from zips, folders and files: what the listing holds, and bad
// input (members past the bounds, a pack that expands too far, paths that
// climb out, too many files, junk and damaged zips), which each give a line
// while the rest of the pack is still listed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "render/art_pack.h"
#include "tests/support/sauce_maker.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_maker.h"

namespace fs = std::filesystem;

namespace {

std::string Rows(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\x1b[1;3" + std::to_string(i % 8) + "mrow " + std::to_string(i) + "\r\n";
    return s;
}

class PackTest : public ::testing::Test {
protected:
    const test_support::TTempDir Tmp{"vesk-pack-test"};
    const fs::path Dir = Tmp.Path;
    fs::path Write(const std::string& name, const std::string& bytes) const {
        const fs::path p = Dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

TEST_F(PackTest, AZipListsItsFilesWithCreditsRowsAndDescription) {
    const std::string zip = MakeZip({
        {"pack/", ""},
        {"pack/HARBOUR.ANS", WithRecord(Rows(40), Credits("night harbour"))},
        {"pack/wide.ans", WithRecord(std::string(132, 'w') + "\r\n", Credits("long pier", 132, 1))},
        {"pack/FILE_ID.DIZ", "tidewater pack 7\r\nfour pieces\r\n"},
        {"pack/logo.png", "\x89PNG junk"},
        {"pack/readme.txt", "plain words\n"},
    });
    const TArtPack p = ReadArchiveBytes(zip, "tide7.zip");
    EXPECT_TRUE(p.Problems.empty()) << p.Problems[0];
    ASSERT_EQ(p.Entries.size(), 5u);  // the folder is no file
    const TArtEntry& harbour = p.Entries[0];
    EXPECT_EQ(harbour.Name, "pack/HARBOUR.ANS");
    EXPECT_EQ(harbour.Members, std::vector<long>{0});
    EXPECT_TRUE(harbour.Drawable);
    EXPECT_EQ(harbour.Sauce.Title, "night harbour");
    EXPECT_EQ(harbour.Sauce.Author, "quill");
    EXPECT_EQ(harbour.Sauce.Group, "tidewater");
    EXPECT_EQ(harbour.Rows, 40);  // counted, though the record says 25
    EXPECT_EQ(harbour.Problem, "");
    EXPECT_EQ(p.Entries[1].Width, 132);
    EXPECT_EQ(p.Entries[1].Rows, 1);
    EXPECT_EQ(p.Description, "tidewater pack 7\r\nfour pieces\r\n");
    EXPECT_FALSE(p.Entries[3].Drawable);
    EXPECT_EQ(p.Entries[3].Name, "pack/logo.png");
    EXPECT_TRUE(p.Entries[4].Drawable);
    EXPECT_FALSE(p.Entries[4].Sauce.Present());
}

TEST_F(PackTest, MembersPastTheBoundsAreListedUnread) {
    TPackLimits limits;
    limits.FileMax = 1 << 20;
    limits.TotalMax = 3 << 20;
    TZipMembers members = {{"bomb.ans", std::string(5 << 20, '\0')}, {"after.ans", "still here\r\n"}};
    for (int i = 0; i < 6; ++i) members.push_back({"fill" + std::to_string(i) + ".ans", std::string(900 << 10, 'x')});
    const TArtPack p = ReadArchiveBytes(MakeZip(members), "bomb.zip", limits);
    ASSERT_EQ(p.Entries.size(), 8u);
    EXPECT_EQ(p.Entries[0].Problem, "larger than 1 MB: not read");
    EXPECT_FALSE(p.Entries[0].Drawable);
    EXPECT_TRUE(p.Entries[1].Drawable);
    EXPECT_EQ(p.Entries[1].Problem, "");
    // 1 MB of the bomb and 900 KB of each filler count against the 3 MB.
    EXPECT_TRUE(p.Entries[2].Drawable);
    EXPECT_TRUE(p.Entries[3].Drawable);
    EXPECT_EQ(p.Entries[4].Problem, "not read: the pack expands too far");
    for (std::size_t i = 5; i < 8; ++i) EXPECT_EQ(p.Entries[i].Problem, "not read: the pack expands too far");
    ASSERT_EQ(p.Problems.size(), 1u);
    EXPECT_EQ(p.Problems[0], "bomb.zip: expands past 3 MB; later files are not read");
}

TEST_F(PackTest, TheDefaultBoundStopsAMemberThatExpandsFar) {
    const TArtPack p = ReadArchiveBytes(MakeZip({{"zeros.ans", std::string(20 << 20, '\0')}, {"ok.asc", "ok"}}), "z.zip");
    ASSERT_EQ(p.Entries.size(), 2u);
    EXPECT_EQ(p.Entries[0].Problem, "larger than 8 MB: not read");
    EXPECT_TRUE(p.Entries[1].Drawable);
}

TEST_F(PackTest, PathsThatClimbOutAreOnlyNamesAndNothingIsWritten) {
    const fs::path work = Dir / "a" / "b";
    fs::create_directories(work);
    const fs::path before = fs::current_path();
    fs::current_path(work);
    const TArtPack p = ReadArchiveBytes(
        MakeZip({{"../../escaped.ans", "x"}, {"/tmp/absolute.ans", "y"}, {"ok\x1b[2Jname.ans", "z"}}), "climb.zip");
    fs::current_path(before);
    ASSERT_EQ(p.Entries.size(), 3u);
    EXPECT_EQ(p.Entries[0].Name, "../../escaped.ans");
    EXPECT_EQ(p.Entries[2].Name, "ok?[2Jname.ans");  // a control byte in a name never reaches the terminal
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(Dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 0u);
    EXPECT_FALSE(fs::exists("/tmp/absolute.ans"));
}

TEST_F(PackTest, TooManyFilesAreCutWithALine) {
    TPackLimits limits;
    limits.EntriesMax = 50;
    TZipMembers members;
    for (int i = 0; i < 120; ++i) members.push_back({"f" + std::to_string(i) + ".asc", "a"});
    const TArtPack p = ReadArchiveBytes(MakeZip(members), "many.zip", limits);
    EXPECT_EQ(p.Entries.size(), 50u);
    ASSERT_EQ(p.Problems.size(), 1u);
    EXPECT_EQ(p.Problems[0], "many.zip: more than 50 files; the rest are not listed");
}

TEST_F(PackTest, AHundredThousandFiles) {
    TZipMembers members;
    for (int i = 0; i < 100000; ++i) members.push_back({std::to_string(i), ""});
    const TArtPack p = ReadArchiveBytes(MakeZip(members), "huge.zip");
    EXPECT_EQ(p.Entries.size(), 10000u);
    ASSERT_EQ(p.Problems.size(), 1u);
    EXPECT_EQ(p.Problems[0], "huge.zip: more than 10000 files; the rest are not listed");
}

TEST_F(PackTest, JunkAndDamagedZips) {
    std::string junk;
    for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 7919) % 251);
    const TArtPack j = ReadArchiveBytes(junk, "junk.zip");
    EXPECT_TRUE(j.Entries.empty());
    ASSERT_EQ(j.Problems.size(), 1u);
    EXPECT_TRUE(j.Problems[0].starts_with("junk.zip: not a zip archive")) << j.Problems[0];

    const std::string whole = MakeZip({{"one.ans", Rows(3)}, {"two.ans", std::string(40000, 'q')}});
    const TArtPack cut = ReadArchiveBytes(whole.substr(0, whole.size() / 2), "cut.zip");
    ASSERT_GE(cut.Entries.size(), 1u);
    EXPECT_EQ(cut.Entries[0].Name, "one.ans");
    EXPECT_TRUE(cut.Entries[0].Drawable);
    EXPECT_FALSE(cut.Problems.empty() && cut.Entries.back().Problem.empty());
}

TEST_F(PackTest, AFolderListsItsFilesInOrderAndAZipFileOnDiskReadsAgain) {
    Write("b.ans", WithRecord(Rows(2), Credits("second")));
    Write("a.nfo", "info\r\n");
    Write("sub/deeper.ans", "listed too");
    Write("FILE_ID.DIZ", "folder pack\r\n");
    const TArtPack p = OpenArtPack({Dir.string()});
    EXPECT_TRUE(p.Problems.empty());
    ASSERT_EQ(p.Entries.size(), 4u);
    EXPECT_EQ(p.Entries[0].Name, "FILE_ID.DIZ");
    EXPECT_EQ(p.Entries[1].Name, "a.nfo");
    EXPECT_EQ(p.Entries[2].Sauce.Title, "second");
    EXPECT_EQ(p.Entries[3].Name, "sub/deeper.ans");
    EXPECT_EQ(p.Description, "folder pack\r\n");

    const fs::path zip = Write("pack.zip", MakeZip({{"x.ans", "first"}, {"d/", ""}, {"y.ans", "second one"}}));
    const TArtPack z = OpenArtPack({zip.string()});
    ASSERT_EQ(z.Entries.size(), 2u);
    std::string bytes, problem;
    ASSERT_TRUE(ReadArtEntry(z.Entries[1], bytes, problem)) << problem;
    EXPECT_EQ(bytes, "second one");
    ASSERT_TRUE(ReadArtEntry(p.Entries[1], bytes, problem)) << problem;
    EXPECT_EQ(bytes, "info\r\n");
}

TEST_F(PackTest, FileArgumentsAndOnesThatAreNotThere) {
    const fs::path one = Write("one.ans", "1");
    const fs::path fake = Write("fake.zip", "this is no zip at all");
    const TArtPack p = OpenArtPack({one.string(), (Dir / "missing.ans").string(), fake.string()});
    ASSERT_EQ(p.Entries.size(), 1u);
    EXPECT_EQ(p.Entries[0].Name, "one.ans");
    ASSERT_EQ(p.Problems.size(), 2u);
    EXPECT_EQ(p.Problems[0], "missing.ans: No such file or directory");
    EXPECT_TRUE(p.Problems[1].starts_with("fake.zip: not a zip archive")) << p.Problems[1];
    EXPECT_TRUE(IsPackArgument(one.string()));
    EXPECT_TRUE(IsPackArgument(Dir.string()));
    EXPECT_FALSE(IsPackArgument((Dir / "missing.ans").string()));
    EXPECT_FALSE(IsPackArgument("--ascii"));
    EXPECT_FALSE(IsPackArgument(""));
}

// Archives inside folders and archives open as folders of their own, to a
// depth of three, each piece named by its whole path and read again from it.
TEST_F(PackTest, ArchivesInsideFoldersAndArchivesOpenAsFolders) {
    const std::string piece = WithRecord(Rows(3), Credits("deep harbour"));
    const std::string sevenZip = MakeArchive("7zip", {{"art/piece.ans", piece}, {"tune.xm", "Extended Module: x"}});
    const std::string tarGz = MakeArchive("ustar", {{"t.asc", "tar text\r\n"}}, "gzip");
    Write("a/b/pack.zip", MakeZip({{"inner.7z", sevenZip}, {"more.tar.gz", tarGz}, {"top.ans", "top"}}));
    Write("a/loose.nfo", "loose\r\n");
    // A link back up is not walked into.
    fs::create_directory_symlink(Dir / "a", Dir / "a" / "b" / "up");
    const TArtPack p = OpenArtPack({Dir.string()});
    EXPECT_TRUE(p.Problems.empty()) << p.Problems[0];
    std::vector<std::string> names;
    for (const TArtEntry& e : p.Entries) names.push_back(e.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"a/b/pack.zip/inner.7z/art/piece.ans", "a/b/pack.zip/inner.7z/tune.xm",
                                               "a/b/pack.zip/more.tar.gz/t.asc", "a/b/pack.zip/top.ans",
                                               "a/loose.nfo"}));
    ASSERT_EQ(p.Entries.size(), 5u);
    const TArtEntry& deep = p.Entries[0];
    EXPECT_TRUE(deep.Drawable);
    EXPECT_EQ(deep.Sauce.Title, "deep harbour");
    EXPECT_EQ(deep.Rows, 3);
    EXPECT_EQ(deep.Members, (std::vector<long>{0, 0}));
    EXPECT_TRUE(p.Entries[1].Module);
    EXPECT_FALSE(p.Entries[1].Drawable);
    std::string bytes, problem;
    ASSERT_TRUE(ReadArtEntry(deep, bytes, problem)) << problem;
    EXPECT_EQ(bytes, piece);
    ASSERT_TRUE(ReadArtEntry(p.Entries[2], bytes, problem)) << problem;
    EXPECT_EQ(bytes, "tar text\r\n");
    ASSERT_TRUE(ReadArtEntry(p.Entries[3], bytes, problem)) << problem;
    EXPECT_EQ(bytes, "top");

    // The same zip named on the command line: its members by their own paths.
    const TArtPack z = OpenArtPack({(Dir / "a" / "b" / "pack.zip").string()});
    ASSERT_EQ(z.Entries.size(), 4u);
    EXPECT_EQ(z.Entries[0].Name, "inner.7z/art/piece.ans");
}

TEST_F(PackTest, AnArchiveInsideThreeOthersStaysShut) {
    std::string nested = MakeZip({{"deepest.ans", "four down"}});
    for (const char* name : {"three.zip", "two.zip", "one.zip"}) nested = MakeZip({{name, nested}, {"here.asc", name}});
    const TArtPack p = ReadArchiveBytes(nested, "top.zip");
    std::vector<std::string> names;
    for (const TArtEntry& e : p.Entries) names.push_back(e.Name + (e.Problem.empty() ? "" : " (" + e.Problem + ")"));
    EXPECT_EQ(names, (std::vector<std::string>{
                         "one.zip/two.zip/three.zip (an archive inside 3 others: not opened)",
                         "one.zip/two.zip/here.asc",
                         "one.zip/here.asc",
                         "here.asc",
                     }));
}

// A bomb of archives in archives: every byte read at every depth counts
// against the one bound of the pack, and no member past the bound of one
// file is read.
TEST_F(PackTest, ANestedBombStaysWithinTheBounds) {
    const std::string zeros(4 << 20, '\0');
    const std::string inner = MakeZip({{"z1.bin", zeros}, {"z2.bin", zeros}, {"z3.bin", zeros}, {"z4.bin", zeros}});
    TZipMembers middle;
    for (int i = 0; i < 10; ++i) middle.push_back({"m" + std::to_string(i) + ".zip", inner});
    const std::string middleZip = MakeZip(middle);
    TZipMembers outer;
    for (int i = 0; i < 10; ++i) outer.push_back({"o" + std::to_string(i) + ".zip", middleZip});
    outer.push_back({"huge.ans", std::string(64 << 20, '\0')});
    const std::string bomb = MakeZip(outer);
    ASSERT_LT(bomb.size(), 4u << 20);  // 1.6 GB packed small
    TPackLimits limits;
    limits.TotalMax = 64ull << 20;
    const TArtPack p = ReadArchiveBytes(bomb, "bomb.zip", limits);
    std::uint64_t read = 0;
    std::size_t unread = 0;
    for (const TArtEntry& e : p.Entries) {
        if (e.Problem.empty()) read += e.Size;
        unread += e.Problem == "not read: the pack expands too far";
        EXPECT_LE(e.Size, limits.FileMax) << e.Name;
    }
    EXPECT_LE(read, limits.TotalMax);
    EXPECT_GT(unread, 0u);
    EXPECT_LE(p.Entries.size(), limits.EntriesMax);
    ASSERT_FALSE(p.Problems.empty());
    EXPECT_TRUE(p.Problems[0].ends_with("expands past 64 MB; later files are not read")) << p.Problems[0];
}

TEST(ArchiveKinds, ByMarkOrByName) {
    const struct {
        const char* Name;
        std::string Head;
        const char* Kind;
    } cases[] = {
        {"x", "PK\x03\x04rest", "zip"},
        {"x", std::string("7z\xbc\xaf\x27\x1c", 6), "7z"},
        {"x", "Rar!\x1a\x07\x01", "rar"},
        {"x", std::string("\x1f\x00-lh5-abc", 10), "lha"},
        {"x", "\x60\xea\x10", "arj"},
        {"x", std::string(257, '\0') + "ustar", "tar"},
        {"PACK.LZH", "junk", "lha"},
        {"music.tar.xz", "junk", "tar"},
        {"old.ARJ", "junk", "arj"},
        {"piece.ans", "\x1b[0m", nullptr},
        {"notes.txt", "PK is a word", nullptr},
    };
    for (const auto& c : cases) {
        const char* kind = ArchiveKind(c.Name, c.Head);
        EXPECT_EQ(kind ? std::string(kind) : "none", c.Kind ? std::string(c.Kind) : "none") << c.Name;
    }
    for (const char* n : {"a.mod", "B.S3M", "c.xm", "d.it", "e.mptm"}) EXPECT_TRUE(IsModuleName(n)) << n;
    for (const char* n : {"a.ans", "it", "a.bin"}) EXPECT_FALSE(IsModuleName(n)) << n;
}

TEST_F(PackTest, AnArjArchiveIsFoundAndLeftShut) {
    const fs::path arj = Write("old.arj", "\x60\xea junk");
    const TArtPack p = OpenArtPack({arj.string()});
    EXPECT_TRUE(p.Entries.empty());
    ASSERT_EQ(p.Problems.size(), 1u);
    EXPECT_EQ(p.Problems[0], "old.arj: an ARJ archive, which cannot be opened here");
}

TEST(ArtNames, TextArtExtensionsInAnyCase) {
    for (const char* n : {"a.ans", "B.ASC", "file_id.diz", "x.NfO", "read.txt", "dir/deep.ans"})
        EXPECT_TRUE(IsTextArtName(n)) << n;
    for (const char* n : {"a.png", "ans", "a.ans.gz", "a.xb", "", "a.bin"}) EXPECT_FALSE(IsTextArtName(n)) << n;
}

}  // namespace
