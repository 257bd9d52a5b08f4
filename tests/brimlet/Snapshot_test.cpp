/*
 * Checks the snapshot's file name, the bitmap it writes and its result for paths that cannot be
 * written. The bitmap test passes a picture in memory through WriteSnapshot into a scratch folder,
 * then has ImageMagick's identify and convert read the file back, so both tools must be installed.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "moravel/windows/Snapshot.h"
#include "tests/moravel/media/MediaTestSupport.h"

#include <vector>

namespace {

TEST(Snapshot, FileNameCarriesChannelAndTime)
{
    // The times read as UTC: 1700000000 is 14 November, 22:13:20, and nine hours more cross
    // midnight into the 15th. Month, day and time are padded to two digits each, the channel is
    // not.
    const struct {
        int channel;
        int64_t seconds;
        const char* name;
    } cases[] = {
        {1, 1700000000, "CH1_1114_221320"},
        {16, 946684800, "CH16_0101_000000"},
        {3, 1700000000 + 9 * 3600, "CH3_1115_071320"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(static_cast<LPCSTR>(SnapshotFileName(c.channel, c.seconds)), c.name);
}

TEST(Snapshot, WritesABitmapThatAnIndependentReaderAccepts)
{
    CScratchFolder folder;
    ASSERT_TRUE(folder.ok());
    // A picture of two halves: blue at the bottom rows, green at the top.
    std::vector<uint8_t> picture(352 * 240 * 3);
    // Rows run bottom-up with bytes in BGR order, so y below 120 is the lower, blue half.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 352; ++x) {
            uint8_t* p = &picture[(static_cast<size_t>(y) * 352 + x) * 3];
            p[0] = y < 120 ? 200 : 0;
            p[1] = y < 120 ? 0 : 180;
            p[2] = 0;
        }
    tagSnapshot shot;
    shot.picture = picture.data();
    shot.channel = 2;
    shot.timeText = "2023/11/14 22:13:20";
    shot.memo = "gate";
    ASSERT_TRUE(WriteSnapshot(folder.Win("CH2_1114_221320.bmp").c_str(), shot));
    int status = -1;
    std::string out = CScratchFolder::Run("identify -format '%m %w %h %z' '" + folder.Unix("CH2_1114_221320.bmp") + "'", &status);
    EXPECT_EQ(status, 0) << out;
    // The 260 rows are the picture's 240 and 20 for the memo band.
    EXPECT_EQ(out, "BMP3 352 260 8");  // the 40-byte header form
    // The picture sits at the top, the white memo band below it.
    std::string colours = CScratchFolder::Run("convert '" + folder.Unix("CH2_1114_221320.bmp") +
                                              "' -format '%[pixel:p{300,60}] %[pixel:p{300,200}] %[pixel:p{300,250}]' info:");
    // Row 60 lies in the green half, row 200 in the blue one and row 250 in the band.
    EXPECT_EQ(colours, "srgb(0,180,0) srgb(0,0,200) srgb(255,255,255)");
}

TEST(Snapshot, AFileThatCannotBeWrittenIsReported)
{
    std::vector<uint8_t> picture(352 * 240 * 3, 90);
    tagSnapshot shot;
    shot.picture = picture.data();
    EXPECT_FALSE(WriteSnapshot("Z:\\nonexistent-folder-of-brimlet\\x\\shot.bmp", shot));
    EXPECT_FALSE(WriteSnapshot(nullptr, shot));
}

}  // namespace
