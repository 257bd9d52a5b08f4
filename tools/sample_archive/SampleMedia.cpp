/*
 * Generates sample media: moving test pictures encoded with Xvid, ADPCM sound, tones and log
 * records. EncodeSamplePictures draws raw images and runs them in order through one
 * CSampleEncoder, since predicted pictures depend on earlier ones. MakeVideoPayload then wraps a
 * finished bitstream in its header words and optional tag. ToneSamples makes samples of the kind
 * EncodeAdpcmBlock packs.
 */
#include "tools/sample_archive/SampleMedia.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <xvid.h>

#include "moravel/media/ArchiveFormat.h"
#include "moravel/media/FrameTag.h"
#include "protocol/ByteWriter.h"

CSampleEncoder::CSampleEncoder(int width, int height, int maxKeyInterval) : m_width(width), m_height(height)
{
    xvid_gbl_init_t init = {};
    init.version = XVID_VERSION;
    xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
    xvid_enc_create_t create = {};
    create.version = XVID_VERSION;
    create.width = width;
    create.height = height;
    create.fincr = 1;
    create.fbase = 30;
    create.max_key_interval = maxKeyInterval;
    if (xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr) < 0)
        return;
    m_handle = create.handle;
    m_bitstream.resize(size_t(width) * height * 4);
}

CSampleEncoder::~CSampleEncoder()
{
    if (m_handle)
        xvid_encore(m_handle, XVID_ENC_DESTROY, nullptr, nullptr);
}

bool CSampleEncoder::Encode(const std::vector<uint8_t>& image, bool key, int quant, int vopFlags, SamplePicture& out)
{
    out = SamplePicture();
    // An I420 image has a full-size brightness plane and two quarter-size colour planes: 352 x 240
    // needs 84480 + 2 * 21120 = 126720 bytes. The picture was cleared first, so a failure leaves
    // nothing old in it.
    if (!m_handle || image.size() < size_t(m_width) * m_height * 3 / 2)
        return false;
    xvid_enc_frame_t frame = {};
    frame.version = XVID_VERSION;
    frame.input.csp = XVID_CSP_I420;
    // The encoder reads the planes only.
    uint8_t* planes = const_cast<uint8_t*>(image.data());
    frame.input.plane[0] = planes;
    frame.input.plane[1] = planes + m_width * m_height;
    frame.input.plane[2] = planes + m_width * m_height * 5 / 4;
    frame.input.stride[0] = m_width;
    frame.input.stride[1] = frame.input.stride[2] = m_width / 2;
    frame.type = key ? XVID_TYPE_IVOP : XVID_TYPE_PVOP;
    frame.quant = quant;
    frame.vop_flags = vopFlags;
    frame.bitstream = m_bitstream.data();
    frame.length = static_cast<int>(m_bitstream.size());
    const int size = xvid_encore(m_handle, XVID_ENC_ENCODE, &frame, nullptr);
    if (size <= 0)
        return false;
    out.bitstream.assign(m_bitstream.begin(), m_bitstream.begin() + size);
    // Taken from what the encoder reports it made, not from the type asked for.
    out.keyFrame = (frame.out_flags & XVID_KEYFRAME) != 0;
    return true;
}

