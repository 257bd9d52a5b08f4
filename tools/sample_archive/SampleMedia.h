// Generated media for sample archives and tests: MPEG-4 pictures encoded
// with xvidcore, recorder video payloads with their integrity tag, IMA
// ADPCM blocks of a tone, and log records.
#pragma once

#include <cstdint>
#include <vector>

struct SamplePicture {
    std::vector<uint8_t> bitstream;
    bool keyFrame = false;
};

// An xvidcore encoder of I420 pictures (the Y plane, then U and V at half
// the size each way).
class CSampleEncoder {
public:
    CSampleEncoder(int width, int height, int maxKeyInterval);
    ~CSampleEncoder();
    CSampleEncoder(const CSampleEncoder&) = delete;
    CSampleEncoder& operator=(const CSampleEncoder&) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    // One picture, a key picture when `key`, else a predicted one, at the
    // quantiser and with the xvidcore VOP flags given. False, with nothing
    // in `out`, when the encoder is not open or gives no bitstream.
    bool Encode(const std::vector<uint8_t>& image, bool key, int quant, int vopFlags, SamplePicture& out);

private:
    void* m_handle = nullptr;
    int m_width;
    int m_height;
    std::vector<uint8_t> m_bitstream;
};

// `count` pictures of a moving pattern, a key frame every `keyInterval`.
// Empty when the encoder cannot be set up.
std::vector<SamplePicture> EncodeSamplePictures(int width, int height, int count, int keyInterval, int seed);

struct VideoPayloadSpec {
    bool tagged = true;
    int channel = 1;            // 1-based
    bool keyFrame = true;
    int gop = 0;                // 0-31
    bool carried = false;
    uint32_t pictureTime = 0;   // the sub-header's first word
    // Low 16 bits of the second word. A recorder puts its running picture
    // index there (not milliseconds: a picture's time in finer steps than
    // seconds is only in the frame record's own stamp).
    int pictureMs = 0;
    bool ntsc = true;           // 352x240
    int biasMinutes = 0;
    int dst = 0;
};

// A recorder video payload: [tag 8] | prefix 8 | three little-endian
// sub-header words | picture.
std::vector<uint8_t> MakeVideoPayload(const VideoPayloadSpec& spec, const std::vector<uint8_t>& picture);

// IMA ADPCM block of the given samples (first sample in the header). With
// an even count the block's n bytes decode into 2n - 8 = count samples,
// the last nibble unused, as the recorders send them.
std::vector<uint8_t> EncodeAdpcmBlock(const int16_t* samples, int count);
// `count` samples of a sine tone at 8000 Hz starting at sample `phase`.
std::vector<int16_t> ToneSamples(int count, int frequency, int64_t phase);

// One 16-byte log record, big-endian.
void PutLogRecord(std::vector<uint8_t>& out, uint32_t seconds, uint16_t millis, uint8_t category,
                  uint8_t channel, uint32_t eventCode);
