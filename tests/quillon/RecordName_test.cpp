/*
 * Checks how a recording gets its folder, file and caption names, and how a typed folder text is
 * brought into form. RecordFilePath asks a callback whether a path is taken, so these tests need
 * no files on disk.
 */
#include "quillon/RecordName.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(RecordName, CharactersAFolderCannotHoldBecomeHyphens)
{
    // Characters are replaced one for one, nine of them giving nine hyphens, and the channel
    // number is appended without padding.
    const struct {
        const char* name;
        int channel;
        const char* folder;
    } cases[] = {
        {"A/B:C", 2, "A-B-C_CH2"},
        {"\"*/:<>?\\|", 16, "---------_CH16"},
        {"Front Gate", 1, "Front Gate_CH1"},
        {"", 3, "_CH3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordSubfolder(c.name, c.channel), c.folder) << c.name;
}

// A tm counts years from 1900 and months from 0, so month 11 is the 12 in 20261217.
std::tm Moment()
{
    std::tm t = {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 17;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    return t;
}

TEST(RecordName, AFileIsNamedAfterItsMoment)
{
    EXPECT_EQ(RecordFilePath("D:\\rec\\A_CH1", Moment(), "dv4", [](const std::string&) { return false; }),
              "D:\\rec\\A_CH1\\20261217_090507.dv4");
}

TEST(RecordName, RecordingsOfOneSecondGetNumbersBeforeTheExtension)
{
    std::set<std::string> made;
    auto exists = [&](const std::string& p) { return made.count(p) != 0; };
    // Each path made is reported as taken in the next round, which gives the plain name first,
    // then _1 and _2.
    for (int i = 0; i < 3; ++i)
        made.insert(RecordFilePath("F", Moment(), "avi", exists));
    EXPECT_EQ(made, (std::set<std::string>{"F\\20261217_090507.avi", "F\\20261217_090507_1.avi",
                                           "F\\20261217_090507_2.avi"}));
    // Each keeps a caption file of its own.
    std::set<std::string> captions;
    for (const std::string& p : made)
        captions.insert(CaptionPathOf(p));
    EXPECT_EQ(captions.size(), 3u);
    EXPECT_EQ(CaptionPathOf("F\\20261217_090507_1.avi"), "F\\20261217_090507_1.smi");
}

TEST(RecordName, ACaptionPathWithoutAnExtensionAppendsOne)
{
    // The dot belongs to the folder, so it must not be taken for the start of an extension.
    EXPECT_EQ(CaptionPathOf("C:\\a.b\\clip"), "C:\\a.b\\clip.smi");
}

}  // namespace

namespace {

TEST(RecordName, TheFolderTextKeepsOneLeadingBackslashAndNoSeparator)
{
    // In "C:\video" the C becomes the leading backslash, then the colon and the old backslash are
    // dropped.
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"C:\\video", "\\video"},
        {"\\video", "\\video"},
        {"  \\rec\\today  ", "\\rectoday"},
        {"video", "\\ideo"},  // the first character always gives way
        {"", "\\"},
        {"   ", "\\"},
        {"\\a\"*/:<>?|b", "\\ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordFolderText(c.typed), c.kept) << c.typed;
}

}  // namespace
