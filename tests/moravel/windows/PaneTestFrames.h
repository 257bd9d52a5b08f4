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

// Frames of one channel: encoded pictures in recorder payloads, made into
// blocks as the playback client makes them: a recorder's frame message
// decoded by the client's own codec into blocks of the client's own heap,
// released by the client library's routine (FrameBlock.h). Blocks of
// another allocator would hide a consumer that frees them wrongly.
struct FrameSpec {
    int channel = 1;
    bool key = false;
    int gop = 0;
    uint32_t seconds = kBaseTime;
    uint16_t sequence = 0;  // the second picture word: the picture's index in its group
    bool tagged = true;
    bool carried = false;
    bool ntsc = true;
};

using FramePtr = FrameBlockPtr<tagVIDEOFRAME>;

inline std::vector<uint8_t> FramePayload(const FrameSpec& f, const std::vector<uint8_t>& bitstream)
{
    VideoPayloadSpec spec;
    spec.tagged = f.tagged;
    spec.channel = f.channel;
    spec.keyFrame = f.key;
    spec.gop = f.gop;
    spec.carried = f.carried;
    spec.pictureTime = f.seconds;
    spec.pictureMs = f.sequence;
    spec.ntsc = f.ntsc;
    return MakeVideoPayload(spec, bitstream);
}

// A recorder's frame message of video records, one per payload, on one
// channel at `seconds` (record i at seconds + i); with batch, one
// group-of-pictures batch (frame kind 19).
inline std::vector<uint8_t> RecorderVideoMessage(int channel, const std::vector<std::vector<uint8_t>>& payloads,
                                                 uint32_t seconds, bool batch)
{
    std::vector<uint8_t> body;
    auto u16 = [&](uint32_t v) { body.push_back(uint8_t(v >> 8)); body.push_back(uint8_t(v)); };
    auto u32 = [&](uint32_t v) { u16(v >> 16); u16(v & 0xFFFF); };
    const uint16_t group = static_cast<uint16_t>((FRAME_VIDEO << 10) | channel);
    u16(group);
    u16(static_cast<uint32_t>(payloads.size()));
    u32(batch ? 1 : 0);
    for (size_t i = 0; i < payloads.size(); ++i) {
        u16(group);
        body.push_back(0);
        body.push_back(0);
        u32(static_cast<uint32_t>(i));
        u32(seconds + static_cast<uint32_t>(i));
        u32(0);
        u32(static_cast<uint32_t>(payloads[i].size()));
        body.insert(body.end(), payloads[i].begin(), payloads[i].end());
    }
    return body;
}

// What the playback client delivers for a frame message body, in order.
class CClientDelivery : public IFrameSink {
public:
    ~CClientDelivery() override
    {
        for (auto& b : blocks)
            if (b.first == FRAME_GOP)
                ReleaseFrameBatch(static_cast<tagMPEG4FRAME*>(b.second));
            else
                ReleaseFrameBlock(b.second);
    }
    void OnFrame(uint16_t code, void* block) override { blocks.emplace_back(code, block); }
    void OnFrameStatus(uint16_t) override {}
    bool Decode(const std::vector<uint8_t>& body)
    {
        return DecodeFrameMessage(FrameClient::Playback, 0, body.data(), body.size(), ClientBlockHeap(), *this);
    }
    // The first delivered block of this code, handed over.
    void* Take(uint16_t code)
    {
        for (auto& b : blocks)
            if (b.first == code && b.second) {
                void* block = b.second;
                b.second = nullptr;
                return block;
            }
        return nullptr;
    }
    std::vector<std::pair<uint16_t, void*>> blocks;
};

inline FramePtr MakeFrame(const FrameSpec& f, const std::vector<uint8_t>& bitstream)
{
    CClientDelivery client;
    client.Decode(RecorderVideoMessage(f.channel, {FramePayload(f, bitstream)}, f.seconds, false));
    return FramePtr(static_cast<tagVIDEOFRAME*>(client.Take(FRAME_VIDEO)));
}

// A group as the recorder sends it between key frames: one batch of
// frames decoded by the client, picture i with sequence first + i.
inline FrameBatchPtr MakeBatch(int channel, int gop, uint32_t seconds, const std::vector<SamplePicture>& pictures,
                               uint16_t first = 1)
{
    std::vector<std::vector<uint8_t>> payloads;
    for (size_t i = 0; i < pictures.size(); ++i) {
        FrameSpec f;
        f.channel = channel;
        f.key = i == 0;
        f.gop = gop;
        f.seconds = seconds;
        f.sequence = static_cast<uint16_t>(first + i);
        payloads.push_back(FramePayload(f, pictures[i].bitstream));
    }
    CClientDelivery client;
    client.Decode(RecorderVideoMessage(channel, payloads, seconds, true));
    return FrameBatchPtr(static_cast<tagMPEG4FRAME*>(client.Take(FRAME_GOP)));
}

// One group of pictures: a key frame and the pictures that follow it.
inline std::vector<SamplePicture> Pictures(int count)
{
    static std::vector<SamplePicture> pictures = EncodeSamplePictures(352, 240, 24, 24, 7);
    return std::vector<SamplePicture>(pictures.begin(), pictures.begin() + count);
}

