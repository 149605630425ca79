// The resource store in-process: the embedded bytes against the files they
// came from, case-blind lookup, writing into files, and ShowResource with
// its temporary file. Failures that end the program run as death tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "shell/fatal_error.h"
#include "engine/resource_store.h"
#include "shell/resource_files.h"
#include "shell/work_dir.h"
#include "term/console.h"
#include "tests/support/console_fixture.h"
#include "text/file_io.h"
#include "text/text_helpers.h"

// Checks the store in three stages: lookup against the source files, WriteResource into a scratch
// directory, and ShowResource on a console. Most tests use this small fixture store, and one
// compares the built-in store with the files it is made from. The helpers ReadFile, Bytes and
// NameOf bring files and resources into a form that can be compared. The ShowResource tests need
// the working directory made first and change global console settings, which their fixture sets
// again after each test.
extern const TResourceStore FixtureResources;

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened reads as
// "", the same as an empty one.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes the length from Size, so zero bytes inside a resource do not end the copy.
std::string Bytes(const TResource& r) { return {r.Bytes, r.Size}; }

// Drops the directory and everything from the first dot, then uppercases: "sub/logo.ans" gives
// "LOGO". Files with the same stem in different subdirectories therefore share one name. The cast
// to unsigned char is needed because toupper is undefined for negative values.
std::string NameOf(const fs::path& p) {
    std::string stem = p.filename().string();
    stem = stem.substr(0, stem.find('.'));
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return stem;
}

// Every file of dir (but skip) is in the store under its name, byte for
// byte; returns how many there were.
std::size_t ExpectFilesInStore(const TResourceStore& store, const fs::path& dir, const std::string& skip) {
    std::size_t files = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().filename() == skip) continue;
        // Counted before the lookup, so a file missing from the store still counts in the total
        // the caller compares.
        ++files;
        const TResource* r = FindResource(store, TText(NameOf(e.path())));
        if (r == nullptr) {
            ADD_FAILURE() << e.path() << " is not in the store";
            continue;
        }
        const std::string file = ReadFile(e.path());
        // Compared inside EXPECT_TRUE so that a mismatch reports the two sizes rather than
        // printing both contents.
        EXPECT_TRUE(Bytes(*r) == file) << e.path() << ": " << r->Size << " bytes embedded, " << file.size()
                                       << " in the file";
    }
    return files;
}

TEST(ResourceStore, FixtureFilesComeOutByteForByte) {
    // The helper proves that each file is in the store; the equal count shows that the store holds
    // no further entries.
    EXPECT_EQ(ExpectFilesInStore(FixtureResources, FIXTURE_DIR, ""), FixtureResources.Count);
    const TResource* all = FindResource(FixtureResources, "allbytes");
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->Size, 768u);
    // 768 bytes are three runs of 0 to 255, so byte 300 must be 44. Without the cast, values above
    // 127 would be negative where char is signed.
    for (std::size_t i = 0; i < all->Size; ++i) ASSERT_EQ(static_cast<unsigned char>(all->Bytes[i]), i % 256);
    EXPECT_NE(Bytes(*FindResource(FixtureResources, "article_hdr_asc")).find("\r\n"), std::string::npos);
    EXPECT_EQ(FindResource(FixtureResources, "empty")->Size, 0u);
}

TEST(ResourceStore, BuiltInResourcesAreTheFilesUnderResources) {
    // The player and the track times come from outside RESOURCE_DIR, so each is checked by itself
    // below and adds one to the expected count.
    std::size_t expected = ExpectFilesInStore(BuiltinResources, RESOURCE_DIR, "CMakeLists.txt");
    const TResource* player = FindResource(BuiltinResources, "bassmodl");
    ASSERT_NE(player, nullptr);
    const std::string file = ReadFile(PLAYER_FILE);
    EXPECT_TRUE(Bytes(*player) == file) << player->Size << " bytes embedded, " << file.size() << " in " << PLAYER_FILE;
    ++expected;
    // The build's measure of the tracks, one line a track.
    const TResource* times = FindResource(BuiltinResources, "track-times");
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(Bytes(*times), ReadFile(TRACK_TIMES_FILE));
    ++expected;
    EXPECT_EQ(BuiltinResources.Count, expected);
}

