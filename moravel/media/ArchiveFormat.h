// The bytes of an archive file (".dv4"): header, frame index, log records
// and stream keys. A finished file is, without gaps:
//   header (208 bytes) | frame payloads | index (40 bytes a frame) |
//   log area (16-byte slots) | stream keys (u16 each) | content words (u32)
// and the header stores every section's offset. The header's own fields are
// little-endian; index entries, stream keys and content words follow the
// header's byte-order flag (every writer writes 1: big-endian); log records
// are always big-endian, as the recorder sent them.
//
// The records below are kept in host order in memory; the Encode/Decode
// functions are the one place that knows their layout on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kArchiveMagic = 0xBF000802;
constexpr uint16_t kArchiveVersion = 3;
constexpr int kArchiveHeaderSize = 208;
constexpr int kArchiveIndexSize = 40;
constexpr int kLogRecordSize = 16;
constexpr uint32_t kEmptyLogSlot = 0xFFFFFFFF;
constexpr int kMaxContentWords = 64;   // read from a file at most
constexpr int kContentListWords = 32;  // what a recorder's content list carries

// Error codes of CArchiveFile::Open, shown by the callers.
constexpr int ARCHIVE_ERR_OPEN = 1001;      // cannot be opened for reading, or damaged
constexpr int ARCHIVE_ERR_CREATE = 1002;    // archive or temporary file cannot be created
constexpr int ARCHIVE_ERR_VERSION = 1004;   // not format version 3

// Frame kinds as stored (bits 10-15 of a stream key).
enum FRAME_KIND {
    KIND_CARRIED_KEY = 0,  // a channel's last key frame repeated at the start of a split part
    KIND_AUDIO = 1,
    KIND_TEXT = 2,
    KIND_VIDEO = 3,
    KIND_LOG = 7,
    KIND_VIDEO_LOSS = 15,  // messages only
    KIND_GOP_LIST = 19,    // messages only
};

#pragma pack(push, 1)
struct tagARCHIVEHEADER {
    uint32_t magic;                // 0
    uint16_t version;              // 4
    uint16_t reserved6;            // 6: must be 0
    uint32_t byteOrder;            // 8: 1 = index, keys and content words big-endian
    uint8_t guid[16];              // 12: a new identifier for every file
    uint8_t zero28[4];             // 28
    uint16_t timeZoneIndex;        // 32
    uint16_t dstFlag;              // 34
    uint32_t firstVideoTime;       // 36
    uint32_t lastVideoTime;        // 40
    uint8_t zero44[4];             // 44
    uint64_t totalSize;            // 48
    uint64_t streamKeyOffset;      // 56
    uint64_t indexOffset;          // 64
    uint64_t dataOffset;           // 72: always 208
    uint64_t logOffset;            // 80
    uint64_t contentOffset;        // 88
    uint32_t streamKeyCount;       // 96
    uint32_t indexCount;           // 100
    uint32_t logSize;              // 104: a multiple of 16
    uint32_t contentCount;         // 108
    uint8_t passwordDigest[16];    // 112
    uint32_t nfsTime;              // 128
    uint8_t zero132[76];           // 132
};

struct tagARCHIVEINDEX {
    uint16_t streamKey;   // 0
    uint8_t attrA;        // 2: first attribute byte of the frame record
    uint8_t attrB;        // 3: video: second attribute byte; else 0
    uint8_t keyFrame;     // 4: video: 1 for a key frame
    uint8_t gop;          // 5: video: GOP number (control byte bits 0-4)
    uint8_t zero6[2];     // 6
    uint32_t seconds;     // 8
    uint32_t micros;      // 12
    uint32_t headerWord;  // 16: video: the record's header word; else 0
    uint32_t size;        // 20: payload bytes
    uint8_t zero24[8];    // 24
    uint64_t offset;      // 32: from the start of the frame data area
};

struct tagLOGRECORD {
    uint32_t seconds;      // 0: 0xFFFFFFFF marks an empty slot
    uint16_t millis;       // 4
    uint16_t extraLength;  // 6: continuation bytes after the record
    uint8_t reserved;      // 8
    uint8_t category;      // 9
    uint16_t channel;      // 10: in the low byte
    uint32_t eventCode;    // 12
};
#pragma pack(pop)

