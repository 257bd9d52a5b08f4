/*
 * Produces the test pictures, streams and frame blocks, and runs the windows and simulator the
 * viewer tests need. A quarter picture is converted to I420, encoded as a key frame and a
 * predicted frame, and then wrapped in a recorder payload or a heap block. Colour averages and
 * tolerances allow for what lossy coding does to the quarters. The fixture starts the simulator
 * before any viewer exists and tears everything down in the reverse order.
 */
#include "framework/Framework.h"

#include "ViewerFixture.h"

#include "solvik/FrameBlock.h"
#include "tools/sample_archive/SampleMedia.h"

#include <xvid.h>

#include <cstdlib>
#include <cstring>
#include <map>

// Quarter's return value is the index into this array, so the order must match its numbering.
const COLORREF kQuarterColors[4] = {RGB(220, 40, 40), RGB(40, 200, 40), RGB(40, 60, 220), RGB(230, 220, 60)};

namespace {

void ToYuv(COLORREF c, uint8_t& y, uint8_t& u, uint8_t& v)
{
    const double r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    // These are the BT.601 video-range weights: black gives Y 16 and white 235, so the casts
    // cannot overflow. They cut off fractions: RGB(220, 40, 40) becomes Y 96, U 101, V 207.
    y = static_cast<uint8_t>(16 + 0.257 * r + 0.504 * g + 0.098 * b);
    u = static_cast<uint8_t>(128 - 0.148 * r - 0.291 * g + 0.439 * b);
    v = static_cast<uint8_t>(128 + 0.439 * r - 0.368 * g - 0.071 * b);
}

int Quarter(int x, int y, int width, int height, bool turned)
{
    // The bottom half adds 2 and the right half adds 1. Taking q from 3 swaps 0 with 3 and 1 with
    // 2, which is a turn by 180 degrees.
    int q = (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
    return turned ? 3 - q : q;
}

}  // namespace

std::vector<uint8_t> QuarterPicture(int width, int height, bool turned)
{
    // A full-size Y plane is followed by U and V planes of a quarter size each, so 352 x 240 takes
    // 126720 bytes. Width and height must be even.
    std::vector<uint8_t> image(static_cast<size_t>(width) * height * 3 / 2);
    uint8_t* yPlane = image.data();
    uint8_t* uPlane = yPlane + width * height;
    uint8_t* vPlane = uPlane + width * height / 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t Y, U, V;
            ToYuv(kQuarterColors[Quarter(x, y, width, height, turned)], Y, U, V);
            yPlane[y * width + x] = Y;
            // One pixel of each 2 x 2 block supplies the chroma. Nothing is lost as long as the
            // quarters meet at even coordinates, such as 176 and 120.
            if (x % 2 == 0 && y % 2 == 0) {
                uPlane[(y / 2) * (width / 2) + x / 2] = U;
                vPlane[(y / 2) * (width / 2) + x / 2] = V;
            }
        }
    return image;
}

const tagQuarterStreams& QuarterStreams(int height)
{
    // Each height is encoded once per run. A std::map does not move its elements on insertion, so
    // references returned earlier stay valid.
    static std::map<int, tagQuarterStreams> made;
    auto found = made.find(height);
    if (found != made.end())
        return found->second;
    tagQuarterStreams& streams = made[height];
    CSampleEncoder encoder(352, height, 100);
    SamplePicture key, delta;
    const std::vector<uint8_t> picture = QuarterPicture(352, height);
    // The key frame must come first on the same encoder, because the second frame is predicted
    // from it. If either call fails, both streams stay empty.
    if (encoder.Encode(picture, true, 4, XVID_VOP_HALFPEL, key) &&
        encoder.Encode(picture, false, 4, XVID_VOP_HALFPEL, delta)) {
        streams.key = key.bitstream;
        streams.delta = delta.bitstream;
    }
    return streams;
}

