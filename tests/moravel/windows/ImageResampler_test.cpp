#include "support/Gtest.h"
#include "moravel/windows/ImageResampler.h"

#include <cmath>
#include <vector>

namespace {

struct WeightCase {
    const char* name;
    int dst;
    int src;
    int index;
    int left;
    int right;
    std::vector<float> weights;
};

class ResamplerWeights : public ::testing::TestWithParam<WeightCase> {};

TEST_P(ResamplerWeights, MatchTable)
{
    const WeightCase& c = GetParam();
    auto table = CImageResampler::BuildWeights(c.dst, c.src, static_cast<float>(c.dst) / static_cast<float>(c.src));
    ASSERT_EQ(table.size(), static_cast<size_t>(c.dst));
    const auto& taps = table[static_cast<size_t>(c.index)];
    EXPECT_EQ(taps.left, c.left);
    EXPECT_EQ(taps.right, c.right);
    ASSERT_EQ(taps.weights.size(), c.weights.size());
    for (size_t i = 0; i < c.weights.size(); ++i)
        EXPECT_NEAR(taps.weights[i], c.weights[i], 1e-6) << "tap " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResamplerWeights,
    ::testing::Values(
        // Enlarging: the centre is j / scale, without a half-pixel offset.
        WeightCase{"Enlarge2To4Index0", 4, 2, 0, 0, 1, {1.0f, 0.0f}},
        WeightCase{"Enlarge2To4Index1", 4, 2, 1, 0, 1, {0.5f, 0.5f}},
        WeightCase{"Enlarge2To4Index3ClampedAtRight", 4, 2, 3, 0, 1, {0.0f, 1.0f}},
        // Shrinking: the support widens to 1 / scale, weights renormalised.
        WeightCase{"Shrink4To2Index0", 2, 4, 0, 0, 2, {2.0f / 3, 1.0f / 3, 0.0f}},
        WeightCase{"Shrink4To2Index1", 2, 4, 1, 0, 3, {0.0f, 0.25f, 0.5f, 0.25f}},
        // Four times enlarged, as the printout does: four candidate taps
        // exceed the window of three, so the left one is dropped.
        WeightCase{"Enlarge4TimesIndex5", 16, 4, 5, 1, 3, {0.75f, 0.25f, 0.0f}}),
    [](const ::testing::TestParamInfo<WeightCase>& info) { return std::string(info.param.name); });

TEST(ImageResampler, WindowLimitsTheTaps)
{
    // Shrinking 10 to 3: support 10/3, window 2 x 4 + 1 = 9 taps at most.
    EXPECT_EQ(CImageResampler::WindowSize(0.3f), 9);
    EXPECT_EQ(CImageResampler::WindowSize(4.0f), 3);
    auto table = CImageResampler::BuildWeights(3, 10, 0.3f);
    for (const auto& taps : table) {
        EXPECT_LE(taps.right - taps.left + 1, 9);
        EXPECT_GE(taps.left, 0);
        EXPECT_LE(taps.right, 9);
        float sum = 0;
        for (float w : taps.weights) {
            EXPECT_GE(w, 0.0f);
            sum += w;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5);
    }
}

TEST(ImageResampler, SameSizeCopiesPixelsUnchanged)
{
    std::vector<uint32_t> src = {0xFF123456, 0x00ABCDEF, 0x01020304, 0x7F000000, 0x00FFFFFF, 0x00000001};
    std::vector<uint32_t> dst(src.size(), 0xDEADBEEF);
    EXPECT_EQ(CImageResampler::Scale(src.data(), 3, 2, dst.data(), 3, 2), dst.data());
    EXPECT_EQ(dst, src);
}

TEST(ImageResampler, EnlargesTwoByTwoBilinearly)
{
    // Blue channel 0, 100 on the first row, 200, 100 on the second; the
    // alpha byte is ignored on input and cleared on output.
    std::vector<uint32_t> src = {0xFF000000, 0xFF000064, 0x000000C8, 0x00000064};
    std::vector<uint32_t> dst(16, 0xDEADBEEF);
    ASSERT_NE(CImageResampler::Scale(src.data(), 2, 2, dst.data(), 4, 4), nullptr);
    const uint32_t expected[16] = {
        0, 50, 100, 100,       // row 0: source row 0
        100, 100, 100, 100,    // row 1: halfway between the rows
        200, 150, 100, 100,    // row 2: source row 1
        200, 150, 100, 100,    // row 3: clamped to row 1
    };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dst[static_cast<size_t>(i)], expected[i]) << "pixel " << i;
}

TEST(ImageResampler, KeepsChannelsApartAndRoundsTiesToEven)
{
    // Red 1 and 2 averaged give 1.5 -> 2; green 3 and 4 give 3.5 -> 4;
    // blue 5 and 6 give 5.5 -> 6 (ties to even); a pixel of 2 and 3 would
    // give 2.5 -> 2.
    std::vector<uint32_t> src = {0x00010305, 0x00020406};
    std::vector<uint32_t> dst(4);
    ASSERT_NE(CImageResampler::Scale(src.data(), 2, 1, dst.data(), 4, 1), nullptr);
    EXPECT_EQ(dst[0], 0x00010305u);
    EXPECT_EQ(dst[1], 0x00020406u);  // 1.5, 3.5, 5.5 -> 2, 4, 6
    std::vector<uint32_t> even = {0x00000002, 0x00000003};
    ASSERT_NE(CImageResampler::Scale(even.data(), 2, 1, dst.data(), 4, 1), nullptr);
    EXPECT_EQ(dst[1], 0x00000002u);
}

TEST(ImageResampler, UniformPictureStaysUniformAtEverySize)
{
    const uint32_t colour = 0x00C08040;
    std::vector<uint32_t> src(352 * 12, colour);
    for (auto size : {std::make_pair(1408, 48), std::make_pair(176, 6), std::make_pair(100, 31)}) {
        std::vector<uint32_t> dst(static_cast<size_t>(size.first * size.second));
        ASSERT_NE(CImageResampler::Scale(src.data(), 352, 12, dst.data(), size.first, size.second), nullptr);
        for (uint32_t pixel : dst)
            ASSERT_EQ(pixel, colour) << size.first << "x" << size.second;
    }
}

TEST(ImageResampler, RefusesEmptySizes)
{
    uint32_t pixel = 0;
    uint32_t out = 0;
    EXPECT_EQ(CImageResampler::Scale(&pixel, 0, 1, &out, 1, 1), nullptr);
    EXPECT_EQ(CImageResampler::Scale(&pixel, 1, 1, &out, 1, -4), nullptr);
    EXPECT_EQ(CImageResampler::Scale(nullptr, 1, 1, &out, 2, 2), nullptr);
}

}  // namespace
