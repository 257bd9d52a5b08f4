// Frame messages (0x2203) and the blocks a client makes of them: one
// tagVIDEOFRAME per video record, one tagETCFRAME per audio, text or log
// record, one list of tagMPEG4FRAME for a group-of-pictures batch. The
// archive writer, the archive server and the stream windows read and build
// the same blocks, so their layout is fixed here.
//
// A block the clients deliver is allocated for its header and its own
// `length` data bytes, not for the capacity of `data`: a receiver reads no
// further than `length`.
#pragma once

#include "solvik/BlockHeap.h"

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr uint32_t FRAME_AUDIO = 1;
constexpr uint32_t FRAME_TEXT = 2;
constexpr uint32_t FRAME_VIDEO = 3;
constexpr uint32_t FRAME_UPAUDIO = 4;  // only in the client's own audio message
constexpr uint32_t FRAME_LOG = 7;
constexpr uint32_t FRAME_GOP = 19;     // group-of-pictures batch

constexpr size_t kMaxVideoData = 131072;
constexpr size_t kMaxEtcData = 65536;
constexpr size_t kFrameBodyHead = 8;    // group word, count, batch flag
constexpr size_t kVideoRecordHead = 20;
constexpr size_t kEtcRecordHead = 16;

// The largest message of the live and playback connections: a batch of
// full pictures as the archive server sends it (up to 64 records of a
// block's capacity each). Only a broken or hostile peer announces more.
constexpr size_t kMaxBatchRecords = 64;
constexpr uint32_t kMaxNetMsgBody =
    static_cast<uint32_t>(kFrameBodyHead + kMaxBatchRecords * (kVideoRecordHead + kMaxVideoData));

// Parts of a content or group word.
constexpr uint32_t GroupKind(uint16_t word) { return (word >> 10) & 0x3F; }
constexpr uint32_t GroupFlag(uint16_t word) { return (word >> 9) & 1; }
constexpr uint8_t GroupChannel(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }

// The header fields of a video frame, shared by tagVIDEOFRAME and the
// entries of a batch list.
#define SOLVIK_VIDEO_HEADER_FIELDS                                                      \
    uint32_t kind;          /* 3, or the batch's kind in a list entry */              \
    uint8_t channel;        /* bits 7..0 of the group word */                          \
    uint8_t infoByte1;                                                                 \
    uint32_t marker;        /* bit 9 of the group word */                              \
    uint32_t length;        /* data bytes held */                                      \
    uint32_t tagged;        /* data begins with an integrity tag */                    \
    uint32_t gopNumber;     /* the record's group-of-pictures word (event bits) */     \
    uint32_t seconds;                                                                  \
    uint32_t milliseconds;  /* the record's microseconds / 1000 */                     \
    uint32_t picWord0;      /* picture time */                                         \
    uint32_t picLow16;      /* bits 15..0 of picture word 1 */                         \
    uint8_t infoByte2;                                                                 \
    uint8_t sizeCode;       /* bits 17..16 of picture word 1 */                        \
    uint8_t picBits;        /* bits 4..0 of picture word 2 */                          \
    uint32_t ntsc;          /* bit 19 of picture word 1 clear: 352x240 */              \
    uint32_t bit22;                                                                    \
    uint32_t bit23;                                                                    \
    uint32_t mode2;         /* bits 25..24 of picture word 1 equal 2 */                \
    uint32_t bit26;                                                                    \
    uint32_t bit5;          /* bit 5 of picture word 2 */                              \
    uint32_t keyFrame;      /* bit 6 of picture word 2 clear */                        \
    uint32_t bit7Clear;     /* bit 7 of picture word 2 clear */                        \
    uint32_t picByte1;      /* bits 15..8 of picture word 2 */                         \
    uint16_t picHigh16;     /* bits 31..16 of picture word 2 */                        \
    uint16_t reserved;      /* keeps the data at offset 84 */

struct tagVIDEOFRAME {
    SOLVIK_VIDEO_HEADER_FIELDS
    uint8_t data[kMaxVideoData];
};

struct tagMPEG4FRAME {
    SOLVIK_VIDEO_HEADER_FIELDS
    // Its own heap block of `length` bytes (at least one byte, also for a
    // record without data); null only in the entry that ends the list.
    uint8_t* data;
};

struct tagETCFRAME {
    uint32_t kind;
    uint8_t channel;
    uint8_t infoByte1;
    uint32_t infoByte2;  // kept only in the playback client's log frames
    uint32_t marker;
    uint32_t length;
    uint32_t seconds;
    uint32_t subSeconds;  // the record's second time word
    uint8_t data[kMaxEtcData];
};

constexpr size_t kVideoFrameHeaderSize = 84;
constexpr size_t kEtcFrameHeaderSize = 28;

