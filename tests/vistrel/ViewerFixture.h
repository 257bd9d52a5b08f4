// What the video window's tests share: a host window with a viewer in it,
// the recorder simulator on loopback, MPEG-4 pictures of four coloured
// quarters and the recorder payloads that carry them.
#pragma once

#include "framework/Framework.h"

#include "peers/RecorderSim.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "vistrel/TarqinViewer.h"

#include <memory>
#include <vector>

// The quarters' colours, top left, top right, bottom left, bottom right.
extern const COLORREF kQuarterColors[4];

// An I420 picture of four coloured quarters (swapped left for right and top
// for bottom when `turned`).
std::vector<uint8_t> QuarterPicture(int width, int height, bool turned = false);
// MPEG-4 bitstreams of the quarter picture: a key frame, then a predicted one.
struct tagQuarterStreams {
    std::vector<uint8_t> key;
    std::vector<uint8_t> delta;
};
const tagQuarterStreams& QuarterStreams(int height);

// A recorder payload around a bitstream; word-1 bits (rotation, pan-tilt-zoom
// capability, PAL) or-ed in after the tag was made (the tag does not cover them).
std::vector<uint8_t> Payload(const std::vector<uint8_t>& bitstream, bool key, bool tagged = false, int channel = 1,
                             uint32_t word1Bits = 0, bool ntsc = true);

// A frame block as the live client hands it over, from the process heap.
tagVIDEOFRAME* NewFrameBlock(uint32_t kind, const std::vector<uint8_t>& data, uint8_t sizeCode = 0);

// Average colour of a rectangle of the capture.
COLORREF AverageColor(const CWindowCapture& capture, const RECT& rect);
bool NearColor(COLORREF a, COLORREF b, int tolerance);

class CViewerHost : public CWnd {
public:
    CViewerHost();
    ~CViewerHost() override;
};

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A viewer in the host at (10, 10), client size w x h.
    CTarqinViewer* MakeViewer(bool withPtz = false, bool stream = true, int w = 352, int h = 240, int x = 10,
                              int y = 10);
    bool StartOn(CTarqinViewer* viewer, int channel = 1, const char* password = "secret");
    bool Pump(const std::function<bool()>& condition, DWORD ms = 15000) { return PumpUntil(condition, ms); }
    // The viewer's client area; false when it cannot be captured.
    bool Grab(CTarqinViewer* viewer, CWindowCapture& capture);
    int Acks() { return m_sim.CountRequests(REQ_FRAME_ACK); }

    CRecorderSim m_sim;
    std::unique_ptr<CViewerHost> m_host;
    std::vector<std::unique_ptr<CTarqinViewer>> m_viewers;
};
