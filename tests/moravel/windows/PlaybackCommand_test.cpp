/*
 * Checks the text handling around a playback start. A raw command line becomes a start kind with
 * its text, and a start can be packed into a fixed-size command buffer for a program that already
 * runs. The receiving side turns such a buffer back into a command, and one test passes a built
 * buffer through the reader to tie both directions together. A launch text is split further into
 * eleven words. The functions are called directly on literal input, without a window, and no test
 * leaves state for the next one.
 */
#include "moravel/windows/PlaybackCommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One raw command line with the kind and text it must give. A plain start is expected with an
// empty text, so nothing of a rejected argument may leak through.
struct CommandLineCase {
    const char* line;
    PlaybackStartKind kind;
    const char* text;
};

class PlaybackCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(PlaybackCommandLine, GivesTheStartAndItsText)
{
    const CommandLineCase& c = GetParam();
    const PlaybackStart start = ParsePlaybackCommandLine(c.line);
    // The line is appended to a failure because the generated case names do not show which input
    // was used.
    EXPECT_EQ(start.kind, c.kind) << c.line;
    EXPECT_EQ(start.text, c.text) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PlaybackCommandLine,
    ::testing::Values(
        CommandLineCase{"NoneInfo", PlaybackStartKind::kPlain, ""},
        CommandLineCase{"", PlaybackStartKind::kPlain, ""},
        CommandLineCase{"\"C:\\Suite\\Moravel.exe\"", PlaybackStartKind::kPlain, ""},
        CommandLineCase{"auto Gate 123 10.0.0.5 none 00:11:22:33:44:55 none admin pw 7000 255 0",
                        PlaybackStartKind::kAuto, "Gate 123 10.0.0.5 none 00:11:22:33:44:55 none admin pw 7000 255 0"},
        // Quoted archive path at the end, with and without '/'.
        CommandLineCase{"\"C:\\Suite\\Moravel.exe\" \"C:\\My Files\\yard.dv4\"", PlaybackStartKind::kArchive,
                        "C:\\My Files\\yard.dv4"},
        CommandLineCase{"\"C:\\Suite\\Moravel.exe\" \"/tmp/a b/yard.DV4\"", PlaybackStartKind::kArchive,
                        "/tmp/a b/yard.DV4"},
        // Unquoted after a quoted program path, blanks kept.
        CommandLineCase{"\"C:\\Suite\\Moravel.exe\" C:\\My Files\\yard.dv4", PlaybackStartKind::kArchive,
                        "C:\\My Files\\yard.dv4"},
        CommandLineCase{"\"C:\\Suite\\Moravel.exe\"  D:\\yard.Dv4  ", PlaybackStartKind::kArchive, "D:\\yard.Dv4"},
        // Nothing quoted: the program name is the first word.
        CommandLineCase{"Moravel.exe yard.dV4", PlaybackStartKind::kArchive, "yard.dV4"},
        CommandLineCase{"yard.dv4", PlaybackStartKind::kArchive, "yard.dv4"},
        // Not an archive.
        CommandLineCase{"\"C:\\Suite\\Moravel.exe\" \"C:\\yard.avi\"", PlaybackStartKind::kPlain, ""},
        CommandLineCase{"\"C:\\Suite\\Moravel.exe\" C:\\yarddv4", PlaybackStartKind::kPlain, ""},
        CommandLineCase{"\"C:\\Suite\\Moravel.exe\" \"", PlaybackStartKind::kPlain, ""},
        CommandLineCase{"\"", PlaybackStartKind::kPlain, ""}));

TEST(PlaybackCommandLineText, AnOverlongLaunchTextIsCutToTheBuffer)
{
    // The 6000 characters exceed the limit, and the result must have exactly kLaunchTextMax of
    // them. Too long a text is therefore shortened and still counts as an automatic start.
    const std::string line = "auto " + std::string(6000, 'x');
    const PlaybackStart start = ParsePlaybackCommandLine(line.c_str());
    EXPECT_EQ(start.kind, PlaybackStartKind::kAuto);
    EXPECT_EQ(start.text.size(), kLaunchTextMax);
}

TEST(PlaybackCommandLineText, NullIsAPlainStart)
{
    EXPECT_EQ(ParsePlaybackCommandLine(nullptr).kind, PlaybackStartKind::kPlain);
}

