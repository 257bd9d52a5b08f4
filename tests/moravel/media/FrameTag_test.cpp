/*
 * Builds small tagged payloads by hand and checks how a frame's tag is computed, compared and
 * refused. TaggedPayload lays out the bytes, Stamp puts the tag in front, and Check gives 0 when
 * it matches and -1 when it doesn't. Both pass a pointer to the tag but a length that is 8 less
 * than the payload. The constant in the sum is shared by all tests, so one that changes it has to
 * restore it.
 */
#include "support/Gtest.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "moravel/media/FrameTag.h"
#include "protocol/Md4.h"

namespace {

// A tagged payload: 8 tag bytes, 8 prefix bytes, three sub-header words
// (the first one 0x01020304 little-endian), then the picture.
std::vector<uint8_t> TaggedPayload(const std::vector<uint8_t>& picture)
{
    std::vector<uint8_t> p(kTaggedHeaderSize, 0);
    p[16] = 0x04;
    p[17] = 0x03;
    p[18] = 0x02;
    p[19] = 0x01;
    p[20] = 0x77;  // not covered
    p.insert(p.end(), picture.begin(), picture.end());
    return p;
}

void Stamp(int channelIndex, std::vector<uint8_t>& p)
{
    uint8_t tag[kFrameTagSize];
    ASSERT_TRUE(ComputeFrameTag(channelIndex, p.data(), static_cast<int>(p.size()) - 8, tag));
    std::memcpy(p.data(), tag, kFrameTagSize);
}

int Check(int channelIndex, const std::vector<uint8_t>& p)
{
    return CheckFrameTag(channelIndex, p.data(), static_cast<int>(p.size()) - 8);
}

TEST(FrameTag, MatchesTheDigestOfTheHexSum)
{
    std::vector<uint8_t> p = TaggedPayload({1, 2, 3, 0xFF});
    Stamp(2, p);
    // channel 2 + word + constant + (1 + 2 + 3 - 1)
    const uint32_t sum = 2u + 0x01020304u + GetFrameTagConstant() + 5u;
    char text[16] = {};
    std::snprintf(text, sizeof(text), "%08x", sum);
    // The digest covers 16 bytes: the eight hex digits and eight zeros. The tag is the first part
    // of that digest.
    uint8_t field[16] = {};
    std::memcpy(field, text, 8);
    uint8_t digest[16];
    MD4Digest(field, 16, digest);
    EXPECT_EQ(0, std::memcmp(p.data(), digest, kFrameTagSize));
    EXPECT_EQ(Check(2, p), 0);
}

TEST(FrameTag, DetectsDamageToCoveredBytesOnly)
{
    std::vector<uint8_t> p = TaggedPayload({10, 20, 30, 40, 50});
    Stamp(0, p);
    // Covered are the tag (0 to 7), the first sub-header word (16 to 19) and the picture from 28
    // on. The prefix (8 to 15) and the other two words (20 to 27) can change without notice.
    struct Case {
        size_t at;
        bool covered;
    } cases[] = {{0, true}, {7, true}, {8, false}, {15, false}, {16, true}, {19, true},
                 {20, false}, {27, false}, {28, true}, {32, true}};
    for (const Case& c : cases) {
        // A fresh copy each time, so just one bit differs from the good payload.
        std::vector<uint8_t> damaged = p;
        damaged[c.at] ^= 0x01;
        EXPECT_EQ(Check(0, damaged), c.covered ? -1 : 0) << "byte " << c.at;
    }
}

TEST(FrameTag, ChannelChangesTheTag)
{
    std::vector<uint8_t> a = TaggedPayload({5, 6, 7});
    std::vector<uint8_t> b = a;
    Stamp(0, a);
    Stamp(1, b);
    EXPECT_NE(0, std::memcmp(a.data(), b.data(), kFrameTagSize));
    EXPECT_EQ(Check(1, a), -1);
}

TEST(FrameTag, HighBytesCountAsNegative)
{
    // 0x80 adds -128: the same sum as channel 200 - 128 with no picture.
    std::vector<uint8_t> withByte = TaggedPayload({0x80});
    std::vector<uint8_t> empty = TaggedPayload({});
    // 200 - 128 = 72, so both sums, and with them both tags, are equal.
    Stamp(200, withByte);
    Stamp(72, empty);
    EXPECT_EQ(0, std::memcmp(withByte.data(), empty.data(), kFrameTagSize));
    EXPECT_EQ(Check(72, empty), 0);  // an empty picture still has a tag
}

TEST(FrameTag, ConstantIsASetting)
{
    std::vector<uint8_t> p = TaggedPayload({1});
    Stamp(0, p);
    SetFrameTagConstant(GetFrameTagConstant() + 1);
    EXPECT_EQ(Check(0, p), -1);
    SetFrameTagConstant(kDefaultFrameTagConstant);
    EXPECT_EQ(Check(0, p), 0);
}

TEST(FrameTag, RefusesPayloadShorterThanItsHeader)
{
    std::vector<uint8_t> p(kTaggedHeaderSize, 0);
    // The least length is 20, a header with an empty picture; 19 is one byte short of it.
    for (int length : {-8, -1, 0, 11, 19})
        EXPECT_EQ(CheckFrameTag(0, p.data(), length), -1) << length;
    EXPECT_EQ(CheckFrameTag(0, nullptr, 40), -1);
}

TEST(FrameTag, TagPresenceIsTheFirstWord)
{
    const uint8_t untagged[] = {0xFF, 0xFF, 0xFF, 0xFF, 0};
    // Only four 0xFF bytes mean that there is no tag; one differing bit in the word is enough to
    // count as one. Fewer than four bytes can't hold the word and count as untagged.
    const uint8_t tagged[] = {0xFF, 0xFF, 0xFF, 0xFE, 0};
    EXPECT_FALSE(HasFrameTag(untagged, sizeof(untagged)));
    EXPECT_TRUE(HasFrameTag(tagged, sizeof(tagged)));
    EXPECT_FALSE(HasFrameTag(tagged, 3));
    EXPECT_FALSE(HasFrameTag(nullptr, 8));
}

// The picture starts after the tag and the sub-header; a payload that ends
// there holds no picture.
TEST(FrameTag, PictureOffsetRefusesDataShorterThanItsSubHeader)
{
    // The picture begins at 20, or at 28 with a tag, and needs at least one byte there: 21 and 29
    // are the shortest lengths that give an offset.
    const struct {
        size_t length;
        bool tagged;
        int offset;
    } cases[] = {
        {0, false, -1}, {19, false, -1}, {20, false, -1}, {21, false, 20},
        {20, true, -1}, {28, true, -1},  {29, true, 28},  {131072, true, 28},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureOffset(c.length, c.tagged), c.offset) << c.length << " " << c.tagged;
}

}  // namespace
