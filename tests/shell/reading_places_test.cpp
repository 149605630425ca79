// Where the reader left each text: which file keeps it across sessions, and
// what that file holds.
#include "shell/reading_places.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

std::map<std::string, std::string> Env;

const char* FromEnv(const char* name) {
    const auto it = Env.find(name);
    return it == Env.end() ? nullptr : it->second.c_str();
}

struct TFileCase {
    const char* Name;
    std::map<std::string, std::string> Env;
    std::string File;
};

void PrintTo(const TFileCase& c, std::ostream* os) { *os << c.Name; }

class PlacesFileChoice : public ::testing::TestWithParam<TFileCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, PlacesFileChoice,
    ::testing::Values(
        TFileCase{"NotAskedFor", {{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, ""},
        TFileCase{"AskedForOtherwiseThanWith1", {{"VESK_KEEP_PLACE", "yes"}, {"HOME", "/h"}}, ""},
        TFileCase{"StateHome", {{"VESK_KEEP_PLACE", "1"}, {"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/s/vesk/places"},
        TFileCase{"HomeWithoutStateHome", {{"VESK_KEEP_PLACE", "1"}, {"HOME", "/h"}}, "/h/.local/state/vesk/places"},
        TFileCase{"RelativeStateHomeIsPassedOver",
                  {{"VESK_KEEP_PLACE", "1"}, {"XDG_STATE_HOME", "state"}, {"HOME", "/h"}},
                  "/h/.local/state/vesk/places"},
        TFileCase{"NoAbsoluteDirectory", {{"VESK_KEEP_PLACE", "1"}, {"HOME", "h"}}, ""},
        TFileCase{
            "OverSsh", {{"VESK_KEEP_PLACE", "1"}, {"HOME", "/h"}, {"SSH_CONNECTION", "10.0.0.1 5 10.0.0.2 22"}}, ""},
        TFileCase{"OverSshTtyOnly", {{"VESK_KEEP_PLACE", "1"}, {"HOME", "/h"}, {"SSH_TTY", "/dev/pts/3"}}, ""},
        TFileCase{"OverTheWeb", {{"VESK_KEEP_PLACE", "1"}, {"HOME", "/h"}, {"VESK_SERVED", "web"}}, ""},
        TFileCase{"EmptySshVariableIsNoSsh",
                  {{"VESK_KEEP_PLACE", "1"}, {"HOME", "/h"}, {"SSH_CLIENT", ""}},
                  "/h/.local/state/vesk/places"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(PlacesFileChoice, FollowsTheEnvironment) {
    Env = GetParam().Env;
    EXPECT_EQ(PlacesFile(FromEnv), GetParam().File);
}

class PlacesStore : public ::testing::Test {
protected:
    const test_support::TTempDir Tmp{"vesk-places"};
    const std::string Dir = Tmp.Path.string();
};

TEST_F(PlacesStore, RememberedPlacesComeBackInTheNextSessionInAPrivateFile) {
    TReadingPlaces first;
    first.File = Dir + "/state/vesk/places";
    first.Remember("bbsevo", {40, 0});
    first.Remember("news", {12, 3});
    first.Remember("bbsevo", {41, 2});

    struct stat st {};
    ASSERT_EQ(stat(first.File.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((Dir + "/state/vesk").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(std::filesystem::directory_iterator(Dir + "/state/vesk")->path().filename(), "places")
        << "nothing but the file is left there";

    TReadingPlaces next;
    next.File = first.File;
    next.Load();
    EXPECT_EQ(next.Find("bbsevo"), (TReadingPlace{41, 2}));
    EXPECT_EQ(next.Find("news"), (TReadingPlace{12, 3}));
    EXPECT_EQ(next.Find("other"), (TReadingPlace{0, 0}));
}

// On a shelf the same text name in two issues is two places, kept apart
// in the file too; a program of one issue still finds its plain names.
TEST_F(PlacesStore, OnAShelfEachIssueKeepsItsOwnPlaces) {
    const std::string file = Dir + "/places";
    TReadingPlaces first;
    first.File = file;
    first.Remember("welcome", {3, 0});
    first.Issue = "vesk";
    first.Remember("welcome", {10, 1});
    first.Issue = "vesk-sample";
    first.Remember("welcome", {20, 2});
    EXPECT_EQ(first.Find("welcome"), (TReadingPlace{20, 2}));

    TReadingPlaces next;
    next.File = file;
    next.Load();
    EXPECT_EQ(next.Find("welcome"), (TReadingPlace{3, 0}));
    next.Issue = "vesk";
    EXPECT_EQ(next.Find("welcome"), (TReadingPlace{10, 1}));
    next.Issue = "vesk-sample";
    EXPECT_EQ(next.Find("welcome"), (TReadingPlace{20, 2}));
    next.Issue = "vesk-02";
    EXPECT_EQ(next.Find("welcome"), (TReadingPlace{0, 0}));

    // An issue part that is no package name is not read back.
    std::ofstream(file) << "Bad/Issue:welcome 5 0\n:welcome 6 0\nvesk: 7 0\nvesk:news 8 0\n";
    TReadingPlaces bad;
    bad.File = file;
    bad.Load();
    EXPECT_EQ(bad.Places.size(), 1u);
    bad.Issue = "vesk";
    EXPECT_EQ(bad.Find("news"), (TReadingPlace{8, 0}));
}

TEST_F(PlacesStore, WithoutAFileNothingIsWritten) {
    TReadingPlaces places;
    places.Remember("bbsevo", {40, 0});
    EXPECT_EQ(places.Find("bbsevo"), (TReadingPlace{40, 0}));
    EXPECT_TRUE(std::filesystem::is_empty(Dir));
}

TEST_F(PlacesStore, BadLinesAndBadFilesCountAsNoPlaces) {
    const std::string file = Dir + "/places";
    std::ofstream(file) << "good 5 1\n"
                           "negative -3 0\n"
                           "extra 1 2 3\n"
                           "../escape 4 4\n"
                           "short 7\n"
                           "huge 99999999999 0\n"
                           "also_good 8 0\n";
    TReadingPlaces places;
    places.File = file;
    places.Load();
    EXPECT_EQ(places.Places.size(), 2u);
    EXPECT_EQ(places.Find("good"), (TReadingPlace{5, 1}));
    EXPECT_EQ(places.Find("also_good"), (TReadingPlace{8, 0}));

    // A link is not followed, and a directory is not read.
    const std::string link = Dir + "/link";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    for (const std::string& path : {link, Dir}) {
        TReadingPlaces other;
        other.File = path;
        other.Load();
        EXPECT_TRUE(other.Places.empty()) << path;
    }
}

}  // namespace
