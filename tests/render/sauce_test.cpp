// The description record reader against records built byte by byte here:
// every field, the flags, comment lines, and records that are missing, cut
// short, or lie about their sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/sauce.h"
#include "tests/support/sauce_maker.h"

namespace {

std::string CommentBlock(const std::vector<std::string>& lines) {
    std::string r = "COMNT";
    for (const std::string& l : lines) r += Padded(l, 64);
    return r;
}

const std::string Art = "\x1b[1;33mhi\r\n";

// Art, the end-of-text byte, then the record with its size filled in.
std::string FileWith(TRecord rec, const std::string& comments = "") {
    rec.FileSize = static_cast<std::uint32_t>(Art.size());
    return Art + '\x1a' + comments + rec.Bytes();
}

TEST(Sauce, EveryFieldOfAWholeRecord) {
    TRecord rec;
    rec.TInfo[0] = 132;
    rec.TInfo[1] = 61;
    rec.TInfo[2] = 7;
    rec.TInfo[3] = 9;
    rec.Flags = 0x13;
    const TSauce s = ReadSauce(FileWith(rec));
    EXPECT_EQ(s.State, TSauceState::Read);
    EXPECT_EQ(s.Problem, "");
    EXPECT_EQ(s.Version, "00");
    EXPECT_EQ(s.Title, "night harbour");
    EXPECT_EQ(s.Author, "quill");
    EXPECT_EQ(s.Group, "tidewater");
    EXPECT_EQ(s.Date, "19960412");
    EXPECT_EQ(s.DateText(), "1996-04-12");
    EXPECT_EQ(s.FileSize, Art.size());
    EXPECT_EQ(s.DataType, 1);
    EXPECT_EQ(s.FileType, 1);
    EXPECT_EQ(s.TInfo[0], 132);
    EXPECT_EQ(s.TInfo[1], 61);
    EXPECT_EQ(s.TInfo[2], 7);
    EXPECT_EQ(s.TInfo[3], 9);
    EXPECT_EQ(s.Width(), 132);
    EXPECT_EQ(s.Lines(), 61);
    EXPECT_EQ(s.Flags, 0x13);
    EXPECT_TRUE(s.IceColours());
    EXPECT_EQ(s.FontName, "IBM VGA");
    EXPECT_TRUE(s.Comments.empty());
    EXPECT_EQ(s.DataSize, Art.size());
}

TEST(Sauce, TextFieldsEndAtANulOrTheirTrailingBlanks) {
    struct TCase {
        std::string Stored, Read;
    };
    const TCase cases[] = {
        {"", ""},
        {"   ", ""},
        {"two  words  ", "two  words"},
        {std::string("cut\0after", 9), "cut"},
        {std::string(35, 'x') + "overflow", std::string(35, 'x')},
        {"\xb0\xb1\xb2 shade", "\xb0\xb1\xb2 shade"},
    };
    for (const TCase& c : cases) {
        TRecord rec;
        rec.Title = c.Stored;
        EXPECT_EQ(ReadSauce(FileWith(rec)).Title, c.Read) << c.Stored;
    }
}

TEST(Sauce, FlagsAndTheIceBit) {
    struct TCase {
        std::uint8_t Flags;
        bool Ice;
    };
    for (const TCase c : {TCase{0x00, false}, TCase{0x01, true}, TCase{0x02, false}, TCase{0x03, true},
                          TCase{0x1e, false}, TCase{0xff, true}}) {
        TRecord rec;
        rec.Flags = c.Flags;
        const TSauce s = ReadSauce(FileWith(rec));
        EXPECT_EQ(s.Flags, c.Flags);
        EXPECT_EQ(s.IceColours(), c.Ice) << int(c.Flags);
    }
}

TEST(Sauce, WidthAndLinesOnlyForCharacterData) {
    struct TCase {
        std::uint8_t DataType;
        std::uint16_t TInfo1, TInfo2;
        std::uint16_t Width, Lines;
    };
    const TCase cases[] = {
        {1, 80, 25, 80, 25}, {1, 160, 400, 160, 400},     {1, 0, 0, 0, 0},     {1, 1024, 1, 1024, 1},
        {1, 1025, 9, 0, 9},  {1, 65535, 65535, 0, 65535}, {2, 640, 480, 0, 0},  // bitmap: pixels, not characters
        {5, 80, 25, 0, 0},  // binary text keeps its width in the file type
    };
    for (const TCase& c : cases) {
        TRecord rec;
        rec.DataType = c.DataType;
        rec.TInfo[0] = c.TInfo1;
        rec.TInfo[1] = c.TInfo2;
        const TSauce s = ReadSauce(FileWith(rec));
        EXPECT_EQ(s.Width(), c.Width) << c.TInfo1;
        EXPECT_EQ(s.Lines(), c.Lines) << c.TInfo2;
    }
}

TEST(Sauce, CommentLinesBeforeTheRecord) {
    TRecord rec;
    rec.CommentCount = 2;
    const TSauce s = ReadSauce(FileWith(rec, CommentBlock({"drawn on a slow evening", "for the harbour bbs"})));
    EXPECT_EQ(s.Problem, "");
    EXPECT_EQ(s.Comments, (std::vector<std::string>{"drawn on a slow evening", "for the harbour bbs"}));
    EXPECT_EQ(s.DataSize, Art.size());
}

TEST(Sauce, ACommentCountWithoutItsBlockKeepsTheRecord) {
    for (const std::uint8_t count : {1, 3, 255}) {
        TRecord rec;
        rec.CommentCount = count;
        const TSauce s = ReadSauce(FileWith(rec));
        EXPECT_EQ(s.State, TSauceState::Read);
        EXPECT_EQ(s.Problem, "comment block missing");
        EXPECT_TRUE(s.Comments.empty());
        EXPECT_EQ(s.Title, "night harbour");
        EXPECT_EQ(s.DataSize, Art.size());
    }
}

TEST(Sauce, MissingRecords) {
    const std::string cases[] = {
        "",
        "plain text with no record\r\n",
        std::string(500, 'a'),
        std::string(127, ' '),
        "sauce00 in lower case" + std::string(200, ' '),
    };
    for (const std::string& file : cases) {
        const TSauce s = ReadSauce(file);
        EXPECT_EQ(s.State, TSauceState::Missing);
        EXPECT_FALSE(s.Present());
        EXPECT_FALSE(s.IceColours());
        EXPECT_EQ(s.Width(), 0);
        EXPECT_EQ(s.DataSize, file.size());
        EXPECT_EQ(s.Problem, "");
    }
}

TEST(Sauce, TheArtEndsAtTheFirstEndOfTextByte) {
    EXPECT_EQ(ReadSauce("ab\x1a"
                        "cd")
                  .DataSize,
              2u);
    EXPECT_EQ(ReadSauce("\x1a").DataSize, 0u);
    TRecord rec;
    EXPECT_EQ(ReadSauce("xy\x1ajunk\x1a" + rec.Bytes()).DataSize, 2u);
    // A record right after the art, without the 26 before it.
    EXPECT_EQ(ReadSauce("xyz" + rec.Bytes()).DataSize, 3u);
}

TEST(Sauce, ARecordCutShortIsDamagedAndTheArtBeforeItStays) {
    const std::string whole = FileWith(TRecord{});
    for (const std::size_t keep : {6u, 40u, 100u, 127u}) {
        const std::string file = whole.substr(0, Art.size() + 1 + keep);
        const TSauce s = ReadSauce(file);
        EXPECT_EQ(s.State, TSauceState::Damaged) << keep;
        EXPECT_FALSE(s.Present());
        EXPECT_FALSE(s.IceColours());
        EXPECT_EQ(s.Problem, "record cut short");
        EXPECT_EQ(s.DataSize, Art.size());
    }
}

TEST(Sauce, SizesThatLieAreNotedAndNotUsed) {
    TRecord rec;
    rec.FileSize = 4000000000u;
    rec.TInfo[0] = 60000;
    const std::string file = Art + '\x1a' + rec.Bytes();
    const TSauce s = ReadSauce(file);
    EXPECT_EQ(s.State, TSauceState::Read);
    EXPECT_EQ(s.Problem, "width out of range");
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(s.DataSize, Art.size());

    rec.TInfo[0] = 80;
    EXPECT_EQ(ReadSauce(Art + '\x1a' + rec.Bytes()).Problem, "file size does not match");
}

TEST(Sauce, DatesAndVersions) {
    struct TCase {
        std::string Date, Text;
    };
    for (const TCase& c :
         {TCase{"20261222", "2026-12-22"}, TCase{"1996041", "1996041"}, TCase{"1996-4-1", "1996-4-1"}, TCase{"", ""}}) {
        TRecord rec;
        rec.Date = c.Date;
        EXPECT_EQ(ReadSauce(FileWith(rec)).DateText(), c.Text);
    }
    TRecord rec;
    rec.Version = "9x";
    const TSauce s = ReadSauce(FileWith(rec));
    EXPECT_EQ(s.State, TSauceState::Read);
    EXPECT_EQ(s.Problem, "unknown record version");
    EXPECT_EQ(s.Title, "night harbour");
}

}  // namespace
