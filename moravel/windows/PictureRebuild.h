// Rebuilding a still picture from the frames of its picture group, with a
// decoder of its own, so that a saved or printed picture does not depend on
// how (or whether) the display decoded it; and the four-times enlargement
// of the printout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kCaptureWidth = 352;
constexpr size_t kCaptureBytes = 640000;
constexpr int kPrintScale = 4;
constexpr int kPrintWidth = kCaptureWidth * kPrintScale;  // 1408
constexpr size_t kPrintBytes = static_cast<size_t>(kPrintWidth) * 288 * kPrintScale * 4;  // 6488064

// One entry of the picture-group cache, as the rebuild reads it.
struct tagRebuildEntry {
    int state = 0;            // 1: the frame failed its integrity check
    bool tagged = false;      // the data starts with the 8-byte integrity tag
    const uint8_t* data = nullptr;
    size_t length = 0;        // bytes at data
};

// Decodes the entries in order, skipping those that failed the integrity
// check or hold no picture (data not longer than the sub-header), with a
// new decoder of 352 x height, into `capture` as bottom-up rows of
// bitsPerPixel (24 or 32) bits. Returns the number of pictures decoded; the
// buffer then holds the last one. -1 when the buffer is too small or the
// decoder cannot be made.
int RedecodePictures(const std::vector<tagRebuildEntry>& entries, int height, int bitsPerPixel, uint8_t* capture,
                     size_t captureBytes);

// Enlarges the 32-bit picture (352 x height) four times into `print`
// (1408 x 4 height pixels). False when a buffer is too small.
bool EnlargeForPrint(const uint32_t* capture, int height, uint32_t* print, size_t printPixels);
