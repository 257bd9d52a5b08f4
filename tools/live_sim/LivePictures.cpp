#include "framework/Framework.h"

#include "tools/live_sim/LivePictures.h"

#include "peers/RecorderSim.h"
#include "solvik/FrameBlock.h"
#include "tools/sample_archive/SampleMedia.h"

#include <vector>

bool ScriptLivePictures(CRecorderSim& sim, int channels, int fps)
{
    static const std::vector<SamplePicture> pictures = EncodeSamplePictures(352, 240, 60, 30, 7);
    if (pictures.empty())
        return false;
    tagSimScript& script = sim.Script();
    script.content.clear();
    for (int c = 1; c <= channels; ++c)
        script.content.push_back({static_cast<uint16_t>((3 << 10) | 0x200 | c), {}});
    script.liveFps = fps;
    script.liveVideo = [fps](uint8_t channel, int n) {
        VideoPayloadSpec spec;
        spec.channel = channel;
        const SamplePicture& p = pictures[(n + channel * 3) % pictures.size()];
        spec.keyFrame = p.keyFrame;
        spec.pictureTime = LiveStamp(kLiveStart, n, fps).seconds;
        spec.pictureMs = LivePictureIndex(n);  // a recorder's picture index
        return MakeVideoPayload(spec, p.bitstream);
    };
    // A day of recording for the playback program, a picture a second, a
    // key frame every 30 pictures; a request between key frames gets the
    // group as a batch first, as a recorder answers.
    static const std::vector<SamplePicture> group = EncodeSamplePictures(352, 240, 30, 30, 7);
    const uint32_t start = 1700000000;
    script.recordStart = start;
    script.recordSeconds = 86400;
    script.recordFps = 1;
    script.recordGroup = 30;
    script.hdd[2] = start;
    script.hdd[3] = start + 86400;
    script.recordedVideo = [start](uint8_t channel, uint32_t k) {
        VideoPayloadSpec spec;
        spec.channel = channel;
        spec.keyFrame = k % 30 == 0;
        spec.gop = static_cast<int>((k / 30) % 32);
        spec.pictureTime = start + k;
        spec.pictureMs = static_cast<int>(k % 30);
        return MakeVideoPayload(spec, group[k % 30].bitstream);
    };
    return true;
}