// Puts the text into a zeroed buffer of the full command size, so its end is found within the sent
// size. The text must be shorter than kCommandBufferSize, since the copy does not check.
PlaybackCommand Read(const std::string& text, bool live = false)
{
    char buffer[kCommandBufferSize] = {};
    std::memcpy(buffer, text.data(), text.size());
    return ReadPlaybackCommand(buffer, sizeof(buffer), live);
}

TEST(PlaybackCommandText, OpenBackupCarriesThePathAfterOneBlank)
{
    const PlaybackCommand c = Read("OPEN_BACKUP C:\\My Files\\yard.dv4");
    EXPECT_EQ(c.kind, PlaybackCommandKind::kOpenBackup);
    EXPECT_EQ(c.text, "C:\\My Files\\yard.dv4");
}

TEST(PlaybackCommandText, PlainCommandsOnlyBringTheProgramToTheFront)
{
    // The last text shows that the keyword must end at a blank: OPEN_BACKUPX is no backup command
    // although it starts like one. All are read as sent by the live program, so that sender alone
    // gives them no further meaning.
    for (const char* text : {"OPEN_PLAYBACK", "NoneInfo", "hello there", "", "OPEN_BACKUPX a.dv4"}) {
        const PlaybackCommand c = Read(text, true);
        EXPECT_EQ(c.kind, PlaybackCommandKind::kFront) << text;
        EXPECT_TRUE(c.text.empty()) << text;
    }
}

TEST(PlaybackCommandText, ALaunchTextCountsOnlyFromTheLiveProgram)
{
    const std::string launch = "Gate 1 10.0.0.5 none 00:00:00:00:00:00 none admin secret 7000 3 0";
    const PlaybackCommand live = Read("auto " + launch, true);
    EXPECT_EQ(live.kind, PlaybackCommandKind::kAutoLogin);
    EXPECT_EQ(live.text, launch);
    const PlaybackCommand other = Read("auto " + launch, false);
    EXPECT_EQ(other.kind, PlaybackCommandKind::kFront);
    EXPECT_TRUE(other.text.empty());
}

TEST(PlaybackCommandText, ATextWithoutItsEndWithinTheSentSizeIsIgnored)
{
    // The sender claims 13 bytes of "OPEN_BACKUP x" and the end lies beyond.
    const char buffer[] = "OPEN_BACKUP x.dv4";
    EXPECT_EQ(ReadPlaybackCommand(buffer, 13, true).kind, PlaybackCommandKind::kIgnored);
    // The same bytes with the full size of 18, 17 characters and the end, are accepted. Only the
    // claimed size made the difference.
    EXPECT_EQ(ReadPlaybackCommand(buffer, sizeof(buffer), true).kind, PlaybackCommandKind::kOpenBackup);
    // Exactly as long as the text without its end: still not a text. The
    // copy on the heap lets the sanitizer see a read past it.
    const std::string unterminated = "auto Gate";
    char* heap = new char[unterminated.size()];
    std::memcpy(heap, unterminated.data(), unterminated.size());
    EXPECT_EQ(ReadPlaybackCommand(heap, unterminated.size(), true).kind, PlaybackCommandKind::kIgnored);
    delete[] heap;
    // A null pointer with a size and a valid pointer with size 0 are both ignored.
    EXPECT_EQ(ReadPlaybackCommand(nullptr, 1024, true).kind, PlaybackCommandKind::kIgnored);
    EXPECT_EQ(ReadPlaybackCommand(buffer, 0, true).kind, PlaybackCommandKind::kIgnored);
}

TEST(PlaybackCommandText, AnOverlongBackupPathIsCutToTheBuffer)
{
    const std::string text = "OPEN_BACKUP " + std::string(5000, 'p');
    // The size counts the terminator: 12 + 5000 + 1 = 5013 bytes. Without the 1 the text would
    // have no end and be ignored instead of cut.
    const PlaybackCommand c = ReadPlaybackCommand(text.c_str(), text.size() + 1, false);
    EXPECT_EQ(c.kind, PlaybackCommandKind::kOpenBackup);
    EXPECT_EQ(c.text.size(), kLaunchTextMax);
}