std::vector<uint8_t> Payload(const std::vector<uint8_t>& bitstream, bool key, bool tagged, int channel,
                             uint32_t word1Bits, bool ntsc)
{
    VideoPayloadSpec spec;
    spec.tagged = tagged;
    spec.channel = channel;
    spec.keyFrame = key;
    spec.ntsc = ntsc;
    std::vector<uint8_t> payload = MakeVideoPayload(spec, bitstream);
    // The word starts at byte 20 with a tag and byte 12 without, and is or-ed in low byte first.
    // Bits 22 and 23 of an untagged payload thus set 0xC0 in byte 14.
    const size_t at = (tagged ? 28 : 20) - 8;
    for (int i = 0; i < 4; ++i)
        payload[at + i] |= static_cast<uint8_t>(word1Bits >> (8 * i));
    return payload;
}

tagVIDEOFRAME* NewFrameBlock(uint32_t kind, const std::vector<uint8_t>& data, uint8_t sizeCode)
{
    // Zeroed memory leaves the fields not set below at 0. The block must be released with HeapFree
    // on the process heap, not with delete.
    auto* frame = static_cast<tagVIDEOFRAME*>(
        ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, kVideoFrameHeaderSize + data.size()));
    frame->kind = kind;
    frame->channel = 1;
    frame->length = static_cast<uint32_t>(data.size());
    frame->sizeCode = sizeCode;
    frame->ntsc = 1;
    frame->keyFrame = 1;
    if (!data.empty())
        std::memcpy(frame->data, data.data(), data.size());
    return frame;
}

COLORREF AverageColor(const CWindowCapture& capture, const RECT& rect)
{
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            const COLORREF c = capture.Pixel(x, y);
            r += GetRValue(c);
            g += GetGValue(c);
            b += GetBValue(c);
            ++n;
        }
    // An empty rectangle gives black instead of a division by zero.
    return n ? RGB(r / n, g / n, b / n) : 0;
}

bool NearColor(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

CViewerHost::CViewerHost()
{
    LPCSTR windowClass = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                             reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
    CreateEx(WS_EX_TOPMOST, windowClass, "Viewer host", WS_POPUP | WS_VISIBLE, 40, 40, 760, 540, nullptr, nullptr,
             nullptr);
}

CViewerHost::~CViewerHost()
{
    if (m_hWnd)
        DestroyWindow();
}

void ViewerTest::SetUp()
{
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    ASSERT_TRUE(m_sim.Start());
    m_host = std::make_unique<CViewerHost>();
    ASSERT_NE(m_host->m_hWnd, nullptr);
}

void ViewerTest::TearDown()
{
    // Viewers are children of the host window, so they go before it; the simulator stops last,
    // while no viewer is left to talk to it.
    m_viewers.clear();
    m_host.reset();
    m_sim.Stop();
}

CTarqinViewer* ViewerTest::MakeViewer(bool withPtz, bool stream, int w, int h, int x, int y)
{
    // The fixture owns the viewer. Growing the vector moves only the unique_ptrs, so pointers
    // handed out earlier stay valid until TearDown.
    m_viewers.push_back(std::make_unique<CTarqinViewer>(withPtz, stream));
    CTarqinViewer* viewer = m_viewers.back().get();
    // ASSERT macros need a function returning void, so a failed Init is recorded here and the test
    // goes on.
    EXPECT_TRUE(viewer->Init(m_host->m_hWnd));
    viewer->MoveWindow(x, y, w, h);
    return viewer;
}

bool ViewerTest::StartOn(CTarqinViewer* viewer, int channel, const char* password)
{
    return viewer->Start("127.0.0.1", static_cast<unsigned short>(m_sim.Port()), "admin", password, channel, 0);
}

bool ViewerTest::Grab(CTarqinViewer* viewer, CWindowCapture& capture)
{
    return capture.Capture(viewer->m_hWnd) != FALSE;
}
