// How the command line's words after "--issue" are read: folders of a
// shelf (missing ones too, to be reported), files for the art browser,
// switches and help switches that end the folders, and the switches a
// room's sessions are started with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser/art_browser.h"
#include "program/issue_switches.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class IssueSwitches : public ::testing::Test {
protected:
    test_support::TTempDir Tmp{"vesk-issue-switches"};
    std::string A, B, Piece, Missing;

    void SetUp() override {
        A = (Tmp.Path / "a").string();
        B = (Tmp.Path / "b").string();
        Piece = (Tmp.Path / "piece.ans").string();
        Missing = (Tmp.Path / "mistyped").string();
        fs::create_directory(A);
        fs::create_directory(B);
        std::ofstream(Piece) << "art";
    }

    // argv as the program gets it, "vesk" first.
    static std::vector<char*> Argv(std::vector<std::string>& words) {
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        return argv;
    }
};

TEST_F(IssueSwitches, FoldersFilesMissingPathsAndSwitchesAfterIssue) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Words;
        std::vector<std::string> Dirs;
        std::vector<std::string> Pack;  // what the art browser opens
    };
    const TCase cases[] = {
        {"one folder", {"--issue", A}, {A}, {}},
        {"two folders make a shelf", {"--issue", A, B}, {A, B}, {}},
        {"a file after the folder is art", {"--issue", A, Piece}, {A}, {Piece}},
        {"a file between folders is art, the folders stay", {"--issue", A, Piece, B}, {A, B}, {Piece}},
        {"a missing path is a folder, to be reported", {"--issue", A, Missing}, {A, Missing}, {}},
        {"a switch ends the folders", {"--issue", A, "--silent", B}, {A}, {B}},
        {"a switch before a file", {"--issue", A, "--ascii", Piece}, {A}, {Piece}},
        {"help ends the reading", {"--issue", A, "help", B}, {A}, {B}},
        {"/h ends the reading", {"--issue", A, "/h", B}, {A}, {B}},
        {"a help switch before --issue", {"--help", "--issue", A}, {}, {}},
        {"the first word is the folder, whatever it is", {"--issue", Piece, B}, {Piece, B}, {}},
        {"the last --issue counts", {"--issue", A, "--issue", B, Piece}, {B}, {Piece}},
        {"a file before --issue is art", {Piece, "--issue", A, B}, {A, B}, {Piece}},
        {"--check takes one folder", {"--check", A, B}, {A}, {B}},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> words = {"vesk"};
        words.insert(words.end(), c.Words.begin(), c.Words.end());
        std::vector<char*> argv = Argv(words);
        const int argc = static_cast<int>(argv.size());
        EXPECT_EQ(ReadIssueSwitches(argc, argv.data()).Dirs, c.Dirs) << c.Name;
        EXPECT_EQ(PackArguments(argc, argv.data()), c.Pack) << c.Name;
    }
}

TEST_F(IssueSwitches, ASwitchWithoutItsValueLacksIt) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"vesk", "--issue"}, "--issue"},
        {{"vesk", "--check", "--ascii"}, "--check"},
        {{"vesk", "--issue", A, "--open"}, "--open"},
    };
    for (auto [words, lacking] : cases) {
        std::vector<char*> argv = Argv(words);
        const TIssueSwitches found = ReadIssueSwitches(static_cast<int>(argv.size()), argv.data());
        ASSERT_NE(found.Lacking, nullptr) << lacking;
        EXPECT_EQ(std::string(found.Lacking), lacking);
    }
}

// The sessions run in directories of their own: the folders go to them
// absolute, and a link is followed once, when the room starts.
TEST_F(IssueSwitches, SessionsGetTheFoldersAbsolute) {
    EXPECT_TRUE(SessionIssueSwitches({}).empty());
    fs::create_directory_symlink(B, Tmp.Path / "current");
    const fs::path before = fs::current_path();
    fs::current_path(Tmp.Path);
    const std::vector<std::string> got = SessionIssueSwitches({"a", "./current/", "mistyped"});
    fs::current_path(before);
    const std::string real = fs::canonical(Tmp.Path).string();
    EXPECT_EQ(got, (std::vector<std::string>{"--issue", real + "/a", real + "/b", real + "/mistyped"}));
}

}  // namespace
