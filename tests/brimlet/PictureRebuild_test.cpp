#include "framework/Framework.h"

#include "support/Gtest.h"

#include "brimlet/PictureRebuild.h"
#include "brimlet/XvidDecoder.h"
#include "moravel/windows/ImageResampler.h"
#include "tools/sample_archive/SampleMedia.h"

#include <cstdlib>
#include <vector>

namespace {

// Recorder payloads (tag, sub-header, MPEG-4 picture) of one picture group.
std::vector<std::vector<uint8_t>> GroupPayloads(int height, int count, bool tagged)
{
    std::vector<std::vector<uint8_t>> payloads;
    for (const SamplePicture& p : EncodeSamplePictures(352, height, count, 100, 3)) {
        VideoPayloadSpec spec;
        spec.tagged = tagged;
        spec.keyFrame = p.keyFrame;
        spec.ntsc = height == 240;
        spec.pictureTime = 1700000000;
        payloads.push_back(MakeVideoPayload(spec, p.bitstream));
    }
    return payloads;
}

// What a decoder of its own makes of the given payloads, in order.
std::vector<uint8_t> DirectDecode(const std::vector<std::vector<uint8_t>>& payloads, const std::vector<int>& order,
                                  int height, int bits, bool tagged)
{
    std::vector<uint8_t> out(static_cast<size_t>(352) * height * bits / 8, 0);
    CXvidDecoder decoder;
    EXPECT_TRUE(decoder.Create(352, height));
    const int offset = tagged ? 28 : 20;
    for (int i : order) {
        const auto& p = payloads[static_cast<size_t>(i)];
        EXPECT_TRUE(decoder.Decode(p.data() + offset, static_cast<int>(p.size()) - offset, out.data(), bits));
    }
    return out;
}

std::vector<tagRebuildEntry> Entries(const std::vector<std::vector<uint8_t>>& payloads, bool tagged)
{
    std::vector<tagRebuildEntry> entries;
    for (const auto& p : payloads) {
        tagRebuildEntry e;
        e.state = -1;
        e.tagged = tagged;
        e.data = p.data();
        e.length = p.size();
        entries.push_back(e);
    }
    return entries;
}

TEST(PictureRebuild, DecodesTheGroupUpToTheCurrentPicture)
{
    for (bool tagged : {true, false}) {
        SCOPED_TRACE(tagged);
        auto payloads = GroupPayloads(240, 5, tagged);
        ASSERT_EQ(payloads.size(), 5u);
        auto entries = Entries(payloads, tagged);
        std::vector<uint8_t> capture(kCaptureBytes, 0x55);
        EXPECT_EQ(RedecodePictures(entries, 240, 24, capture.data(), capture.size()), 5);
        auto expected = DirectDecode(payloads, {0, 1, 2, 3, 4}, 240, 24, tagged);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), capture.begin()));
    }
}

TEST(PictureRebuild, SkipsFramesThatFailedTheirCheckOrHoldNoPicture)
{
    auto payloads = GroupPayloads(240, 4, true);
    ASSERT_EQ(payloads.size(), 4u);
    auto entries = Entries(payloads, true);
    entries[2].state = 1;  // failed its integrity check
    // Entries whose data does not reach past the sub-header.
    tagRebuildEntry shortEntry = entries[1];
    shortEntry.length = 28;
    tagRebuildEntry emptyEntry = entries[1];
    emptyEntry.data = nullptr;
    entries.insert(entries.begin() + 3, {shortEntry, emptyEntry});

    std::vector<uint8_t> capture(kCaptureBytes, 0);
    EXPECT_EQ(RedecodePictures(entries, 240, 24, capture.data(), capture.size()), 3);
    auto expected = DirectDecode(payloads, {0, 1, 3}, 240, 24, true);
    auto withAll = DirectDecode(payloads, {0, 1, 2, 3}, 240, 24, true);
    ASSERT_NE(expected, withAll);  // the skipped frame makes a difference
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), capture.begin()));
}

TEST(PictureRebuild, NoEntriesLeaveTheBufferAsItWas)
{
    std::vector<uint8_t> capture(kCaptureBytes, 0);
    EXPECT_EQ(RedecodePictures({}, 288, 32, capture.data(), capture.size()), 0);
    EXPECT_EQ(std::count(capture.begin(), capture.end(), 0), static_cast<long>(capture.size()));
}

TEST(PictureRebuild, RefusesABufferTooSmallOrAnUnknownDepth)
{
    auto payloads = GroupPayloads(288, 1, true);
    auto entries = Entries(payloads, true);
    std::vector<uint8_t> capture(kCaptureBytes, 0);
    EXPECT_EQ(RedecodePictures(entries, 288, 32, capture.data(), 352 * 288 * 4 - 1), -1);
    EXPECT_EQ(RedecodePictures(entries, 288, 16, capture.data(), capture.size()), -1);
    EXPECT_EQ(RedecodePictures(entries, 0, 24, capture.data(), capture.size()), -1);
    EXPECT_EQ(std::count(capture.begin(), capture.end(), 0), static_cast<long>(capture.size()));
}

TEST(PictureRebuild, PrintPictureIsTheDecodedPictureEnlargedFourTimes)
{
    for (int height : {240, 288}) {
        SCOPED_TRACE(height);
        auto payloads = GroupPayloads(height, 3, true);
        ASSERT_EQ(payloads.size(), 3u);
        std::vector<uint32_t> capture(kCaptureBytes / 4, 0);
        ASSERT_EQ(RedecodePictures(Entries(payloads, true), height, 32, reinterpret_cast<uint8_t*>(capture.data()),
                                   kCaptureBytes),
                  3);
        // 32-bit rows hold the colours of the 24-bit ones, row for row (the
        // decoder's two colour conversions may round differently).
        auto rgb = DirectDecode(payloads, {0, 1, 2}, height, 24, true);
        int apart = 0;
        for (size_t i = 0; i < static_cast<size_t>(352 * height); ++i)
            for (int c = 0; c < 3; ++c)
                apart += std::abs(static_cast<int>((capture[i] >> (8 * c)) & 0xFF) - rgb[i * 3 + c]) > 2;
        EXPECT_EQ(apart, 0);
        std::vector<uint32_t> print(kPrintBytes / 4, 0);
        ASSERT_TRUE(EnlargeForPrint(capture.data(), height, print.data(), print.size()));
        std::vector<uint32_t> expected(static_cast<size_t>(1408) * height * 4, 0);
        CImageResampler::Scale(capture.data(), 352, height, expected.data(), 1408, height * 4);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), print.begin()));
        EXPECT_FALSE(EnlargeForPrint(capture.data(), height, print.data(), expected.size() - 1));
    }
}

}  // namespace