TEST(PlaybackHandOver, ASecondStartSendsTheArchiveOrOpenPlayback)
{
    char buffer[kCommandBufferSize];
    // The filler makes leftovers visible: every byte from the terminator to the end of the buffer
    // must have been written as zero.
    std::memset(buffer, 'z', sizeof(buffer));
    BuildHandOverCommand(ParsePlaybackCommandLine("\"Moravel.exe\" \"C:\\a b\\yard.dv4\""), buffer);
    EXPECT_STREQ(buffer, "OPEN_BACKUP C:\\a b\\yard.dv4");
    for (size_t i = std::strlen(buffer); i < sizeof(buffer); ++i)
        ASSERT_EQ(buffer[i], 0) << i;
    // An automatic start is not handed over as such, its words are dropped. The buffer still holds
    // the longer backup command, which must not show through.
    BuildHandOverCommand(ParsePlaybackCommandLine("auto a b c"), buffer);
    EXPECT_STREQ(buffer, "OPEN_PLAYBACK");
    // The whole command would be 12 + 3000 + 4 = 3016 characters. It is cut so that the last byte
    // of the buffer stays free for the terminator the reader needs.
    BuildHandOverCommand(ParsePlaybackCommandLine(("x.exe " + std::string(3000, 'q') + ".dv4").c_str()), buffer);
    EXPECT_EQ(std::strlen(buffer), kCommandBufferSize - 1);
    // And the receiver reads it back as the same request.
    const PlaybackCommand back = ReadPlaybackCommand(buffer, sizeof(buffer), false);
    EXPECT_EQ(back.kind, PlaybackCommandKind::kOpenBackup);
}

TEST(PlaybackLaunchText, ElevenWordsWithBlanksFromTheirMarks)
{
    LaunchWords w;
    // The mark \x04 stands for a blank inside a word, so the separators stay unambiguous. The
    // literal is split before the 9 because a hex escape would otherwise take that digit in.
    ASSERT_TRUE(ParseLaunchText("Front\x04Gate SN\x04" "9 10.0.0.5 none 00:11:22:33:44:55 none "
                                "the\x04user pass\x04word 7000 3 1700000000",
                                w));
    EXPECT_EQ(w.name, "Front Gate");
    EXPECT_EQ(w.serial, "SN 9");
    EXPECT_EQ(w.address, "10.0.0.5");
    EXPECT_EQ(w.phone, "none");
    EXPECT_EQ(w.mac, "00:11:22:33:44:55");
    EXPECT_EQ(w.dialIn, "none");
    EXPECT_EQ(w.user, "the user");
    EXPECT_EQ(w.password, "pass word");
    EXPECT_EQ(w.port, 7000u);
    EXPECT_EQ(w.channel, 3u);
    EXPECT_EQ(w.eventTime, 1700000000u);
}

TEST(PlaybackLaunchText, ShortOrBadTextsAreRefused)
{
    LaunchWords w;
    // A refused text must leave the output as it was, which this name shows.
    w.name = "kept";
    // In turn: nothing, ten words, a port that is no number, twelve words, a port of 2^32, a
    // negative channel, and a last word that is missing after its blank.
    for (const char* text : {"", "a b c d e f g h 1 2", "a b c d e f g h x 2 3", "a b c d e f g h 1 2 3 4",
                             "a b c d e f g h 4294967296 2 3", "a b c d e f g h 1 -2 3", "a b c d e f g h 1 2 "}) {
        EXPECT_FALSE(ParseLaunchText(text, w)) << text;
        EXPECT_EQ(w.name, "kept") << text;
    }
    // 4294967295 is the largest 32-bit value, one below the refused port above.
    ASSERT_TRUE(ParseLaunchText("a b c d e f g h 4294967295 255 0", w));
    EXPECT_EQ(w.port, 4294967295u);
    EXPECT_EQ(w.channel, 255u);
}

TEST(PlaybackLaunchText, OverlongWordsAreReadWhole)
{
    // Splitting has no length limit of its own; cutting happens earlier, when the command line or
    // the command is read.
    const std::string longName(5000, 'n');
    LaunchWords w;
    ASSERT_TRUE(ParseLaunchText(longName + " s a p m d u pw 1 2 3", w));
    EXPECT_EQ(w.name, longName);
}

}  // namespace