TEST(ResourceStore, LookupIgnoresLetterCase) {
    for (const char* name : {"ARTICLE_HDR_ASC", "article_hdr_asc", "Article_Hdr_Asc", "aRTICLE_hDR_aSC"}) {
        const TResource* r = FindResource(FixtureResources, name);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_STREQ(r->Name, "ARTICLE_HDR_ASC");
    }
    const TText suffix = "_asc";
    // Compares pointers: a name joined at run time must find the very same entry, not just equal
    // bytes.
    EXPECT_EQ(FindResource(FixtureResources, TText("article_hdr") + suffix),
              FindResource(FixtureResources, "ARTICLE_HDR_ASC"));
    // A prefix, a name with its extension, an empty name and a trailing space must all miss: only
    // letter case is forgiven.
    for (const char* name : {"article_hdr", "article_hdr_asc.asc", "", "logo_asc", "logo "}) {
        EXPECT_EQ(FindResource(FixtureResources, name), nullptr) << "'" << name << "'";
    }
}

class StoreFiles : public ::testing::Test {
protected:
    fs::path Dir;
    TSealedCopies Copies;

    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/vesk-store-test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
    }
    void TearDown() override { fs::remove_all(Dir); }

    TText PathOf(const char* name) const { return TText((Dir / name).string()); }
};

TEST_F(StoreFiles, WritingTwiceLeavesExactlyTheResource) {
    const TText path = PathOf("a.asc");
    WriteResource(Copies, FixtureResources, "article_hdr_asc", path);
    WriteResource(Copies, FixtureResources, "article_hdr_asc", path);
    EXPECT_EQ(ReadFile(path.Str()), Bytes(*FindResource(FixtureResources, "article_hdr_asc")));
}

TEST_F(StoreFiles, ALongerFileIsCutToTheResource) {
    const TText path = PathOf("b.ans");
    std::ofstream(path.Str(), std::ios::binary) << std::string(5000, 'z');
    WriteResource(Copies, FixtureResources, "logo", path);
    EXPECT_EQ(ReadFile(path.Str()), Bytes(*FindResource(FixtureResources, "logo")));
    WriteResource(Copies, FixtureResources, "empty", path);
    EXPECT_EQ(fs::file_size(path.Str()), 0u);
}

// What is read back through the copies is the resource, whatever the file
// on disk became; once the work file is deleted the copy goes with it.
TEST_F(StoreFiles, WrittenFileReadsBackFromItsSealedCopy) {
    const TText path = PathOf("f.ans");
    WriteResource(Copies, FixtureResources, "logo", path);
    std::ofstream(path.Str(), std::ios::binary) << "planted";
    std::string read;
    ASSERT_EQ(ReadAll(Copies.OpenForReading(path.Str()).Fd, 1 << 20, read), TReadEnd::Whole);
    EXPECT_EQ(read, Bytes(*FindResource(FixtureResources, "logo")));
    DeleteWorkFile(Copies, path);
    EXPECT_FALSE(fs::exists(path.Str()));
    EXPECT_EQ(Copies.ReadingPath(path.Str()), path.Str());
}

