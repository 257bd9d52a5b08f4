/*
 * Computes and checks the tag of a video payload, and finds where its picture starts.
 * CheckFrameTag has ComputeFrameTag build the expected tag from the channel index, one header
 * word, the picture bytes and the shared constant, then compares it with the payload's first 8
 * bytes.
 */
#include "moravel/media/FrameTag.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "protocol/ByteReader.h"
#include "protocol/Md4.h"

namespace {

std::atomic<uint32_t> g_tagConstant{kDefaultFrameTagConstant};

}  // namespace

void SetFrameTagConstant(uint32_t value)
{
    g_tagConstant = value;
}

uint32_t GetFrameTagConstant()
{
    return g_tagConstant;
}

void MD4Digest16(const uint8_t block[16], uint8_t digest[16])
{
    MD4Digest(block, 16, digest);
}

bool HasFrameTag(const uint8_t* payload, size_t size)
{
    uint32_t first = 0;
    return payload && CByteReader(payload, size).GetLE32(first) && first != 0xFFFFFFFF;
}

int PictureOffset(size_t length, bool tagged)
{
    const int offset = tagged ? kTaggedHeaderSize : kUntaggedHeaderSize;
    return length > static_cast<size_t>(offset) ? offset : -1;
}

bool ComputeFrameTag(int channelIndex, const uint8_t* payload, int length, uint8_t tag[kFrameTagSize])
{
    // The word at offset 16 must be there; the picture may be empty.
    if (!payload || length < kTaggedHeaderSize - kFrameTagSize)
        return false;
    CByteReader header(payload, static_cast<size_t>(length));
    uint32_t word = 0;
    header.Skip(16);
    header.GetLE32(word);
    uint32_t sum = static_cast<uint32_t>(channelIndex) + word + GetFrameTagConstant();
    const int end = length + kFrameTagSize;  // one past the payload's last byte
    // length leaves out the tag, so a length of 20 gives an end of 28 and no picture byte is
    // summed. Each byte is sign-extended first: 0xFF takes 1 from the sum instead of adding 255.
    for (int i = kTaggedHeaderSize; i < end; ++i)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(payload[i])));
    char text[16] = {};
    std::snprintf(text, sizeof(text), "%08x", static_cast<unsigned>(sum));
    uint8_t field[16] = {};
    // Just the eight hex digits are copied; the other eight bytes of the hashed block stay zero.
    std::memcpy(field, text, 8);
    uint8_t digest[16];
    MD4Digest16(field, digest);
    std::memcpy(tag, digest, kFrameTagSize);
    return true;
}

int CheckFrameTag(int channelIndex, const uint8_t* payload, int length)
{
    uint8_t tag[kFrameTagSize];
    if (!ComputeFrameTag(channelIndex, payload, length, tag))
        return -1;
    return std::memcmp(tag, payload, kFrameTagSize) == 0 ? 0 : -1;
}
