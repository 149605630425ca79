// Drop files as boards write them, and every way one can be bad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serve/drop_file.h"

namespace {

std::string Lines(const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string text;
    for (const std::string& l : lines) text += l + end;
    return text;
}

std::vector<std::string> Door32(const std::string& comm = "2", const std::string& minutes = "45",
                                const std::string& emulation = "1") {
    return {comm, "5", "115200", "Mystic 1.12", "17", "Ada Lovelace", "ada", "50", minutes, emulation, "3"};
}

std::vector<std::string> DoorSys(const std::string& graphics = "GR", std::size_t count = 52) {
    std::vector<std::string> l = {"COM0:", "38400", "8", "2", "19200", "Y", "Y", "Y", "Y", "Grace Hopper",
                                  "Arlington, Va.", "555", "555", "SECRET", "110", "12", "01/01/99", "754", "12",
                                  graphics, "24", "Y"};
    l.resize(count, "0");
    return l;
}

TEST(DropFile, Door32GivesTheLinkCallerTimeEmulationAndNode) {
    std::string error;
    auto d = ParseDropFile(Lines(Door32()), error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->Kind, "DOOR32.SYS");
    EXPECT_EQ(d->Link, TDoorLink::Telnet);
    EXPECT_EQ(d->Socket, 5);
    EXPECT_EQ(d->Caller, "Ada Lovelace");
    EXPECT_EQ(d->SecondsLeft, 45 * 60);
    EXPECT_FALSE(d->Ascii);
    EXPECT_EQ(d->Node, 3);
    d = ParseDropFile(Lines(Door32("0", "1", "0"), "\n") + "\n\n", error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->Link, TDoorLink::Local);
    EXPECT_TRUE(d->Ascii);
    EXPECT_EQ(ParseDropFile(Lines(Door32("1")), error)->Link, TDoorLink::Serial);
}

TEST(DropFile, DoorSysGivesCallerSecondsGraphicsAndNode) {
    std::string error;
    for (const std::size_t count : {std::size_t{31}, std::size_t{52}}) {
        auto d = ParseDropFile(Lines(DoorSys("GR", count)), error);
        ASSERT_TRUE(d) << error;
        EXPECT_EQ(d->Kind, "DOOR.SYS");
        EXPECT_EQ(d->Link, TDoorLink::Local);
        EXPECT_EQ(d->Caller, "Grace Hopper");
        EXPECT_EQ(d->SecondsLeft, 754);
        EXPECT_EQ(d->Node, 2);
        EXPECT_FALSE(d->Ascii);
    }
    EXPECT_TRUE(ParseDropFile(Lines(DoorSys("ng")), error)->Ascii);
    EXPECT_TRUE(ParseDropFile(Lines(DoorSys("7E")), error)->Ascii);
}

TEST(DropFile, BadOrCutFilesNameTheLineAndTheFault) {
    auto with = [](std::vector<std::string> l, std::size_t line, const std::string& value) {
        l[line - 1] = value;
        return Lines(l);
    };
    const struct {
        std::string Text;
        std::string Error;
    } cases[] = {
        {"", "line 1: the file is empty"},
        {"hello\r\n", "line 1: neither a DOOR32.SYS comm type"},
        {Lines({"2", "5", "115200"}), "line 4: missing: a DOOR32.SYS has 11 lines, this one 3"},
        {Lines(Door32()) + "extra\r\n", "line 12: a DOOR32.SYS has 11 lines, this one 12"},
        {Lines(Door32("3")), "line 1: the comm type must be a number from 0 to 2"},
        {with(Door32(), 2, "five"), "line 2: the comm handle must be a number"},
        {with(Door32(), 6, ""), "line 6: the caller's name is empty"},
        {Lines(Door32("2", "-5")), "line 9: the time left in minutes must be a number from 0"},
        {Lines(Door32("2", "45", "9")), "line 10: the emulation must be a number from 0 to 4"},
        {with(Door32(), 11, "3x"), "line 11: the node number must be a number"},
        {with(Door32(), 6, "Ada\x1b[2J"), "line 6: holds a control character"},
        {with(Door32(), 4, std::string(300, 'b')), "line 4: is too long"},
        {Lines(DoorSys("GR", 20)), "line 21: missing: a DOOR.SYS has at least 31 lines, this one 20"},
        {Lines(DoorSys("RIP")), "line 20: the graphics mode must be GR, NG or 7E"},
        {with(DoorSys(), 18, "lots"), "line 18: the seconds left must be a number"},
        {with(DoorSys(), 3, "9"), "line 3: the parity must be a number from 7 to 8"},
        {with(DoorSys(), 1, "COM123:"), "line 1: neither"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseDropFile(c.Text, error)) << c.Error;
        EXPECT_TRUE(error.starts_with(c.Error)) << error << "\n  wanted: " << c.Error;
    }
}

}  // namespace
