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
    return true;
}