static_assert(offsetof(tagVIDEOFRAME, channel) == 4 && offsetof(tagVIDEOFRAME, marker) == 8 &&
                  offsetof(tagVIDEOFRAME, length) == 12 && offsetof(tagVIDEOFRAME, tagged) == 16 &&
                  offsetof(tagVIDEOFRAME, gopNumber) == 20 && offsetof(tagVIDEOFRAME, seconds) == 24 &&
                  offsetof(tagVIDEOFRAME, milliseconds) == 28 && offsetof(tagVIDEOFRAME, picWord0) == 32 &&
                  offsetof(tagVIDEOFRAME, infoByte2) == 40 && offsetof(tagVIDEOFRAME, ntsc) == 44 &&
                  offsetof(tagVIDEOFRAME, keyFrame) == 68 && offsetof(tagVIDEOFRAME, picHigh16) == 80,
              "tagVIDEOFRAME header layout");
static_assert(offsetof(tagVIDEOFRAME, data) == kVideoFrameHeaderSize, "video data at 84");
static_assert(sizeof(tagVIDEOFRAME) == kVideoFrameHeaderSize + kMaxVideoData, "tagVIDEOFRAME size");
static_assert(offsetof(tagMPEG4FRAME, picHigh16) == 80 && offsetof(tagMPEG4FRAME, data) >= kVideoFrameHeaderSize,
              "tagMPEG4FRAME shares the video header");
static_assert(offsetof(tagETCFRAME, infoByte2) == 8 && offsetof(tagETCFRAME, marker) == 12 &&
                  offsetof(tagETCFRAME, length) == 16 && offsetof(tagETCFRAME, seconds) == 20 &&
                  offsetof(tagETCFRAME, subSeconds) == 24 && offsetof(tagETCFRAME, data) == kEtcFrameHeaderSize,
              "tagETCFRAME layout");
static_assert(sizeof(tagETCFRAME) == kEtcFrameHeaderSize + kMaxEtcData, "tagETCFRAME size");

// True when video data begins with an integrity tag: its first 32-bit word
// is not 0xFFFFFFFF. Bytes the data does not hold count as zero.
bool IsDigiDec(const uint8_t* data, size_t length);

// Frees a batch list: every entry's data up to the terminating entry (the
// one whose data pointer is null), then the list. Null is ignored.
void FreeMpeg4List(tagMPEG4FRAME* list, const tagBlockHeap& heap);

// The one way a block that a recorder client delivered, or a copy that a
// receiver keeps of one, is made and ended, for every consumer of the
// suite (panes, jitter queue, archive player, archive server): a frame
// block (tagVIDEOFRAME, tagETCFRAME), a batch entry's data and the copies
// of frame data that receivers keep all come from ClientBlockHeap().
// A block of `bytes` zero bytes (at least one); null when the heap is
// exhausted.
void* AllocFrameBlock(size_t bytes);
// Ends a frame block or a data block. Null is ignored.
void ReleaseFrameBlock(void* block);
// Ends a batch list: each entry's data up to the terminator, then the list.
// Null is ignored.
void ReleaseFrameBatch(tagMPEG4FRAME* batch);

// The owner types: a frame block or a batch held by one owner at a time,
// released by the routines above when the owner lets go of it.
struct tagFrameBlockRelease {
    void operator()(void* block) const noexcept { ReleaseFrameBlock(block); }
};
struct tagFrameBatchRelease {
    void operator()(tagMPEG4FRAME* batch) const noexcept { ReleaseFrameBatch(batch); }
};
template <class Block>
using FrameBlockPtr = std::unique_ptr<Block, tagFrameBlockRelease>;
using FrameBatchPtr = std::unique_ptr<tagMPEG4FRAME, tagFrameBatchRelease>;

// A copy of `length` bytes in a frame block of its own (a block of one
// zero byte for no bytes); empty when the heap is exhausted.
FrameBlockPtr<uint8_t> CopyFrameData(const uint8_t* data, size_t length);

// Receives what a frame message yields. A delivered block belongs to the
// sink from the call on.
class IFrameSink {
public:
    virtual ~IFrameSink() = default;
    // kind 1, 2, 3, 7 with a block, 19 with a batch list.
    virtual void OnFrame(uint16_t code, void* block) = 0;
    // A frame message's status (ST_VIDEO_LOSS, ST_NO_DATA, ...), no block.
    virtual void OnFrameStatus(uint16_t status) = 0;
};

enum class FrameClient { Live, Playback };

// Decodes one frame message body (CFrameReader). Records announcing more
// data than the message holds, or a body shorter than its count says, make
// the result false: blocks already delivered stay delivered, nothing of
// the bad record is. A kind the client does not know ends processing
// quietly (true).
bool DecodeFrameMessage(FrameClient client, uint16_t status, const uint8_t* body, size_t length,
                        const tagBlockHeap& heap, IFrameSink& sink);

// Encodes the client's own upstream audio message (0x2203) from a block.
// Returns the length written, 0 when the data exceeds `capacity`.
int EncodeUpstreamAudio(uint8_t* buffer, int& offset, const tagETCFRAME& frame, int capacity);
