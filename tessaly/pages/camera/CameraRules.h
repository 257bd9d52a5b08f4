// The rules of the camera and event pages that need no window: the motion
// area's packing into sixteen 16-bit rows, the event records' alarm bits,
// the local camera word's colour mode, and the network-camera type table.
#pragma once

#include <cstdint>
#include <string>

// ---- motion areas ----------------------------------------------------------
constexpr int kMdRows = 16;
constexpr int kMdCellCount = 256;

// Cell (r, c) = bit 15 - c of row r.
void UnpackMdGrid(const uint16_t rows[kMdRows], bool cells[kMdCellCount]);
void PackMdGrid(const bool cells[kMdCellCount], uint16_t rows[kMdRows]);

// What the event page's area button says of an area.
enum class MdAreaKind { Clear, All, Custom };
MdAreaKind ClassifyMdArea(const uint16_t rows[kMdRows]);

// ---- event records ---------------------------------------------------------
// The page keeps records for camera indexes 0 to 3; their alarm bit is
// 13 - index.
constexpr int kEventRecords = 4;
// The alarm bit of a record's camera; 0 for an index without a record.
uint16_t AlarmInputBit(int camera);

// ---- local camera word -----------------------------------------------------
constexpr uint16_t kCamOn = 0x8000;
constexpr uint16_t kCamPal = 0x4000;
constexpr uint16_t kCamBlackWhite = 0x2000;
constexpr uint16_t kCamTermination = 0x1000;
constexpr uint16_t kCamAutoColor = 0x0800;
constexpr uint16_t kCamAutoGain = 0x0400;
constexpr uint16_t kCamVideoLoss = 0x0200;
constexpr uint16_t kCamPtzHome = 0x0100;

// The colour list's item: 0 "Color", 1 "B/W", 2 "Auto".
int ColorItemOf(uint16_t word);
uint16_t WithColorItem(uint16_t word, int item);

// ---- network camera types --------------------------------------------------
constexpr uint16_t kGeneralIvrel = 255;
constexpr uint16_t kGeneralWendrix = 254;
constexpr int kTypeGroups = 9;
constexpr int kTypePlaces = 5;
constexpr int kGeneralChannels = 6;

// A type word's name in the table (empty for a general type or a type
// outside the table) and its channel count (0 outside the table).
struct tagCameraType {
    std::string name;
    int channels = 0;
    bool general = false;   // 255 or 254: the name is one of the two strings
    bool inTable = false;   // a known group and place
};
tagCameraType LookUpCameraType(uint16_t type);
// The type word of a table name; false when no entry has it.
bool CameraTypeOfName(const std::string& name, uint16_t& type, int& channels);
