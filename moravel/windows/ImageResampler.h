// Scales a picture of 32-bit pixels with a separable triangle (tent)
// filter: the video panes enlarge a zoomed region with it, the printout
// enlarges the still picture four times. No state between calls.
#pragma once

#include <cstdint>
#include <vector>

class CImageResampler {
public:
    // The source indices that feed one destination index, with their
    // weights (normalised to sum 1 unless they are all 0).
    struct Taps {
        int left = 0;
        int right = -1;
        std::vector<float> weights;  // right - left + 1 entries
    };

    // Bytes 0, 1 and 2 of each pixel are the channels (blue, green, red of
    // a 32-bit DIB); byte 3 is ignored and written as 0. Rows follow one
    // another without padding. Equal sizes copy the pixels. Returns dst, or
    // null when a size is not positive or a pointer is null.
    static uint32_t* Scale(const uint32_t* src, int srcWidth, int srcHeight, uint32_t* dst, int dstWidth,
                           int dstHeight);

    // One direction's table: for each of dstCount indices, the taps from
    // srcCount source indices at scale = dstCount / srcCount.
    static std::vector<Taps> BuildWeights(int dstCount, int srcCount, float scale);

    // The most taps an index may have for that scale.
    static int WindowSize(float scale);
};