std::vector<SamplePicture> EncodeSamplePictures(int width, int height, int count, int keyInterval, int seed)
{
    std::vector<SamplePicture> out;
    CSampleEncoder encoder(width, height, keyInterval);
    if (!encoder.IsOpen())
        return out;
    std::vector<uint8_t> image(size_t(width) * height * 3 / 2);
    for (int n = 0; n < count; ++n) {
        uint8_t* y = image.data();
        // The pattern is a diagonal ramp that wraps at 256 and moves 4 pixels a picture; the seed
        // shifts it so channels differ. Seed 2 puts 74 at the top left of picture 0 and 78 in
        // picture 1.
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                y[r * width + c] = static_cast<uint8_t>((c + r + n * 4 + seed * 37) & 0xFF);
        std::memset(image.data() + width * height, 128 + (seed * 20 % 60), size_t(width) * height / 2);
        SamplePicture p;
        // A failed encode ends the list early, so the result can be shorter than count.
        if (!encoder.Encode(image, n % keyInterval == 0, 4, XVID_VOP_HALFPEL, p))
            break;
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<uint8_t> MakeVideoPayload(const VideoPayloadSpec& spec, const std::vector<uint8_t>& picture)
{
    std::vector<uint8_t> p;
    const size_t head = spec.tagged ? 28 : 20;
    p.resize(head + picture.size(), 0);
    const uint32_t word1 = (spec.ntsc ? 0 : (1u << 19)) | (uint32_t(spec.pictureMs) & 0xFFFF);
    // Bit 6 marks a picture that is not a key frame: group 3 with the other fields at 0 gives
    // 0x43. A bias of -60 minutes is stored as 0xFFC4 in the upper half.
    const uint32_t word2 = (uint32_t(spec.gop) & 0x1F) | (spec.carried ? 0x20u : 0) | (spec.keyFrame ? 0 : 0x40u) |
                           ((uint32_t(spec.dst) & 0xFF) << 8) | (uint32_t(uint16_t(spec.biasMinutes)) << 16);
    CByteWriter w(p.data(), p.size());
    // An untagged payload starts with the no-tag word; a tagged one with
    // the tag, filled in last.
    if (!spec.tagged)
        w.PutLE32(0xFFFFFFFF);
    w.Seek(head - 12);
    w.PutLE32(spec.pictureTime);
    w.PutLE32(word1);
    w.PutLE32(word2);
    w.PutBytes(picture.data(), picture.size());
    if (spec.tagged) {
        uint8_t tag[kFrameTagSize];
        // The tag is computed from the payload, so the words and the picture must already be in
        // place. Channel 1 is passed as 0.
        ComputeFrameTag(spec.channel - 1, p.data(), static_cast<int>(p.size()) - 8, tag);
        std::memcpy(p.data(), tag, kFrameTagSize);
    }
    return p;
}

namespace {

const int kSteps[89] = {7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55,
    60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449,
    494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499,
    2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Codes 0 to 3 move the step index down one place and 4 to 7 move it up by 2 to 8, so the step
// follows the signal.
const int kAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

}  // namespace

std::vector<uint8_t> EncodeAdpcmBlock(const int16_t* samples, int count)
{
    std::vector<uint8_t> out;
    if (count <= 0)
        return out;
    int predictor = samples[0];
    // Start with the step that fits the first difference, as a recorder's
    // encoder carries its step over from the block before.
    int index = 0;
    // A first difference of 100 picks index 28, step 107, the smallest step not below it. The
    // search stops at 88, the last entry.
    const int firstDiff = count > 1 ? std::abs(samples[1] - samples[0]) : 0;
    while (index < 88 && kSteps[index] < firstDiff)
        ++index;
    // The block's head: the first sample (big-endian), the step index, a
    // reserved byte.
    CByteWriter head = AppendWriter(out, 4);
    head.PutU16(static_cast<uint16_t>(predictor));
    head.PutU8(static_cast<uint8_t>(index));
    uint8_t pending = 0;
    bool low = true;
    for (int n = 1; n < count; ++n) {
        const int step = kSteps[index];
        int diff = samples[n] - predictor;
        int code = 0;
        if (diff < 0) {
            code = 8;
            diff = -diff;
        }
        // This rebuilds the change a decoder will apply. With step 16 and difference 13 it starts
        // at 2, then gains 8 and 4: code 3, delta 14.
        int delta = step >> 3;
        if (diff >= step) { code |= 4; diff -= step; delta += step; }
        if (diff >= step >> 1) { code |= 2; diff -= step >> 1; delta += step >> 1; }
        if (diff >= step >> 2) { code |= 1; delta += step >> 2; }
        // The predictor moves by the coded delta, not to the true sample, so it matches what the
        // decoder holds and later codes can correct the rounding error.
        predictor += (code & 8) ? -delta : delta;
        predictor = predictor > 32767 ? 32767 : predictor < -32768 ? -32768 : predictor;
        index += kAdjust[code & 7];
        index = index < 0 ? 0 : index > 88 ? 88 : index;
        // The earlier code goes in the low half: 3 then 9 gives 0x93. An odd number of codes
        // leaves one waiting, written after the loop with its upper half 0.
        if (low) {
            pending = static_cast<uint8_t>(code);
        } else {
            out.push_back(static_cast<uint8_t>(pending | (code << 4)));
        }
        low = !low;
    }
    if (!low)
        out.push_back(pending);
    return out;
}

std::vector<int16_t> ToneSamples(int count, int frequency, int64_t phase)
{
    // The phase is the first sample's index in the whole tone at 8000 samples a second, so blocks
    // with consecutive phases join without a jump.
    std::vector<int16_t> s(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        s[static_cast<size_t>(i)] =
            static_cast<int16_t>(8000.0 * std::sin(2.0 * 3.14159265358979 * frequency * double(phase + i) / 8000.0));
    return s;
}

void PutLogRecord(std::vector<uint8_t>& out, uint32_t seconds, uint16_t millis, uint8_t category, uint8_t channel,
                  uint32_t eventCode)
{
    tagLOGRECORD record = {};
    record.seconds = seconds;
    record.millis = millis;
    record.category = category;
    record.channel = channel;
    record.eventCode = eventCode;
    uint8_t r[kLogRecordSize];
    EncodeLogRecord(record, r);
    out.insert(out.end(), r, r + kLogRecordSize);
}
