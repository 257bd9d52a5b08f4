// The integrity tag that recorders stamp on each recorded video frame: the
// first 8 bytes of an MD4 digest over a sum of the frame's picture bytes.
// It detects damage to a frame (a flipped or lost byte), not forgery: the
// sum and the constant are easy to recompute for anyone holding a frame.
//
// A tagged payload: tag (8) | prefix (8) | sub-header word 0 (4, covered) |
// sub-header words 1-2 (8) | picture data (covered). An untagged payload
// starts with 0xFFFFFFFF and has no tag bytes.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kFrameTagSize = 8;
// Payload bytes before the picture data of a tagged payload.
constexpr int kTaggedHeaderSize = 28;
// Of an untagged one.
constexpr int kUntaggedHeaderSize = kTaggedHeaderSize - kFrameTagSize;

// Where the MPEG-4 picture of a video payload of `length` bytes starts; -1
// when the payload holds no picture after its headers.
int PictureOffset(size_t length, bool tagged);

// The addend the recorders mix into every tag. It must equal the value the
// recorders of a site use; a deployment can change it at start-up.
constexpr uint32_t kDefaultFrameTagConstant = 0x5D3A91C7;
void SetFrameTagConstant(uint32_t value);
uint32_t GetFrameTagConstant();

// MD4 of exactly 16 bytes.
void MD4Digest16(const uint8_t block[16], uint8_t digest[16]);

// True when the payload starts with an integrity tag (its first 32-bit word
// is not 0xFFFFFFFF). A payload shorter than one word has none. The same
// test as the recorder client's IsDigiDec, for code that does not link it.
bool HasFrameTag(const uint8_t* payload, size_t size);

// Computes the tag of a tagged payload. `length` is the payload size less
// the 8 tag bytes. False when the payload is too short to hold its
// sub-header (length below 20).
bool ComputeFrameTag(int channelIndex, const uint8_t* payload, int length, uint8_t tag[kFrameTagSize]);

// 0 when the tag of a tagged video payload matches, -1 when it does not or
// the payload is shorter than a tag and its sub-header. channelIndex is the
// frame's channel number minus 1; length is the payload size minus 8.
int CheckFrameTag(int channelIndex, const uint8_t* payload, int length);
