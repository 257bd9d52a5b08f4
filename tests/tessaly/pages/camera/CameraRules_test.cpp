/*
 * Checks the rules behind the camera page: packing and unpacking the motion grid, classifying an
 * area, finding a record's alarm bit, reading and setting the colour mode, and looking up camera
 * types by number and by name. The tests call the functions directly with literal values and need
 * no window or fixture. They share no state, so they can run in any order.
 */
#include "support/Gtest.h"

#include "tessaly/pages/camera/CameraRules.h"

#include <cstring>

TEST(CameraRules, MotionAreaPacksRowByRowLeftmostCellHighest)
{
    uint16_t rows[kMdRows] = {};
    rows[0] = 0x8001;   // columns 0 and 15
    rows[11] = 0x4000;  // column 1
    rows[15] = 0xFFFF;  // a row the twelve-row grid does not show
    bool cells[kMdCellCount];
    // A cell's index is row * 16 + column, so row 11, column 1 is cell 177. Within a row, column c
    // is the bit 0x8000 >> c.
    UnpackMdGrid(rows, cells);
    EXPECT_TRUE(cells[0]);
    EXPECT_TRUE(cells[15]);
    EXPECT_FALSE(cells[1]);
    EXPECT_TRUE(cells[11 * 16 + 1]);
    for (int c = 0; c < 16; ++c)
        EXPECT_TRUE(cells[15 * 16 + c]);
    uint16_t back[kMdRows];
    PackMdGrid(cells, back);
    // The row that is not shown must survive the round trip as well, or unpacking and packing a
    // setting would change it.
    EXPECT_EQ(std::memcmp(rows, back, sizeof rows), 0);
}

TEST(CameraRules, AreaKinds)
{
    uint16_t rows[kMdRows] = {};
    EXPECT_EQ(ClassifyMdArea(rows), MdAreaKind::Clear);
    for (uint16_t& r : rows)
        r = 0xFFFF;
    EXPECT_EQ(ClassifyMdArea(rows), MdAreaKind::All);
    // 0xFFFE clears only column 15 of row 7: one cell short of full is already Custom.
    rows[7] = 0xFFFE;
    EXPECT_EQ(ClassifyMdArea(rows), MdAreaKind::Custom);
}

TEST(CameraRules, AlarmBitsOfTheFourRecords)
{
    // Bits count down from 13 as the record number goes up: record 3 gives 13 - 3 = 10.
    EXPECT_EQ(AlarmInputBit(0), 1u << 13);
    EXPECT_EQ(AlarmInputBit(2), 1u << 11);
    EXPECT_EQ(AlarmInputBit(3), 1u << 10);
    // No record, no bit (13 - n would go negative further on).
    EXPECT_EQ(AlarmInputBit(4), 0);
    EXPECT_EQ(AlarmInputBit(14), 0);
    EXPECT_EQ(AlarmInputBit(-1), 0);
}

TEST(CameraRules, ColourModes)
{
    // Automatic colour wins over black-and-white.
    EXPECT_EQ(ColorItemOf(kCamAutoColor | kCamBlackWhite), 2);
    EXPECT_EQ(ColorItemOf(kCamBlackWhite), 1);
    EXPECT_EQ(ColorItemOf(kCamOn), 0);
    // Choosing item 1 has to clear the automatic flag, which would win otherwise. kCamOn is no
    // colour flag and passes through.
    const uint16_t bw = WithColorItem(kCamAutoColor | kCamBlackWhite | kCamOn, 1);
    EXPECT_EQ(bw, kCamBlackWhite | kCamOn);
    EXPECT_EQ(WithColorItem(kCamBlackWhite, 0), 0);
    EXPECT_EQ(WithColorItem(0, 2), kCamAutoColor);
}

TEST(CameraRules, TypeTable)
{
    // The high byte is the group and the low byte the place within it, counted from 0: 0x0401 is
    // group 4, place 1.
    struct {
        uint16_t type;
        const char* name;
        int channels;
        bool inTable;
    } cases[] = {
        {0x0401, "Quibel", 4, true},
        {0x0000, "Ivrel TOSK58", 4, true},  // group 0 counts as 1
        {0x0200, "Module", 3, true},
        {0x0904, "", 0, false},  // an empty place
        {0x0A00, "", 0, false},  // beyond the nine groups
        {0x0105, "", 0, false},  // beyond the five places
        {0xFD00, "", 0, false},
    };
    for (const auto& c : cases) {
        const tagCameraType t = LookUpCameraType(c.type);
        EXPECT_EQ(t.name, c.name) << std::hex << c.type;
        EXPECT_EQ(t.channels, c.channels) << std::hex << c.type;
        EXPECT_EQ(t.inTable, c.inTable) << std::hex << c.type;
    }
    // 0xFE00 is answered through the general flag with six channels, while its neighbour 0xFD00
    // above gives an empty entry.
    const tagCameraType general = LookUpCameraType(0xFE00);
    EXPECT_TRUE(general.general);
    EXPECT_EQ(general.channels, 6);
    uint16_t type = 0;
    int channels = 0;
    ASSERT_TRUE(CameraTypeOfName("Marquil-6", type, channels));
    EXPECT_EQ(type, 0x0901);
    EXPECT_EQ(channels, 6);
    EXPECT_FALSE(CameraTypeOfName("", type, channels));
    EXPECT_FALSE(CameraTypeOfName("Unknown", type, channels));
}
