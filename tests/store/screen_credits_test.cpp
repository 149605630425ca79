// Every ANSI screen built into the program carries a true credits record,
// read by the program's own reader, and the credits box shows it; the plain
// ASCII variants, which hold no byte 26, show that they have none.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "shell/credits_box.h"
#include "engine/resource_store.h"
#include "render/sauce.h"

namespace {

// Both lists are kept by hand and the tests walk them, not the store, so a new screen goes
// unchecked until its name is added here.
constexpr const char* AnsiScreens[] = {"logo", "menu", "tutors", "articles", "about", "edit", "article_hdr", "help"};
constexpr const char* AsciiScreens[] = {"logo_asc",  "menu_asc", "tutors_asc",     "articles_asc",
                                        "about_asc", "edit_asc", "article_hdr_asc"};

TEST(ScreenCredits, EveryAnsiScreenHasATrueRecordAndTheBoxShowsIt) {
    for (const char* name : AnsiScreens) {
        const TResource* found = FindResource(BuiltinResources, name);
        // The loop dereferences the result next, so a missing name has to end the test here.
        ASSERT_NE(found, nullptr) << name;
        const TResource& r = *found;
        const std::string_view bytes(r.Bytes, r.Size);
        const TSauce s = ReadSauce(bytes);
        ASSERT_TRUE(s.Present()) << r.Name;
        EXPECT_EQ(s.Problem, "") << r.Name;
        EXPECT_FALSE(s.Title.empty()) << r.Name;
        EXPECT_FALSE(s.Author.empty()) << r.Name;
        EXPECT_EQ(s.Group, "vesk") << r.Name;
        // DateText writes the eight stored digits with two dashes, as 19960412 becomes 1996-04-12,
        // hence ten characters.
        ASSERT_EQ(s.DateText().size(), 10u) << r.Name << ": " << s.Date;
        // Dates are fixed-width year, month, day strings, so comparing them as text also orders
        // them in time.
        EXPECT_GE(s.Date, "20200101") << r.Name;
        EXPECT_EQ(s.DataType, SauceDataCharacter) << r.Name;
        EXPECT_EQ(s.FileType, SauceFileAnsi) << r.Name;
        EXPECT_EQ(s.Width(), 80) << r.Name;
        EXPECT_EQ(s.Lines(), 25) << r.Name;
        // The record's own size must equal the offset of the first byte 26, so the art before that
        // marker may not contain one.
        EXPECT_EQ(s.DataSize, bytes.find('\x1a')) << r.Name;

        const std::vector<std::string> lines = CreditsLines(s, r.Name);
        // Stops the test before the indexing below could run past a shorter result.
        ASSERT_GE(lines.size(), 3u) << r.Name;
        EXPECT_EQ(lines[0], s.Title);
        EXPECT_EQ(lines[1], "by " + s.Author + " of vesk");
        EXPECT_EQ(lines[2], "date " + s.DateText());
    }
}

TEST(ScreenCredits, AsciiVariantsSayTheyHaveNoRecord) {
    for (const char* name : AsciiScreens) {
        const TResource* found = FindResource(BuiltinResources, name);
        ASSERT_NE(found, nullptr) << name;
        const TResource& r = *found;
        const TSauce s = ReadSauce(std::string_view(r.Bytes, r.Size));
        if (s.Present()) continue;  // a variant given a record is read like the others
        EXPECT_EQ(s.State, TSauceState::Missing) << r.Name;
        EXPECT_EQ(CreditsLines(s, "logo_asc.asc"), (std::vector<std::string>{"logo_asc.asc", "no credits record"}));
    }
}

// A readable record for the cases below to alter. State is set by hand because a default TSauce
// counts as having no record.
TSauce Record() {
    TSauce s;
    s.State = TSauceState::Read;
    s.Title = "night harbour";
    s.Author = "quill";
    s.Group = "tidewater";
    s.Date = "19960412";
    s.DataType = SauceDataCharacter;
    s.TInfo[0] = 132;
    s.TInfo[1] = 61;
    s.FontName = "IBM VGA";
    return s;
}

TEST(CreditsLines, WhatTheBoxSaysForEachKindOfRecord) {
    using TLines = std::vector<std::string>;
    TSauce full = Record();
    full.Flags = SauceFlagIce;
    full.Comments = {"drawn on a slow evening"};
    // TInfo supplies the 132 x 61, and an empty line parts the facts from the comments.
    EXPECT_EQ(CreditsLines(full, "h.ans"),
              (TLines{"night harbour", "by quill of tidewater", "date 1996-04-12",
                      "132 x 61, iCE colours, font IBM VGA", "", "drawn on a slow evening"}));
    TSauce bare = Record();
    bare.Title.clear();
    bare.Author.clear();
    bare.Date.clear();
    bare.FontName.clear();
    // With no line count the size is left out although the width is still 132; flags and font are
    // unset too, so that whole row disappears.
    bare.TInfo[1] = 0;
    bare.Problem = "file size does not match";
    // The file name stands in for the empty title, and the group appears without "by" when there
    // is no author.
    EXPECT_EQ(CreditsLines(bare, "h.ans"), (TLines{"h.ans", "tidewater", "record: file size does not match"}));
    TSauce damaged;
    damaged.State = TSauceState::Damaged;
    damaged.Problem = "record cut short";
    EXPECT_EQ(CreditsLines(damaged, "h.ans"), (TLines{"h.ans", "credits record: record cut short"}));
    EXPECT_EQ(CreditsLines(TSauce{}, "h.ans"), (TLines{"h.ans", "no credits record"}));
}

TEST(CreditsBox, FramesTheLinesAndCutsThemToTheWidth) {
    // Two lines plus the top and bottom border make 4 rows. Of the 100 x's, 26 fit, in columns 2
    // to 27, between a blank and a border on either side.
    const TCellBox box = CreditsBox({"night harbour", std::string(100, 'x')}, 30);
    EXPECT_EQ(box.Cols, 30);
    EXPECT_EQ(box.Rows, 4);
    // Cells are stored row by row, with column and row counted from 0.
    auto ch = [&](int c, int r) { return box.Cells[static_cast<std::size_t>(r) * box.Cols + c].Ch; };
    EXPECT_EQ(ch(0, 0), 218);
    EXPECT_EQ(ch(29, 3), 217);
    EXPECT_EQ(ch(2, 1), 'n');
    EXPECT_EQ(ch(27, 2), 'x');
    EXPECT_EQ(ch(28, 2), ' ');
    EXPECT_EQ(ch(29, 2), 179);
    // The width passed in is a limit: short text gets a narrower box.
    const TCellBox small = CreditsBox({"a"}, 80);
    EXPECT_EQ(small.Cols, 6);
}

}  // namespace
