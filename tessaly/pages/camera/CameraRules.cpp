/*
 * Converts between the packed words of the camera and event records and the values that controls
 * show. The functions keep no state; one constant table of network-camera names serves both
 * directions, from type word to name and from name to type word.
 */
#include "tessaly/pages/camera/CameraRules.h"

namespace {

struct tagTypeGroup {
    const char* names[kTypePlaces];
    int channels;
};

// A type word has the group, counted from 1, in its high byte and the place in its low byte, so
// the second name of the third group is 0x0301. An empty string marks an unused place.
const tagTypeGroup kTypeTable[kTypeGroups] = {
    {{"Ivrel TOSK58", "Nadril Pro", "Soveq-DVR", "Ostravix KX-G70", "TU-TOSK58"}, 4},
    {{"Module", "", "", "", ""}, 3},
    {{"Wendrix LOM280", "JEV-4400", "Ostravix KX-915", "BLQ-LOM2", ""}, 1},
    {{"Ivrel Y731", "Quibel", "TU-Y731", "", ""}, 4},
    {{"Wendrix G47", "JEV-636", "Nadril G47", "BLQ-G47", ""}, 1},
    {{"Wendrix G58", "Soveq-2", "", "", ""}, 2},
    {{"Wendrix G479", "Soveq-4", "JEV-639", "Ostravix KX-4", ""}, 4},
    {{"Wendrix Y728", "Marquil-1", "OP-RH5", "OP-RH5AZ", ""}, 1},
    {{"Wendrix Y733", "Marquil-6", "JEV-841", "", ""}, 6},
};

}  // namespace

void UnpackMdGrid(const uint16_t rows[kMdRows], bool cells[kMdCellCount])
{
    for (int r = 0; r < kMdRows; ++r)
        for (int c = 0; c < 16; ++c)
            cells[r * 16 + c] = (rows[r] >> (15 - c)) & 1;
}

void PackMdGrid(const bool cells[kMdCellCount], uint16_t rows[kMdRows])
{
    // The loop below only adds bits, so old ones must go first. Cell 17 then lands in row 1 as bit
    // 14, 0x4000.
    for (int r = 0; r < kMdRows; ++r)
        rows[r] = 0;
    for (int i = 0; i < kMdCellCount; ++i)
        if (cells[i])
            rows[i / 16] = static_cast<uint16_t>(rows[i / 16] | (1u << (15 - i % 16)));
}

MdAreaKind ClassifyMdArea(const uint16_t rows[kMdRows])
{
    bool allClear = true, allSet = true;
    for (int r = 0; r < kMdRows; ++r) {
        allClear = allClear && rows[r] == 0;
        allSet = allSet && rows[r] == 0xFFFF;
    }
    return allClear ? MdAreaKind::Clear : allSet ? MdAreaKind::All : MdAreaKind::Custom;
}

uint16_t AlarmInputBit(int camera)
{
    // The range check keeps the shift between 13 and 10: camera 0 gives 0x2000, camera 3 gives
    // 0x0400.
    return camera >= 0 && camera < kEventRecords ? static_cast<uint16_t>(1u << (13 - camera)) : 0;
}

int ColorItemOf(uint16_t word)
{
    // Auto wins over the black-and-white bit, which may still be set beneath it.
    if (word & kCamAutoColor)
        return 2;
    return (word & kCamBlackWhite) ? 1 : 0;
}

uint16_t WithColorItem(uint16_t word, int item)
{
    word = static_cast<uint16_t>(word & ~kCamAutoColor);
    if (item == 2)
        word |= kCamAutoColor;
    else if (item == 1)
        word |= kCamBlackWhite;
    else if (item == 0)
        word = static_cast<uint16_t>(word & ~kCamBlackWhite);
    return word;
}

tagCameraType LookUpCameraType(uint16_t type)
{
    tagCameraType out;
    int group = type >> 8;
    const int place = type & 0xFF;
    if (group == kGeneralIvrel || group == kGeneralWendrix) {
        out.general = true;
        out.inTable = true;
        out.channels = kGeneralChannels;
        return out;
    }
    // Group 0 is read as group 1, so 0x0002 and 0x0102 name the same camera.
    if (group == 0)
        group = 1;
    // A type beyond the table, or an empty place, names nothing.
    if (group > kTypeGroups || place >= kTypePlaces || !*kTypeTable[group - 1].names[place])
        return out;
    out.name = kTypeTable[group - 1].names[place];
    out.channels = kTypeTable[group - 1].channels;
    out.inTable = true;
    return out;
}

bool CameraTypeOfName(const std::string& name, uint16_t& type, int& channels)
{
    // Unused places hold empty strings, so an empty name would otherwise match the first of them,
    // 0x0201.
    if (name.empty())
        return false;
    for (int g = 0; g < kTypeGroups; ++g)
        for (int p = 0; p < kTypePlaces; ++p)
            if (name == kTypeTable[g].names[p]) {
                type = static_cast<uint16_t>((g + 1) * 256 + p);
                channels = kTypeTable[g].channels;
                return true;
            }
    return false;
}
