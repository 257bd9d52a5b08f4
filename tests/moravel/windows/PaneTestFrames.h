// The video area's test fixtures: a host window for the area, and frames
// of encoded pictures as the playback client delivers them.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/VideoPaneDlg.h"
#include "solvik/FrameBlock.h"
#include "tools/sample_archive/SampleMedia.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

inline constexpr int kAreaWidth = 366;   // cells of 180 x 125
inline constexpr int kAreaHeight = 256;
inline constexpr uint32_t kBaseTime = 1700000000;

// A top-level window out of the other tests' way that holds the video area:
// at the top right, where no other test reads the screen (the panels' host
// fills the bottom left, and a black pane over it broke its colour checks).
class CAreaHost : public CWnd {
public:
    BOOL Make()
    {
        LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                         static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
        if (!CreateEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, cls, "video area host",
                      WS_POPUP | WS_CLIPCHILDREN, 820, 60, kAreaWidth + 10, kAreaHeight + 10, nullptr, nullptr))
            return FALSE;
        ShowWindow(SW_SHOWNOACTIVATE);
        return TRUE;
    }
};

// Frames of one channel: encoded pictures in recorder payloads, as the
// playback client delivers them (a heap block of the header and `length`
// data bytes).
struct FrameSpec {
    int channel = 1;
    bool key = false;
    int gop = 0;
    uint32_t seconds = kBaseTime;
    uint16_t sequence = 0;  // the second picture word: tells the frames of a group apart
    bool tagged = true;
    bool carried = false;
    bool ntsc = true;
};

using FramePtr = std::unique_ptr<tagVIDEOFRAME, void (*)(void*)>;

inline FramePtr MakeFrame(const FrameSpec& f, const std::vector<uint8_t>& bitstream)
{
    VideoPayloadSpec spec;
    spec.tagged = f.tagged;
    spec.channel = f.channel;
    spec.keyFrame = f.key;
    spec.gop = f.gop;
    spec.carried = f.carried;
    spec.pictureTime = f.seconds;
    spec.ntsc = f.ntsc;
    std::vector<uint8_t> payload = MakeVideoPayload(spec, bitstream);
    tagVIDEOFRAME* frame = static_cast<tagVIDEOFRAME*>(std::calloc(1, kVideoFrameHeaderSize + payload.size()));
    frame->kind = FRAME_VIDEO;
    frame->channel = static_cast<uint8_t>(f.channel);
    frame->length = static_cast<uint32_t>(payload.size());
    frame->tagged = f.tagged;
    frame->seconds = f.seconds;
    frame->picWord0 = f.seconds;
    frame->picLow16 = f.sequence;
    frame->picBits = static_cast<uint8_t>(f.gop);
    frame->ntsc = f.ntsc;
    frame->bit5 = f.carried;
    frame->keyFrame = f.key;
    std::memcpy(frame->data, payload.data(), payload.size());
    return FramePtr(frame, std::free);
}

// One group of pictures: a key frame and the pictures that follow it.
inline std::vector<SamplePicture> Pictures(int count)
{
    static std::vector<SamplePicture> pictures = EncodeSamplePictures(352, 240, 24, 24, 7);
    return std::vector<SamplePicture>(pictures.begin(), pictures.begin() + count);
}

