// The kept settings: which file holds them, what a settings text gives, and
// the file written whole, privately and only on a change.
#include "shell/settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

// Follows the settings from choosing a path, through parsing and printing the text, to keeping the
// file. The path tests fill this map and hand FromEnv to SettingsFile in place of the real
// environment. ParseSettings and SettingsText are checked on strings alone, and SettingsNow on how
// it merges a run's state into the written settings. The store tests then use TKeptSettings on a
// temporary directory, where Load reads the file and Keep writes it when something has changed.
std::map<std::string, std::string> Env;

// An unset name gives nullptr and an empty value gives "", which lets the table tell an empty
// VESK_SERVED from a missing one. The result is valid until Env changes.
const char* FromEnv(const char* name) {
    const auto it = Env.find(name);
    return it == Env.end() ? nullptr : it->second.c_str();
}

struct TFileCase {
    const char* Name;
    // Passed to SettingsFile beside the environment; when true, no path is given even if both
    // directories are usable.
    bool NoSave;
    std::map<std::string, std::string> Env;
    std::string File;
};

void PrintTo(const TFileCase& c, std::ostream* os) { *os << c.Name; }

class SettingsFileChoice : public ::testing::TestWithParam<TFileCase> {};

// Unlike the reading places, settings need no variable to ask for them, and an SSH session does
// not stop them. The switch or a VESK_SERVED with a value does. XDG_CONFIG_HOME goes before HOME,
// and a directory that is not absolute is passed over.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFileChoice,
    ::testing::Values(
        TFileCase{"ConfigHome", false, {{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}}, "/c/vesk/settings.toml"},
        TFileCase{"HomeWithoutConfigHome", false, {{"HOME", "/h"}}, "/h/.config/vesk/settings.toml"},
        TFileCase{"RelativeConfigHomeIsPassedOver",
                  false,
                  {{"XDG_CONFIG_HOME", "conf"}, {"HOME", "/h"}},
                  "/h/.config/vesk/settings.toml"},
        TFileCase{"NoAbsoluteDirectory", false, {{"HOME", "h"}}, ""},
        TFileCase{"ServedWithNoSave", true, {{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}}, ""},
        TFileCase{"ServedByTheWebRoom", false, {{"HOME", "/h"}, {"VESK_SERVED", "web"}}, ""},
        TFileCase{"EmptyServedIsNotServed", false, {{"HOME", "/h"}, {"VESK_SERVED", ""}},
                  "/h/.config/vesk/settings.toml"},
        // Readers who log in over SSH to their own account keep theirs.
        TFileCase{"OwnAccountOverSsh",
                  false,
                  {{"HOME", "/h"}, {"SSH_CONNECTION", "10.0.0.1 5 10.0.0.2 22"}},
                  "/h/.config/vesk/settings.toml"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(SettingsFileChoice, FollowsTheSwitchAndTheEnvironment) {
    Env = GetParam().Env;
    EXPECT_EQ(SettingsFile(GetParam().NoSave, FromEnv), GetParam().File);
}

struct TTextCase {
    const char* Name;
    std::string Text;
    // The lists below give art speed, ascii, music and volume in that order; the play mode is left
    // out and takes its default.
    TSettings Settings;
    std::string FaultStart;  // empty: the text is good
};

void PrintTo(const TTextCase& c, std::ostream* os) { *os << c.Name; }

class SettingsText : public ::testing::TestWithParam<TTextCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsText,
    ::testing::Values(
        TTextCase{"Empty", "", TSettings{}, ""},
        TTextCase{"Every key", "art_speed = 0\nascii = true\nmusic = false\nvolume = 40\n", {0, true, false, 40}, ""},
        TTextCase{"Missing keys keep defaults", "# mine\nvolume = 0\n", {30, false, true, 0}, ""},
        TTextCase{"Not TOML", "art_speed = = 3\n", {}, "line 1: "},
        TTextCase{"Unknown key", "volume = 50\nspeed = 4\n", {}, "line 2: no setting is called speed"},
        TTextCase{"Wrong type", "ascii = \"yes\"\n", {}, "line 1: ascii is true or false"},
        TTextCase{"Volume too high", "\nvolume = 101\n", {}, "line 2: volume is a whole number from 0 to 100"},
        TTextCase{"Negative speed", "art_speed = -20\n", {}, "line 1: art_speed is a whole number from 0 to "},
        TTextCase{"Speed beyond 32 bits", "art_speed = 4294967296\n", {}, "line 1: art_speed"},
        TTextCase{"Fraction", "volume = 50.5\n", {}, "line 1: volume is a whole number"},
        TTextCase{"A table", "[music]\nvolume = 3\n", {}, "line 1: music is true or false"}),
    [](const auto& info) {
        // Test names may not hold spaces, so "Every key" becomes "Everykey". Two names that differ
        // only in spaces would clash.
        std::string name;
        for (const char c : std::string(info.param.Name))
            if (c != ' ') name += c;
        return name;
    });

TEST_P(SettingsText, GivesTheSettingsOrSaysWhatIsWrong) {
    const TSettingsRead read = ParseSettings(GetParam().Text);
    // Only the start is compared, which leaves the rest of the wording free. For a good text this
    // compares two empty strings and always passes, so the next check is what catches an
    // unexpected fault.
    EXPECT_EQ(read.Fault.substr(0, GetParam().FaultStart.size()), GetParam().FaultStart) << read.Fault;
    EXPECT_EQ(read.Fault.empty(), GetParam().FaultStart.empty()) << read.Fault;
    EXPECT_EQ(read.Settings, GetParam().Settings);
}

TEST(SettingsText, WrittenTextReadsBackAsTheSame) {
    // Takes the ends of the ranges: speed 0 and the largest 32-bit value, volume 0 and 100.
    for (const TSettings& s : {TSettings{}, TSettings{0, true, false, 0}, TSettings{2147483647, false, true, 100}}) {
        // The leading colons are needed because the test class above has the same name and hides
        // the function.
        const TSettingsRead read = ParseSettings(::SettingsText(s));
        EXPECT_EQ(read.Fault, "");
        EXPECT_EQ(read.Settings, s);
    }
}

// What a key leaves to be kept: the art and the play mode always; music on
// or off and the volume only while there is music this run, and a volume
// the player does not tell keeps the written one.
TEST(SettingsNow, TakesTheMusicOnlyWhenThereIsMusic) {
    // Music, volume and play mode differ from the values most cases pass in, so a result shows
    // which side it came from. With music off for the run, the written false and 60 stay while the
    // mode still changes from Repeat to Next.
    const TSettings written{30, false, false, 60, TPlayMode::Repeat};
    struct TCase {
        const char* Name;
        TMusicSetting Music;
        bool MusicOn;
        std::int32_t Volume;
    } const cases[] = {
        {"music off for the run", {true, true, 90, TPlayMode::Next}, false, 60},
        {"playing", {false, true, 90, TPlayMode::Next}, true, 90},
        {"stopped", {false, false, 90, TPlayMode::Next}, false, 90},
        {"volume not known", {false, true, -1, TPlayMode::Next}, true, 60},
    };
    for (const TCase& c : cases) {
        const TSettings now = SettingsNow(written, 50, true, c.Music);
        EXPECT_EQ(now, (TSettings{50, true, c.MusicOn, c.Volume, TPlayMode::Next})) << c.Name;
    }
}

class SettingsStore : public ::testing::Test {
protected:
    const test_support::TTempDir Tmp{"vesk-settings"};
    const std::string Dir = Tmp.Path.string();

    // Gives the whole file as a string, and an empty string when it cannot be opened.
    std::string Read(const std::string& path) const {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(SettingsStore, KeptSettingsComeBackInTheNextRunFromAPrivateFile) {
    TKeptSettings first;
    first.File = Dir + "/config/vesk/settings.toml";
    EXPECT_EQ(first.Load(), TSettings{}) << "no file: the defaults";
    EXPECT_EQ(first.Fault, "");
    // The directories under Dir do not exist yet, so Keep has to create them.
    first.Keep({50, true, false, 70});

    struct stat st {};
    ASSERT_EQ(stat(first.File.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((Dir + "/config/vesk").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(std::filesystem::directory_iterator(Dir + "/config/vesk")->path().filename(), "settings.toml")
        << "the new file was renamed into place; nothing else is left";

    TKeptSettings next;
    next.File = first.File;
    EXPECT_EQ(next.Load(), (TSettings{50, true, false, 70}));
    EXPECT_EQ(next.Fault, "");
}

TEST_F(SettingsStore, UnchangedSettingsAreNotWrittenAgain) {
    TKeptSettings kept;
    kept.File = Dir + "/settings.toml";
    kept.Keep(TSettings{});
    EXPECT_FALSE(std::filesystem::exists(kept.File)) << "the defaults with no file are nothing to write";
    kept.Keep({10, false, true, 100});
    // Marks the file by hand: Keep writes the file whole, so the line would be lost if the same
    // settings were written again.
    std::ofstream(kept.File, std::ios::app) << "# the reader's own line\n";
    kept.Keep({10, false, true, 100});
    EXPECT_NE(Read(kept.File).find("the reader's own line"), std::string::npos);
}

TEST_F(SettingsStore, ABadFileGivesTheDefaultsAndTheFaultAndIsReplacedOnTheNextChange) {
    TKeptSettings kept;
    kept.File = Dir + "/settings.toml";
    std::ofstream(kept.File) << "ascii = true\nvolume = 500\n";
    // The valid "ascii = true" is not used either, since the volume on the next line is out of
    // range.
    EXPECT_EQ(kept.Load(), TSettings{});
    EXPECT_EQ(kept.Fault, "line 2: volume is a whole number from 0 to 100");
    EXPECT_EQ(Read(kept.File), "ascii = true\nvolume = 500\n") << "the file is left alone until a change";
    // Differs from the defaults only by ascii, which is enough to replace the bad file.
    kept.Keep({30, true, true, 100});
    TKeptSettings next;
    next.File = kept.File;
    EXPECT_EQ(next.Load(), (TSettings{30, true, true, 100}));
}

TEST_F(SettingsStore, WithoutAFileNothingIsReadOrWritten) {
    TKeptSettings kept;
    // File is left empty, which turns both Load and Keep away from the disk.
    EXPECT_EQ(kept.Load(), TSettings{});
    kept.Keep({0, true, false, 0});
    EXPECT_TRUE(std::filesystem::is_empty(Dir));
}

TEST_F(SettingsStore, AFileThatCannotBeWrittenLosesOnlyTheLastingCopy) {
    TKeptSettings kept;
    const std::string blocker = Dir + "/not-a-dir";
    // A plain file stands where a directory is needed, so creating the path fails whatever rights
    // the user running the test has.
    std::ofstream(blocker) << "x";
    kept.File = blocker + "/vesk/settings.toml";
    kept.Keep({0, true, false, 0});
    // Written follows the file and not the request: Keep was given speed 0 and volume 0, but
    // nothing reached the disk.
    EXPECT_EQ(kept.Written, TSettings{}) << "what the file holds has not changed";
    EXPECT_EQ(Read(blocker), "x");
}

}  // namespace