static_assert(sizeof(tagARCHIVEHEADER) == kArchiveHeaderSize, "archive header is 208 bytes");
static_assert(offsetof(tagARCHIVEHEADER, timeZoneIndex) == 32, "header layout");
static_assert(offsetof(tagARCHIVEHEADER, totalSize) == 48, "header layout");
static_assert(offsetof(tagARCHIVEHEADER, streamKeyCount) == 96, "header layout");
static_assert(offsetof(tagARCHIVEHEADER, passwordDigest) == 112, "header layout");
static_assert(offsetof(tagARCHIVEHEADER, nfsTime) == 128, "header layout");
static_assert(sizeof(tagARCHIVEINDEX) == kArchiveIndexSize, "index entry is 40 bytes");
static_assert(offsetof(tagARCHIVEINDEX, seconds) == 8, "index layout");
static_assert(offsetof(tagARCHIVEINDEX, size) == 20, "index layout");
static_assert(offsetof(tagARCHIVEINDEX, offset) == 32, "index layout");
static_assert(sizeof(tagLOGRECORD) == kLogRecordSize, "log record is 16 bytes");
static_assert(offsetof(tagLOGRECORD, eventCode) == 12, "log record layout");

// Stream keys: kind in bits 10-15, the recorder's per-stream flag in bit 9,
// bit 8 zero, the channel in bits 0-7 (1-based for video, 0 for the log).
// Kept in host order; written big-endian.
uint16_t MakeStreamKey(int kind, int flagBit, int channel);
inline int StreamKeyKind(uint16_t key) { return key >> 10; }
inline int StreamKeyFlag(uint16_t key) { return (key >> 9) & 1; }
inline int StreamKeyChannel(uint16_t key) { return key & 0xFF; }
inline bool IsVideoKind(int kind) { return kind == KIND_VIDEO || kind == KIND_CARRIED_KEY; }

void EncodeArchiveHeader(const tagARCHIVEHEADER& header, uint8_t out[kArchiveHeaderSize]);
// Decodes the 208 header bytes; false when fewer are given.
bool DecodeArchiveHeader(const uint8_t* data, size_t size, tagARCHIVEHEADER& out);

// Checks what a reader must trust before it seeks: format version, and that
// every section the header names lies inside a file of fileSize bytes.
// Returns 0, ARCHIVE_ERR_VERSION or ARCHIVE_ERR_OPEN (damaged layout).
int ValidateArchiveHeader(const tagARCHIVEHEADER& header, uint64_t fileSize);

void EncodeArchiveIndex(const tagARCHIVEINDEX& entry, bool bigEndian, uint8_t out[kArchiveIndexSize]);
bool DecodeArchiveIndex(const uint8_t* data, size_t size, bool bigEndian, tagARCHIVEINDEX& out);

// Log records are always big-endian.
bool DecodeLogRecord(const uint8_t* data, size_t size, tagLOGRECORD& out);
// A slot of padding in the log area: a whole record whose first word is
// kEmptyLogSlot, whatever its other fields hold.
bool IsEmptyLogSlot(const uint8_t* slot, size_t size);
void EncodeLogRecord(const tagLOGRECORD& record, uint8_t out[kLogRecordSize]);

// The file's tail: the stream keys (16 bits each), then the content words
// (32 bits each), both in the file's byte order. The Append functions add
// their bytes to `out`; the Decode functions read `count` values from the
// start of `data` and fail, leaving `out` as it was, when the bytes are
// fewer.
void AppendStreamKeys(const std::vector<uint16_t>& keys, bool bigEndian, std::vector<uint8_t>& out);
void AppendContentWords(const std::vector<uint32_t>& words, bool bigEndian, std::vector<uint8_t>& out);
bool DecodeStreamKeys(const uint8_t* data, size_t size, size_t count, bool bigEndian, std::vector<uint16_t>& out);
bool DecodeContentWords(const uint8_t* data, size_t size, size_t count, bool bigEndian, std::vector<uint32_t>& out);

// The control byte of a video payload: the low byte of the third sub-header
// word, at payload offset 16, or 24 when the payload starts with an
// integrity tag. False when the payload is too short to hold it.
bool GetVideoControlByte(const uint8_t* payload, size_t size, uint8_t& out);
constexpr uint8_t kControlGopMask = 0x1F;
constexpr uint8_t kControlCarried = 0x20;  // a repeated key frame, stepped over when searching
constexpr uint8_t kControlNotKey = 0x40;

// Drops the records whose event code lies in 0x4000..0x5FFF from a run of
// log records (each 16 bytes plus its extra length), moving the kept ones
// with their continuation data down in order. A record that would cross
// the end of the run is dropped. Returns the bytes kept.
uint32_t FilterLogRecords(uint8_t* data, uint32_t size);

// Digest stored for a password: MD4 of its first 16 characters padded with
// zero bytes; no password (null) and an empty one give the digest of 16
// zero bytes, which marks an unprotected file.
void ArchivePasswordDigest(const char* password, uint8_t out[16]);
bool IsPasswordProtected(const uint8_t digest[16]);

// Name of part `part` (1, 2, ...) of a split export: the chosen name without
// its last four characters (the extension), then "(part).dv4".
std::string MakeSplitPartName(const std::string& chosenName, int part);
