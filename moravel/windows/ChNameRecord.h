// "chname.info": the channel names that recorders report, kept per
// recorder by the live monitoring program and read by the playback program
// to label its panes. Little-endian, laid out as below.
//
//   0   18   magic "VELKO_DVR_CHNAME03" (no terminating zero)
//   18  4    record count, signed
//   22  684 × count  tagChNameRecord
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr char kChNameMagic[] = "VELKO_DVR_CHNAME03";
constexpr size_t kChNameMagicSize = 18;
constexpr size_t kChNameHeaderSize = 22;
constexpr int kChNameChannels = 16;
constexpr size_t kChNameSize = 24;  // one name, at most 23 characters and a zero

#pragma pack(push, 1)
struct tagChNameRecord {
    // The recorder's identity; the same 296 bytes serve as a search key.
    char szSerial[24];
    uint8_t Mac[6];
    char szAddress[130];       // host name or dotted address
    int32_t nPort;
    int32_t bDialOut;          // nonzero: reached through a dial-out line
    char szPhone[128];
    char szNames[kChNameChannels][kChNameSize];  // channel n at n - 1
    uint32_t nLink;            // the writer's list link; meaningless in the file
};
#pragma pack(pop)

static_assert(sizeof(tagChNameRecord) == 684, "tagChNameRecord is 684 bytes");
static_assert(offsetof(tagChNameRecord, Mac) == 24);
static_assert(offsetof(tagChNameRecord, szAddress) == 30);
static_assert(offsetof(tagChNameRecord, nPort) == 160);
static_assert(offsetof(tagChNameRecord, bDialOut) == 164);
static_assert(offsetof(tagChNameRecord, szPhone) == 168);
static_assert(offsetof(tagChNameRecord, szNames) == 296);
static_assert(offsetof(tagChNameRecord, nLink) == 680);

constexpr size_t kChNameKeySize = offsetof(tagChNameRecord, szNames);  // 296

// Takes the records of a whole file. A foreign magic or a count of 0 or
// less gives no records; a record cut short by the end of the data, and
// everything after it, is dropped. Every name is cut to 23 characters.
// Returns false when the data is not a channel-name file at all.
bool DecodeChNameFile(const void* data, size_t size, std::vector<tagChNameRecord>& records);

// Lays records out as a file (the writer's side and tests).
std::vector<uint8_t> EncodeChNameFile(const std::vector<tagChNameRecord>& records);

// Whether a record belongs to the recorder of key: by serial, then MAC,
// then telephone number for dial-out recorders, then address and port.
bool ChNameMatches(const tagChNameRecord& record, const tagChNameRecord& key);