TEST_F(StoreFiles, NewFilesAreTheOwnersOnly) {
    const TText path = PathOf("c.bin");
    WriteResource(Copies, FixtureResources, "allbytes", path);
    struct stat st {};
    ASSERT_EQ(stat(path.Str().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The fatal error a write ends in (unwinding to the main routine, which
// ends the program with status 1): its message, or "" when it returned.
std::string FatalMessage(const char* name, const TText& path) {
    TSealedCopies copies;
    try {
        WriteResource(copies, FixtureResources, name, path);
    } catch (const TFatalExit& fatal) {
        return fatal.Message.Str();
    }
    return "";
}

// Finds the pattern anywhere in the text, so callers anchor it with ^ when the message must start
// that way.
bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

TEST_F(StoreFiles, MissingResourceEndsTheProgramNamingIt) {
    EXPECT_EQ(FatalMessage("nosuch", PathOf("d")), "resource nosuch not found");
    // A failed lookup must not leave an empty file behind.
    EXPECT_FALSE(fs::exists(Dir / "d"));
}

TEST_F(StoreFiles, UncreatableFileEndsTheProgramNamingIt) {
    const std::string message = FatalMessage("logo", PathOf("no/such/dir/e.ans"));
    EXPECT_TRUE(Matches(message, "^cannot create file /tmp/.*/no/such/dir/e.ans: ")) << message;
}

// A link planted at the path is not followed: its target stays as it was.
TEST_F(StoreFiles, SymbolicLinkIsNotFollowed) {
    const fs::path target = Dir / "target";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, Dir / "link");
    const std::string message = FatalMessage("logo", PathOf("link"));
    EXPECT_TRUE(Matches(message, "^cannot create file .*link: ")) << message;
    EXPECT_EQ(ReadFile(target), "keep");
}

// ShowResource on the shared console fixture, art at full speed.
class ShowResourceTest : public test_support::ConsoleTest {
protected:
    TSealedCopies Copies;

    // Runs once for the whole suite, before any test asks for TempDir or shows a resource.
    static void SetUpTestSuite() { CreateWorkDir(); }

    // Besides the directory's own lock.
    static std::size_t FilesInWorkDir() {
        std::size_t n = 0;
        // The comparison adds 1 or 0, so the lock file is left out of the count.
        for (const auto& e : fs::directory_iterator(TempDir().Str())) n += e.path().filename() != "lock";
        return n;
    }
};

TEST_F(ShowResourceTest, DrawsOnAClearedScreenAndLeavesNoFile) {
    ConSetAttr(Term, 0x1C);
    ConGoto(Term, 40, 20);
    ConWrite(Term, "old");
    ShowResource(Term, Copies, FixtureResources, "logo", 0);
    EXPECT_EQ(ConCharAt(Term, 1, 1), 'L');
    EXPECT_EQ(ConAttrAt(Term, 1, 1), 30);
    EXPECT_EQ(ConCharAt(Term, 6, 1), 'h');  // "|12" drew "here" in light red
    EXPECT_EQ(ConAttrAt(Term, 6, 1), 12);
    EXPECT_EQ(ConCharAt(Term, 1, 2), 219);
    EXPECT_EQ(ConCharAt(Term, 40, 20), ' ');   // cleared first,
    EXPECT_EQ(ConAttrAt(Term, 40, 20), 0x17);  // in grey on the background kept
    EXPECT_EQ(FilesInWorkDir(), 0u);
    EXPECT_FALSE(fs::exists("tmp.ans"));
}

// Escape alone counts once the escape wait is over; with a wait of 0, at
// once. It cuts the drawing short, and the rest of the picture comes at once.
TEST_F(ShowResourceTest, NoFileLeftWhenCutShort) {
    Term.Keyboard->EscapeWaitMs = 0;
    const std::string key = "\x1b";
    ASSERT_EQ(write(KeyWriter, key.data(), key.size()), 1);
    ShowResource(Term, Copies, FixtureResources, "article_hdr_asc", 0);
    EXPECT_EQ(ConCharAt(Term, 1, 1), 'T');
    EXPECT_EQ(ConCharAt(Term, 2, 1), 'i');
    EXPECT_EQ(FilesInWorkDir(), 0u);
}

TEST_F(ShowResourceTest, WorkDirIsPrivate) {
    const std::string dir = TempDir().Str();
    // back() on an empty string is undefined, so the test must stop here. The closing slash
    // matters because callers append a bare file name to TempDir().
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    struct stat st {};
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
}

}  // namespace
