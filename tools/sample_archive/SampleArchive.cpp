/*
 * Turns a spec into an archive of generated media. Each channel's pictures are encoded before the
 * archive is opened, so a failed encode leaves no half-made file. Password, content table and
 * start time are set between opening and the first frame. One loop over the frame times then adds
 * the channels' video, the sound blocks that fall due and, on the first frame of a second, text
 * and log frames, reusing two buffers throughout.
 */
#include "framework/Framework.h"

#include "tools/sample_archive/SampleArchive.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "moravel/media/ArchiveFile.h"
#include "solvik/FrameBlock.h"
#include "tools/sample_archive/SampleMedia.h"

namespace {

constexpr int kAudioBlockBytes = 512;  // 1016 samples, 127 ms
// The 4-byte head carries the first sample and the other 1015 take half a byte each, rounded up to
// 508 bytes, which makes 512.
constexpr int kAudioSamples = 2 * kAudioBlockBytes - 8;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace

int WriteSampleArchive(const char* folder, const char* name, const SampleArchiveSpec& spec)
{
    const int frames = spec.seconds * spec.framesPerSecond;
    std::vector<std::vector<SamplePicture>> pictures;
    for (int ch = 1; ch <= spec.channels; ++ch) {
        pictures.push_back(EncodeSamplePictures(352, 240, frames, spec.keyInterval, ch));
        // The frame loop indexes this list up to frames - 1 with no further test, so a short list
        // has to stop the job here.
        if (pictures.back().size() != static_cast<size_t>(frames))
            return -1;
    }

    CArchiveFile archive;
    int result = archive.Open(folder, name, 0, spec.timeZoneIndex, spec.dstFlag);
    if (result != 0)
        return result;
    archive.SetPassword(spec.password);
    uint32_t content[32] = {};
    // Channel 2 becomes 0x0C02. Entries for unused channels and the upper 16 stay 0.
    for (int ch = 0; ch < spec.channels && ch < 16; ++ch)
        content[ch] = 0x0C00u | uint32_t(ch + 1);
    archive.SetContentTable(content, 32);
    archive.SetNfsTime(spec.startTime);

    std::unique_ptr<tagVIDEOFRAME, FreeDeleter> video(static_cast<tagVIDEOFRAME*>(std::calloc(1, sizeof(tagVIDEOFRAME))));
    std::unique_ptr<tagETCFRAME, FreeDeleter> etc(static_cast<tagETCFRAME*>(std::calloc(1, sizeof(tagETCFRAME))));
    int64_t audioSample = 0;
    // Integer division: at 30 frames a second this is 33, so the last frame of a second falls at
    // 957 ms. Counting restarts each second, so the rounding does not build up.
    const int msPerFrame = 1000 / spec.framesPerSecond;
    for (int n = 0; n < frames; ++n) {
        const uint32_t seconds = spec.startTime + static_cast<uint32_t>(n / spec.framesPerSecond);
        const uint32_t millis = static_cast<uint32_t>((n % spec.framesPerSecond) * msPerFrame);
        for (int ch = 1; ch <= spec.channels; ++ch) {
            const SamplePicture& pic = pictures[static_cast<size_t>(ch - 1)][static_cast<size_t>(n)];
            VideoPayloadSpec ps;
            ps.channel = ch;
            ps.keyFrame = pic.keyFrame;
            // The group number is kept to 5 bits: with a key interval of 10, frame 319 is in group
            // 31 and frame 320 starts again at 0.
            ps.gop = (n / spec.keyInterval) & 0x1F;
            ps.pictureTime = seconds;
            const std::vector<uint8_t> payload = MakeVideoPayload(ps, pic.bitstream);
            std::memset(video.get(), 0, kVideoFrameHeaderSize);
            video->kind = FRAME_VIDEO;
            video->channel = static_cast<uint8_t>(ch);
            video->marker = spec.videoMark ? 1 : 0;
            video->length = static_cast<uint32_t>(payload.size());
            video->tagged = 1;
            video->seconds = seconds;
            video->milliseconds = millis;
            video->picWord0 = seconds;
            video->keyFrame = pic.keyFrame ? 1 : 0;
            video->ntsc = 1;
            std::memcpy(video->data, payload.data(), payload.size());
            // AddFrames reports failure with 0, the reverse of Open and Close.
            if (archive.AddFrames(FRAME_VIDEO, video.get(), 1) == 0)
                return -1;
        }
        // Sound: the blocks whose start falls within this frame's time.
        const int64_t frameEndSample = int64_t(n + 1) * 8000 / spec.framesPerSecond;
        // At 10 frames a second, frame 0 ends at sample 800 and takes the block at 0; the block at
        // 1016 waits for frame 1, which ends at 1600.
        while (spec.audio && audioSample < frameEndSample) {
            const std::vector<int16_t> tone = ToneSamples(kAudioSamples, 440, audioSample);
            const std::vector<uint8_t> block = EncodeAdpcmBlock(tone.data(), kAudioSamples);
            // Derived from the running sample count, so the times do not drift: the second block
            // starts at sample 1016, or 127000 microseconds.
            const uint64_t micros = uint64_t(audioSample) * 1000000 / 8000;
            std::memset(etc.get(), 0, kEtcFrameHeaderSize);
            etc->kind = FRAME_AUDIO;
            etc->channel = 1;
            etc->length = static_cast<uint32_t>(block.size());
            etc->seconds = spec.startTime + static_cast<uint32_t>(micros / 1000000);
            etc->subSeconds = static_cast<uint32_t>(micros % 1000000);
            std::memcpy(etc->data, block.data(), block.size());
            if (archive.AddFrames(FRAME_AUDIO, etc.get(), 1) == 0)
                return -1;
            audioSample += kAudioSamples;
        }
        if (n % spec.framesPerSecond == 0) {
            const uint32_t second = seconds - spec.startTime;
            if (spec.text && second % 5 == 0) {
                char text[64];
                const int len = snprintf(text, sizeof(text), "POS %u ITEM %u", second, second / 5);
                // The buffer may have last held a sound block; without this its subSeconds would
                // carry over into the text frame.
                std::memset(etc.get(), 0, kEtcFrameHeaderSize);
                etc->kind = FRAME_TEXT;
                etc->channel = 1;
                etc->length = static_cast<uint32_t>(len);
                etc->seconds = seconds;
                std::memcpy(etc->data, text, static_cast<size_t>(len));
                if (archive.AddFrames(FRAME_TEXT, etc.get(), 1) == 0)
                    return -1;
            }
            if (spec.log && second % 10 == 0) {
                // A block of a motion event and a sensor event, padded with
                // an empty slot as the recorders do.
                std::vector<uint8_t> block;
                PutLogRecord(block, seconds, 0, 2, 1, 0x1200);
                PutLogRecord(block, seconds, 500, 3, 2, 0x1001);
                block.insert(block.end(), 16, 0xFF);
                std::memset(etc.get(), 0, kEtcFrameHeaderSize);
                etc->kind = FRAME_LOG;
                etc->length = static_cast<uint32_t>(block.size());
                etc->seconds = seconds;
                std::memcpy(etc->data, block.data(), block.size());
                if (archive.AddFrames(FRAME_LOG, etc.get(), 1) == 0)
                    return -1;
            }
        }
    }
    return archive.Close() == 0 ? 0 : -1;
}
