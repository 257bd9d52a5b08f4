/*
 * Decodes a list of stored pictures again into one capture buffer, and enlarges such a capture for
 * printing. EnlargeForPrint takes 32-bit pixels, so its input has to be decoded at 32 bits per
 * pixel.
 */
#include "moravel/windows/PictureRebuild.h"

#include "brimlet/XvidDecoder.h"
#include "moravel/media/FrameTag.h"
#include "moravel/windows/ImageResampler.h"

int RedecodePictures(const std::vector<tagRebuildEntry>& entries, int height, int bitsPerPixel, uint8_t* capture,
                     size_t captureBytes)
{
    const size_t need = static_cast<size_t>(kCaptureWidth) * static_cast<size_t>(height) *
                        static_cast<size_t>(bitsPerPixel / 8);
    // Bad arguments give -1, which keeps them apart from 0, where no picture could be decoded. A
    // negative height makes need meaningless, but is refused here as well.
    if (!capture || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32) || need > captureBytes)
        return -1;
    CXvidDecoder decoder;
    if (!decoder.Create(kCaptureWidth, height))
        return -1;
    int decoded = 0;
    // One decoder takes the entries in list order, since predicted pictures build on earlier ones.
    // All share the capture buffer, and a failed one is left uncounted without ending the loop.
    for (const tagRebuildEntry& e : entries) {
        if (e.state == 1 || !e.data)
            continue;
        // Picture data shorter than its own sub-header is refused before
        // the decoder sees it.
        const int offset = PictureOffset(e.length, e.tagged);
        if (offset < 0)
            continue;
        if (decoder.Decode(e.data + offset, static_cast<int>(e.length - static_cast<size_t>(offset)), capture, bitsPerPixel))
            ++decoded;
    }
    decoder.Destroy();
    return decoded;
}

bool EnlargeForPrint(const uint32_t* capture, int height, uint32_t* print, size_t printPixels)
{
    if (!capture || !print || height <= 0)
        return false;
    const int printHeight = height * kPrintScale;
    // Checked here because Scale is not given the size of the print buffer.
    if (static_cast<size_t>(kPrintWidth) * static_cast<size_t>(printHeight) > printPixels)
        return false;
    return CImageResampler::Scale(capture, kCaptureWidth, height, print, kPrintWidth, printHeight) != nullptr;
}
