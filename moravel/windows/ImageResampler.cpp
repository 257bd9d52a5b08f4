/*
 * Resizes 32-bit pictures by weighted averaging in two directions. Scale has BuildWeights make one
 * table per direction, then for each output row blends the contributing source rows into a line of
 * floats, three per pixel, and blends that line sideways into the output pixels. The weights
 * depend only on the row or column index, so they are computed once and reused. Values are rounded
 * to bytes only at the very end, so the first blend loses nothing to rounding.
 */
#include "moravel/windows/ImageResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int CImageResampler::WindowSize(float scale)
{
    // When shrinking, the tent widens to reach 1 / scale source pixels to each side, so no source
    // pixel is skipped: scale 0.5 gives a support of 2 and a window of 5.
    float support = scale < 1.0f ? 1.0f / scale : 1.0f;
    return 2 * static_cast<int>(std::ceil(support)) + 1;
}

std::vector<CImageResampler::Taps> CImageResampler::BuildWeights(int dstCount, int srcCount, float scale)
{
    std::vector<Taps> table;
    // Written as a negated comparison so that a NaN scale is turned away too.
    if (dstCount <= 0 || srcCount <= 0 || !(scale > 0.0f))
        return table;
    const bool shrinking = scale < 1.0f;
    const float support = shrinking ? 1.0f / scale : 1.0f;
    const float filterScale = shrinking ? scale : 1.0f;
    const int window = WindowSize(scale);
    table.resize(static_cast<size_t>(dstCount));
    for (int j = 0; j < dstCount; ++j) {
        Taps& taps = table[static_cast<size_t>(j)];
        // No half-pixel offset: destination 0 sits on source 0.
        const float centre = static_cast<float>(j) / scale;
        int left = static_cast<int>(std::floor(centre - support));
        int right = static_cast<int>(std::ceil(centre + support));
        if (left < 0)
            left = 0;
        if (right > srcCount - 1)
            right = srcCount - 1;
        // Rounding outwards can give one tap too many. At scale 2, index 3 has its centre at 1.5
        // and gets 0..3, four taps for a window of 3; source 0 is at least the support away and
        // weighs 0, so dropping it changes nothing.
        if (right - left + 1 > window)
            ++left;
        taps.left = left;
        taps.right = right;
        float sum = 0.0f;
        for (int k = left; k <= right; ++k) {
            float t = std::fabs(filterScale * (centre - static_cast<float>(k)));
            float weight = t < 1.0f ? filterScale * (1.0f - t) : 0.0f;
            taps.weights.push_back(weight);
            sum += weight;
        }
        // Taps clipped at the picture's border take their share of the weight with them; dividing
        // by the sum keeps the brightness there. At scale 0.5, index 0 keeps 0.5, 0.25 and 0,
        // which become 2/3, 1/3 and 0.
        if (sum > 0.0f) {
            for (float& weight : taps.weights)
                weight /= sum;
        }
    }
    return table;
}

namespace {

uint32_t ToChannel(float value)
{
    // Ties go to the even neighbour, as the default rounding mode does.
    float rounded = std::nearbyint(value);
    if (rounded < 0.0f)
        return 0;
    if (rounded > 255.0f)
        return 255;
    return static_cast<uint32_t>(rounded);
}

}  // namespace

uint32_t* CImageResampler::Scale(const uint32_t* src, int srcWidth, int srcHeight, uint32_t* dst, int dstWidth,
                                 int dstHeight)
{
    if (!src || !dst || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return nullptr;
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        // memmove, so that the copy also holds when both pointers name the same buffer.
        std::memmove(dst, src, static_cast<size_t>(srcWidth) * static_cast<size_t>(srcHeight) * sizeof(uint32_t));
        return dst;
    }
    const std::vector<Taps> vertical =
        BuildWeights(dstHeight, srcHeight, static_cast<float>(dstHeight) / static_cast<float>(srcHeight));
    const std::vector<Taps> horizontal =
        BuildWeights(dstWidth, srcWidth, static_cast<float>(dstWidth) / static_cast<float>(srcWidth));
    std::vector<float> row(static_cast<size_t>(srcWidth) * 3);
    for (int y = 0; y < dstHeight; ++y) {
        const Taps& v = vertical[static_cast<size_t>(y)];
        // The blend below adds to this line, so what the previous output row left must go first.
        std::fill(row.begin(), row.end(), 0.0f);
        for (int k = v.left; k <= v.right; ++k) {
            const float weight = v.weights[static_cast<size_t>(k - v.left)];
            const uint32_t* line = src + static_cast<size_t>(k) * static_cast<size_t>(srcWidth);
            for (int x = 0; x < srcWidth; ++x) {
                const uint32_t pixel = line[x];
                float* entry = &row[static_cast<size_t>(x) * 3];
                entry[0] += weight * static_cast<float>(pixel & 0xFF);
                entry[1] += weight * static_cast<float>((pixel >> 8) & 0xFF);
                entry[2] += weight * static_cast<float>((pixel >> 16) & 0xFF);
            }
        }
        uint32_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(dstWidth);
        for (int x = 0; x < dstWidth; ++x) {
            const Taps& h = horizontal[static_cast<size_t>(x)];
            float channel[3] = {0.0f, 0.0f, 0.0f};
            for (int k = h.left; k <= h.right; ++k) {
                const float weight = h.weights[static_cast<size_t>(k - h.left)];
                const float* entry = &row[static_cast<size_t>(k) * 3];
                channel[0] += weight * entry[0];
                channel[1] += weight * entry[1];
                channel[2] += weight * entry[2];
            }
            out[x] = ToChannel(channel[2]) << 16 | ToChannel(channel[1]) << 8 | ToChannel(channel[0]);
        }
    }
    return dst;
}
