#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include "brimlet/PBNetCtrl.h"
#include "brimlet/PlayerTexts.h"
#include "brimlet/VideoDlg.h"
#include "solvik/DVrNetClient.h"
#include "tests/brimlet/PlayerTestSupport.h"
#include "tests/moravel/windows/DDrawFaults.h"
#include "tools/sample_archive/SampleMedia.h"

#include <xvid.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 352;
constexpr int kNtsc = 240;
constexpr int kPal = 288;

// Four coloured quarters, each with a horizontal brightness ramp, so that
// a picture upside down, mirrored, with red and blue swapped or not
// stretched over the window does not pass for the right one. None of the
// colours is near white or black, which the caption uses.
struct Quarter {
    int r, g, b;
};
const Quarter kQuarters[2][4] = {
    // top-left, top-right, bottom-left, bottom-right
    {{200, 40, 40}, {40, 170, 60}, {50, 70, 200}, {190, 180, 50}},
    {{60, 160, 170}, {170, 60, 160}, {150, 110, 40}, {90, 90, 160}},
};

std::vector<uint8_t> QuarterPicture(int height, int variant, int brighter = 0)
{
    std::vector<uint8_t> yuv(static_cast<size_t>(kWidth) * height * 3 / 2);
    uint8_t* yPlane = yuv.data();
    uint8_t* uPlane = yPlane + kWidth * height;
    uint8_t* vPlane = uPlane + kWidth * height / 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Quarter& q = kQuarters[variant][(y < height / 2 ? 0 : 2) + (x < kWidth / 2 ? 0 : 1)];
            int ramp = (x % (kWidth / 2)) * 30 / (kWidth / 2) - 15;
            double luma = 0.299 * q.r + 0.587 * q.g + 0.114 * q.b + ramp + brighter;
            yPlane[y * kWidth + x] = static_cast<uint8_t>(16 + luma * 219 / 255);
            if (y % 2 == 0 && x % 2 == 0) {
                double u = -0.169 * q.r - 0.331 * q.g + 0.5 * q.b;
                double v = 0.5 * q.r - 0.419 * q.g - 0.081 * q.b;
                uPlane[(y / 2) * (kWidth / 2) + x / 2] = static_cast<uint8_t>(128 + u * 224 / 255);
                vPlane[(y / 2) * (kWidth / 2) + x / 2] = static_cast<uint8_t>(128 + v * 224 / 255);
            }
        }
    return yuv;
}

// A picture group of the quarters encoded by xvidcore: a key picture, then
// `count` - 1 predicted ones, each `step` levels brighter than the one
// before (so a predicted picture decoded on the wrong reference shows).
std::vector<std::vector<uint8_t>> EncodeGroup(int height, int variant, int count, int step)
{
    std::vector<std::vector<uint8_t>> out;
    CSampleEncoder encoder(kWidth, height, count + 1);
    for (int n = 0; n < count; ++n) {
        SamplePicture picture;
        if (!encoder.Encode(QuarterPicture(height, variant, n * step), n == 0, 3, 0, picture))
            break;
        out.push_back(std::move(picture.bitstream));
    }
    return out;
}

// The quarters with the first `changed` of them (top-left, top-right,
// bottom-left, bottom-right) in the second set of colours.
std::vector<uint8_t> SteppedPicture(int height, int changed)
{
    std::vector<uint8_t> first = QuarterPicture(height, 0), second = QuarterPicture(height, 1);
    std::vector<uint8_t> out = first;
    uint8_t* planes[2][3] = {{first.data(), first.data() + kWidth * height, first.data() + kWidth * height * 5 / 4},
                             {second.data(), second.data() + kWidth * height, second.data() + kWidth * height * 5 / 4}};
    uint8_t* target[3] = {out.data(), out.data() + kWidth * height, out.data() + kWidth * height * 5 / 4};
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? kWidth / 2 : kWidth, h = plane ? height / 2 : height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int quarter = (y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1);
                if (quarter < changed)
                    target[plane][y * w + x] = planes[1][plane][y * w + x];
            }
    }
    return out;
}

// One key picture of the quarters.
std::vector<uint8_t> EncodeKeyPicture(int height, int variant)
{
    auto group = EncodeGroup(height, variant, 1, 0);
    return group.empty() ? std::vector<uint8_t>() : group[0];
}

// The pictures decoded straight by xvidcore, in order with one decoder:
// top-down RGB triples each.
std::vector<std::vector<uint8_t>> DecodeSequence(const std::vector<std::vector<uint8_t>>& bitstreams, int height)
{
    std::vector<std::vector<uint8_t>> out;
    xvid_dec_create_t create = {};
    create.version = XVID_VERSION;
    create.width = kWidth;
    create.height = height;
    if (xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0)
        return out;
    for (const auto& bitstream : bitstreams) {
        std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * height * 3);
        const uint8_t* p = bitstream.data();
        int left = static_cast<int>(bitstream.size());
        bool done = false;
        while (left > 0 && !done) {
            xvid_dec_frame_t frame = {};
            xvid_dec_stats_t stats = {};
            frame.version = XVID_VERSION;
            stats.version = XVID_VERSION;
            frame.bitstream = const_cast<uint8_t*>(p);
            frame.length = left;
            frame.output.csp = XVID_CSP_RGB;
            frame.output.plane[0] = rgb.data();
            frame.output.stride[0] = kWidth * 3;
            int used = xvid_decore(create.handle, XVID_DEC_DECODE, &frame, &stats);
            if (used <= 0)
                break;
            done = stats.type > 0;
            p += used;
            left -= used;
        }
        if (!done)
            break;
        out.push_back(std::move(rgb));
    }
    xvid_decore(create.handle, XVID_DEC_DESTROY, nullptr, nullptr);
    return out;
}

std::vector<uint8_t> DecodeReference(const std::vector<uint8_t>& bitstream, int height)
{
    auto pictures = DecodeSequence({bitstream}, height);
    return pictures.empty() ? std::vector<uint8_t>() : pictures[0];
}

struct FrameSpec {
    int channel = 1;
    int stream = 0;
    bool ntsc = true;
    bool keyFrame = true;
    bool noDisplay = false;
    uint32_t pictureTime = 1700000000;  // 2023/11/14 22:13:20
    uint16_t sequence = 1;
    uint32_t events = 0;
    uint32_t seconds = 1700000000;
    uint32_t milliseconds = 250;
    bool damageTag = false;
};

// A video frame block as the playback thread hands it over: the header
// fields agree with the tagged payload's own sub-header.
std::unique_ptr<tagVIDEOFRAME> MakeFrame(const FrameSpec& spec, const std::vector<uint8_t>& picture)
{
    auto frame = std::make_unique<tagVIDEOFRAME>();
    std::memset(frame.get(), 0, kVideoFrameHeaderSize);
    VideoPayloadSpec payloadSpec;
    payloadSpec.channel = spec.channel;
    payloadSpec.keyFrame = spec.keyFrame;
    payloadSpec.gop = spec.stream;
    payloadSpec.carried = spec.noDisplay;
    payloadSpec.pictureTime = spec.pictureTime;
    payloadSpec.ntsc = spec.ntsc;
    std::vector<uint8_t> payload = picture.empty() ? std::vector<uint8_t>() : MakeVideoPayload(payloadSpec, picture);
    if (spec.damageTag && !payload.empty())
        payload[3] ^= 0x5A;
    frame->kind = FRAME_VIDEO;
    frame->channel = static_cast<uint8_t>(spec.channel);
    frame->length = static_cast<uint32_t>(payload.size());
    frame->tagged = payload.empty() ? 0 : 1;
    frame->gopNumber = spec.events;
    frame->seconds = spec.seconds;
    frame->milliseconds = spec.milliseconds;
    if (!payload.empty()) {
        frame->picWord0 = spec.pictureTime;
        frame->picLow16 = spec.sequence;
        frame->picBits = static_cast<uint8_t>(spec.stream);
        frame->ntsc = spec.ntsc ? 1 : 0;
        frame->bit5 = spec.noDisplay ? 1 : 0;
        frame->keyFrame = spec.keyFrame ? 1 : 0;
        std::memcpy(frame->data, payload.data(), payload.size());
    }
    return frame;
}

// The frames of one picture group, a second apart, numbered from 1.
std::vector<std::unique_ptr<tagVIDEOFRAME>> GroupFrames(const std::vector<std::vector<uint8_t>>& group)
{
    std::vector<std::unique_ptr<tagVIDEOFRAME>> frames;
    for (size_t n = 0; n < group.size(); ++n) {
        FrameSpec spec;
        spec.keyFrame = n == 0;
        spec.pictureTime += static_cast<uint32_t>(n);
        spec.seconds += static_cast<uint32_t>(n);
        spec.sequence = static_cast<uint16_t>(n + 1);
        frames.push_back(MakeFrame(spec, group[n]));
    }
    return frames;
}

// The main view's stand-in: owns the video dialog and counts the position
// reports it receives.
constexpr UINT WM_TEST_MARK = WM_USER + 300;

class CVideoHostWnd : public CWnd {
public:
    static constexpr int kX = 420;
    static constexpr int kY = 690;

    BOOL Make(int width, int height)
    {
        LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                         static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
        if (!CreateEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, cls, "video display test",
                      WS_POPUP | WS_CLIPCHILDREN, kX, kY, width, height, nullptr, nullptr))
            return FALSE;
        ShowWindow(SW_SHOWNOACTIVATE);
        UpdateWindow();
        return TRUE;
    }
    // Waits until every message posted before this call has arrived.
    bool Settle()
    {
        marked = false;
        PostMessage(WM_TEST_MARK);
        return PumpUntil([&] { return marked; });
    }

    struct Position {
        WPARAM milliseconds;
        LPARAM seconds;
    };
    std::vector<Position> positions;
    bool marked = false;

protected:
    afx_msg LRESULT OnPosition(WPARAM wParam, LPARAM lParam)
    {
        positions.push_back({wParam, lParam});
        return 0;
    }
    afx_msg LRESULT OnMark(WPARAM, LPARAM)
    {
        marked = true;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CVideoHostWnd, CWnd)
    ON_MESSAGE(WM_PLAYER_POSITION, OnPosition)
    ON_MESSAGE(WM_TEST_MARK, OnMark)
END_MESSAGE_MAP()

// Lets the test see which path drew the picture.
class CProbeVideoDlg : public CVideoDlg {
public:
    CDDrawRenderer* Renderer() const { return m_pRenderer; }
    int RendererHeight() const { return m_nRenderHeight; }
    HDC BackBuffer() const { return m_backDC; }
    // Place k of the picture-group cache: the length its header counts and
    // the bytes it keeps.
    uint32_t CachedLength(size_t k)
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        return k < m_cache.size() ? m_cache[k].header.length : 0;
    }
    size_t CachedBytes(size_t k)
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        return k < m_cache.size() ? m_cache[k].data.size() : 0;
    }
};

struct Delivery {
    CVideoDlg* dialog;
    const tagVIDEOFRAME* frame;
};

DWORD WINAPI DeliverOnThread(LPVOID parameter)
{
    auto* delivery = static_cast<Delivery*>(parameter);
    delivery->dialog->OnVideoFrame(delivery->frame);
    return 0;
}

// What the picture area shows on the screen: the screen is captured and
// the dialog's client area cut out of it (a child window that DirectDraw
// has drawn to is not part of its parent's picture, and its own device
// context cannot be read back).
class CAreaCapture {
public:
    BOOL Capture(HWND area)
    {
        if (!m_whole.Capture(::GetDesktopWindow()))
            return FALSE;
        POINT origin = {0, 0};
        ::ClientToScreen(area, &origin);
        RECT client;
        ::GetClientRect(area, &client);
        m_x = origin.x;
        m_y = origin.y;
        m_width = client.right;
        m_height = client.bottom;
        return TRUE;
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    COLORREF Pixel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return RGB(0, 0, 0);
        return m_whole.Pixel(m_x + x, m_y + y);
    }
    int CountColor(const RECT& rect, COLORREF color, int tolerance = 0) const
    {
        RECT clipped = {std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, m_width),
                        std::min<LONG>(rect.bottom, m_height)};
        if (clipped.right <= clipped.left || clipped.bottom <= clipped.top)
            return 0;
        ::OffsetRect(&clipped, m_x, m_y);
        return m_whole.CountColor(clipped, color, tolerance);
    }
    std::string SaveForFailure(const char* name) const { return m_whole.SaveForFailure(name); }

private:
    CWindowCapture m_whole;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
};

// Mean colour of a rectangle of a top-down RGB picture.
void MeanOf(const std::vector<uint8_t>& rgb, int width, const CRect& r, double mean[3])
{
    double sum[3] = {};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += rgb[(static_cast<size_t>(y) * width + x) * 3 + c];
    for (int c = 0; c < 3; ++c)
        mean[c] = sum[c] / (r.Width() * r.Height());
}

void MeanOf(const CAreaCapture& capture, const CRect& r, double mean[3])
{
    double sum[3] = {};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            COLORREF p = capture.Pixel(x, y);
            sum[0] += GetRValue(p);
            sum[1] += GetGValue(p);
            sum[2] += GetBValue(p);
        }
    for (int c = 0; c < 3; ++c)
        mean[c] = sum[c] / (r.Width() * r.Height());
}

// The captured window shows the reference picture stretched over it:
// block by block (8 x 6 blocks, the middle of each), within a tolerance,
// leaving out the caption's corner.
bool ShowsPicture(const CAreaCapture& capture, const std::vector<uint8_t>& reference, int height,
                  std::string* why = nullptr)
{
    const int w = capture.Width(), h = capture.Height();
    if (w <= 0 || h <= 0 || reference.empty())
        return false;
    for (int by = 0; by < 6; ++by)
        for (int bx = 0; bx < 8; ++bx) {
            if (by == 5 && bx < 4)
                continue;  // the time caption
            CRect block(bx * kWidth / 8, by * height / 6, (bx + 1) * kWidth / 8, (by + 1) * height / 6);
            CRect inner(block.left + block.Width() / 4, block.top + block.Height() / 4,
                        block.right - block.Width() / 4, block.bottom - block.Height() / 4);
            CRect shown(inner.left * w / kWidth, inner.top * h / height, inner.right * w / kWidth,
                        inner.bottom * h / height);
            double expected[3], seen[3];
            MeanOf(reference, kWidth, inner, expected);
            MeanOf(capture, shown, seen);
            for (int c = 0; c < 3; ++c)
                if (std::abs(expected[c] - seen[c]) > 20) {
                    if (why)
                        *why = "block " + std::to_string(bx) + "," + std::to_string(by) + " channel " +
                               std::to_string(c) + ": " + std::to_string(expected[c]) + " vs " +
                               std::to_string(seen[c]);
                    return false;
                }
        }
    return true;
}

// The outlined time caption: white letters and their black outline in the
// lower-left corner (picture rows 214 to the bottom of a 240-row picture).
bool ShowsCaption(const CAreaCapture& capture)
{
    const int w = capture.Width(), h = capture.Height();
    CRect corner(0, h * 210 / 240, w * 170 / kWidth, h);
    return capture.CountColor(corner, RGB(255, 255, 255), 40) >= 30 && capture.CountColor(corner, RGB(0, 0, 0), 40) >= 30;
}

class VideoDlgTest : public ::testing::TestWithParam<bool> {
protected:
    // The picture area is larger than the picture, so that it is stretched.
    static constexpr int kAreaWidth = 440;
    static constexpr int kAreaHeight = 300;

    void SetUp() override
    {
        ASSERT_TRUE(host.Make(kAreaWidth + 20, kAreaHeight + 20));
        ASSERT_TRUE(video.Create(&host));
        video.SetWindowPos(nullptr, 10, 10, kAreaWidth, kAreaHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
        video.m_nSelectedChannel = 1;
        ASSERT_TRUE(PumpUntil([&] { return video.IsWindowVisible() != FALSE; }));
        pictures[0] = EncodeKeyPicture(kNtsc, 0);
        pictures[1] = EncodeKeyPicture(kNtsc, 1);
        ASSERT_FALSE(pictures[0].empty());
        references[0] = DecodeReference(pictures[0], kNtsc);
        references[1] = DecodeReference(pictures[1], kNtsc);
        ASSERT_FALSE(references[0].empty());
        ASSERT_FALSE(references[1].empty());
    }
    void TearDown() override
    {
        brimlet::g_EventCodes.Clear();
        if (video.GetSafeHwnd())
            video.DestroyWindow();
        if (host.GetSafeHwnd())
            host.DestroyWindow();
    }

    // Hands the frame over on a thread of its own, as the archive server's
    // serving thread does, and pumps this (the window's) thread meanwhile.
    void DeliverFromOtherThread(const tagVIDEOFRAME* frame)
    {
        Delivery delivery{&video, frame};
        HANDLE thread = ::CreateThread(nullptr, 0, DeliverOnThread, &delivery, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        EXPECT_TRUE(PumpUntil([&] { return ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, 30000));
        ::WaitForSingleObject(thread, INFINITE);
        ::CloseHandle(thread);
    }

    // Waits until the window shows what the check wants; each round the
    // dialog shows its picture again, as a window move would make it do
    // (the X server may not have taken the window's place yet).
    bool Shows(const std::function<bool(const CAreaCapture&)>& check)
    {
        DWORD start = ::GetTickCount();
        do {
            video.Refresh();
            video.UpdateWindow();  // the paint that Refresh asked for is done
            if (PumpUntil([&] { return capture.Capture(video.GetSafeHwnd()) && check(capture); }, 250))
                return true;
        } while (::GetTickCount() - start < 8000);
        return false;
    }

    CVideoHostWnd host;
    CProbeVideoDlg video;
    CAreaCapture capture;
    std::vector<uint8_t> pictures[2];
    std::vector<uint8_t> references[2];
};

// Draws in both modes: true is DirectDraw, false the GDI back buffer.
TEST_P(VideoDlgTest, ShowsTheDecodedPictureWithItsTimeCaption)
{
    const bool directDraw = GetParam();
    if (directDraw) {
        ASSERT_NE(video.Renderer(), nullptr) << "DirectDraw is available here";
    }
    video.m_bDirectDraw = directDraw;
    auto frame = MakeFrame(FrameSpec(), pictures[0]);
    DeliverFromOtherThread(frame.get());
    std::string why;
    EXPECT_TRUE(Shows([&](const CAreaCapture& c) { return ShowsPicture(c, references[0], kNtsc, &why); }))
        << why << "; see " << capture.SaveForFailure(directDraw ? "video_ddraw" : "video_gdi");
    EXPECT_TRUE(ShowsCaption(capture)) << "see " << capture.SaveForFailure("video_caption");
    EXPECT_STREQ(static_cast<LPCSTR>(video.TimeText()), "2023/11/14 22:13:20");
    EXPECT_TRUE(video.m_bPictureUp.load());

    // The path that was asked for drew it: in DirectDraw mode the
    // renderer's surface holds the picture, else the back buffer does.
    const COLORREF topLeft = RGB(references[0][(60 * kWidth + 60) * 3], references[0][(60 * kWidth + 60) * 3 + 1],
                                 references[0][(60 * kWidth + 60) * 3 + 2]);
    COLORREF drawn;
    if (directDraw) {
        ASSERT_NE(video.Renderer(), nullptr);
        HDC surface = video.Renderer()->GetSurfaceDC();
        ASSERT_NE(surface, nullptr);
        drawn = ::GetPixel(surface, 60, 60);
        video.Renderer()->ReleaseSurfaceDC(surface);
    } else {
        ASSERT_NE(video.BackBuffer(), nullptr);
        drawn = ::GetPixel(video.BackBuffer(), 60 * kAreaWidth / kWidth, 60 * kAreaHeight / kNtsc);
    }
    EXPECT_NEAR(GetRValue(drawn), GetRValue(topLeft), 20);
    EXPECT_NEAR(GetGValue(drawn), GetGValue(topLeft), 20);
    EXPECT_NEAR(GetBValue(drawn), GetBValue(topLeft), 20);

    ASSERT_TRUE(host.Settle());
    ASSERT_EQ(host.positions.size(), 1u);
    EXPECT_EQ(host.positions[0].milliseconds, 250u);
    EXPECT_EQ(host.positions[0].seconds, 1700000000);
}

// Switching the mode keeps the picture: the one shown is drawn again
// through the other path, not an older one or black.
TEST_P(VideoDlgTest, SwitchingTheModeKeepsThePicture)
{
    const bool startDirect = GetParam();
    video.m_bDirectDraw = !startDirect;
    FrameSpec first;
    auto a = MakeFrame(first, pictures[0]);
    video.OnVideoFrame(a.get());
    std::string why;
    ASSERT_TRUE(Shows([&](const CAreaCapture& c) { return ShowsPicture(c, references[0], kNtsc, &why); }))
        << why << " " << capture.Width() << "x" << capture.Height() << "; see " << capture.SaveForFailure("video_first");

    video.m_bDirectDraw = startDirect;
    FrameSpec second;
    second.pictureTime += 1;
    second.sequence = 2;
    auto b = MakeFrame(second, pictures[1]);
    video.OnVideoFrame(b.get());
    ASSERT_TRUE(Shows([&](const CAreaCapture& c) { return ShowsPicture(c, references[1], kNtsc, &why); }))
        << why << "; see " << capture.SaveForFailure("video_second");

    // The operator switches; no frame follows (paused).
    video.m_bPictureUp = false;
    video.m_bDirectDraw = !startDirect;
    EXPECT_TRUE(Shows([&](const CAreaCapture& c) { return ShowsPicture(c, references[1], kNtsc, &why); }))
        << why << "; see " << capture.SaveForFailure("video_switched");
    EXPECT_TRUE(ShowsCaption(capture)) << "see " << capture.SaveForFailure("video_switched_caption");
    EXPECT_FALSE(video.m_bPictureUp.load()) << "a redraw is not a new picture";
    video.m_bDirectDraw = startDirect;
    EXPECT_TRUE(Shows([&](const CAreaCapture& c) { return ShowsPicture(c, references[1], kNtsc, &why); }))
        << why << "; see " << capture.SaveForFailure("video_switched_back");
}

// Event icons of the frame's mask, motion first: table codes 0x1000 (input
// alarm 1) and 0x1203 (motion) give both, motion at x 5, the alarm at 52.
TEST_P(VideoDlgTest, DrawsTheEventIconsOfTheMask)
{
    uint32_t table[32] = {};
    table[0] = 0x1000;
    table[1] = 0x1203;
    brimlet::g_EventCodes.Set(table, 32);
    video.m_bDirectDraw = GetParam();
    FrameSpec spec;
    spec.events = 0x3;
    auto frame = MakeFrame(spec, pictures[0]);
    video.OnVideoFrame(frame.get());
    // Icon middles in picture coordinates (42 x 32 from y = 240 - 56).
    auto at = [&](const CAreaCapture& c, int x, int y) {
        // DirectDraw stretches the picture with its icons; GDI draws the
        // icons unscaled at the client height.
        if (GetParam())
            return c.Pixel(x * c.Width() / kWidth, y * c.Height() / kNtsc);
        return c.Pixel(x, c.Height() - (kNtsc - y));
    };
    auto like = [](COLORREF p, COLORREF want) {
        return std::abs(GetRValue(p) - GetRValue(want)) <= 24 && std::abs(GetGValue(p) - GetGValue(want)) <= 24 &&
               std::abs(GetBValue(p) - GetBValue(want)) <= 24;
    };
    EXPECT_TRUE(Shows([&](const CAreaCapture& c) {
        return like(at(c, 5 + 21, 184 + 16), RGB(0xF0, 0xB0, 0x20)) && like(at(c, 52 + 21, 184 + 16), RGB(0xE0, 0x28, 0x28));
    })) << "see " << capture.SaveForFailure("video_icons");

    EXPECT_STREQ(static_cast<LPCSTR>(video.FormatEventText(0x3)), "Motion , Input Alarm 1");
}

INSTANTIATE_TEST_SUITE_P(BothModes, VideoDlgTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "DirectDraw" : "Gdi";
                         });

// DirectDraw refused from the start: the display draws through GDI, and
// when the operator asks for DirectDraw the paint says "Direct Draw init
// failed." once and goes on through GDI with the picture.
class VideoDlgWithoutDirectDraw : public VideoDlgTest {
protected:
    void SetUp() override
    {
        m_ddraw.faults.refuseDirectDraw = true;
        VideoDlgTest::SetUp();
    }
    CDDrawFaultScope m_ddraw;
};

TEST_F(VideoDlgWithoutDirectDraw, DrawsThroughGdiAndSaysDirectDrawInitFailedWhenAskedForIt)
{
    std::mutex lock;
    std::vector<SeenBox> boxes;
    CDialogAnswerer answerer([&](HWND w) {
        if (!::GetDlgItem(w, 0xFFFF))
            return false;
        {
            std::lock_guard<std::mutex> hold(lock);
            boxes.push_back(CDialogAnswerer::ReadBox(w));
        }
        CDialogAnswerer::Press(w, IDOK);
        return true;
    });
    // At creation the failure only leaves DirectDraw mode.
    EXPECT_FALSE(video.m_bDirectDraw.load());
    EXPECT_EQ(video.Renderer(), nullptr);
    auto first = MakeFrame(FrameSpec(), pictures[0]);
    video.OnVideoFrame(first.get());
    std::string why;
    EXPECT_TRUE(Shows([&](const CAreaCapture& c) { return ShowsPicture(c, references[0], kNtsc, &why); }))
        << why << "; see " << capture.SaveForFailure("video_no_ddraw");
    EXPECT_NE(video.BackBuffer(), nullptr);
    EXPECT_EQ(answerer.Answered(), 0);

    // The operator switches to DirectDraw.
    video.m_bDirectDraw = true;
    video.Invalidate(FALSE);
    video.UpdateWindow();
    ASSERT_TRUE(PumpUntil([&] { return answerer.Answered() == 1; }, 10000));
    {
        std::lock_guard<std::mutex> hold(lock);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Direct Draw init failed.");
        EXPECT_EQ(boxes[0].caption, std::string(static_cast<LPCSTR>(g_strProgramTitle)));
    }
    EXPECT_FALSE(video.m_bDirectDraw.load());
    EXPECT_EQ(video.Renderer(), nullptr);
    EXPECT_TRUE(Shows([&](const CAreaCapture& c) { return ShowsPicture(c, references[0], kNtsc, &why); }))
        << why << "; see " << capture.SaveForFailure("video_no_ddraw_after_box");

    // The next picture comes through GDI, without another box.
    FrameSpec next;
    next.pictureTime += 1;
    next.sequence = 2;
    auto second = MakeFrame(next, pictures[1]);
    video.OnVideoFrame(second.get());
    EXPECT_TRUE(Shows([&](const CAreaCapture& c) { return ShowsPicture(c, references[1], kNtsc, &why); }))
        << why << "; see " << capture.SaveForFailure("video_no_ddraw_next");
    EXPECT_EQ(answerer.Answered(), 1);
}

// Screens that are not pictures, and frames that are not shown.
class VideoDlgScreens : public VideoDlgTest {};

TEST_F(VideoDlgScreens, AFrameWhoseTagDoesNotMatchShowsCorrupted)
{
    FrameSpec key;
    auto good = MakeFrame(key, pictures[0]);
    video.OnVideoFrame(good.get());
    FrameSpec bad;
    bad.keyFrame = false;
    bad.sequence = 2;
    bad.pictureTime += 1;
    bad.damageTag = true;
    auto damaged = MakeFrame(bad, pictures[1]);
    video.OnVideoFrame(damaged.get());
    auto corrupted = [&](const CAreaCapture& c) {
        CRect middle(c.Width() / 2 - 80, c.Height() / 2 - 20, c.Width() / 2 + 80, c.Height() / 2 + 20);
        CRect all(0, 0, c.Width(), c.Height());
        return c.CountColor(middle, RGB(255, 0, 0), 16) >= 100 && c.CountColor(all, RGB(0, 0, 0), 16) > c.Width() * c.Height() / 2;
    };
    // The "Corrupted" screen is drawn straight onto the window.
    EXPECT_TRUE(PumpUntil([&] { return capture.Capture(video.GetSafeHwnd()) && corrupted(capture); }, 8000))
        << "see " << capture.SaveForFailure("video_corrupted");
    ASSERT_TRUE(host.Settle());
    EXPECT_EQ(host.positions.size(), 2u);  // shown frames are reported, the corrupted one too

    // A next picture replaces it; stepping back onto the damaged frame
    // shows "Corrupted" again from the cache's mark.
    FrameSpec next;
    next.keyFrame = false;
    next.sequence = 3;
    next.pictureTime += 2;
    auto after = MakeFrame(next, pictures[0]);
    video.OnVideoFrame(after.get());
    std::string why;
    ASSERT_TRUE(Shows([&](const CAreaCapture& c) { return ShowsPicture(c, references[0], kNtsc, &why); })) << why;
    video.OnVideoFrame(damaged.get());
    EXPECT_TRUE(PumpUntil([&] { return capture.Capture(video.GetSafeHwnd()) && corrupted(capture); }, 8000))
        << "see " << capture.SaveForFailure("video_corrupted_again");
}

// A damaged frame takes the cache place that a frame of the group before
// held: the place keeps the damaged frame's own bytes, since a replay of
// the group reads as many as the place's header counts.
TEST_F(VideoDlgScreens, ADamagedFrameDoesNotInheritTheBytesOfItsCachePlace)
{
    FrameSpec firstKey;
    auto first = MakeFrame(firstKey, pictures[0]);
    video.OnVideoFrame(first.get());
    FrameSpec shortSpec;
    shortSpec.keyFrame = false;
    shortSpec.sequence = 2;
    shortSpec.pictureTime += 1;
    auto shortFrame = MakeFrame(shortSpec, std::vector<uint8_t>(16, 0x11));
    video.OnVideoFrame(shortFrame.get());
    ASSERT_EQ(video.CachedBytes(1), shortFrame->length);

    FrameSpec secondKey;
    secondKey.stream = 1;
    secondKey.pictureTime += 10;
    auto second = MakeFrame(secondKey, pictures[1]);
    video.OnVideoFrame(second.get());
    FrameSpec bad = secondKey;
    bad.keyFrame = false;
    bad.sequence = 2;
    bad.pictureTime += 1;
    bad.damageTag = true;
    auto damaged = MakeFrame(bad, pictures[0]);
    ASSERT_GT(damaged->length, shortFrame->length);
    video.OnVideoFrame(damaged.get());
    EXPECT_EQ(video.CachedLength(1), damaged->length);
    EXPECT_EQ(video.CachedBytes(1), damaged->length);
}

// Backward play: the playback thread hands over the whole picture group,
// then asks for its pictures from the last one back. The first asked one is
// decoded after the ones before it (replayed without showing); stepping
// back shows cached pictures without decoding and without reporting.
TEST_F(VideoDlgScreens, APictureGroupIsReplayedUpToTheAskedPictureThenSteppedBackFromTheCache)
{
    constexpr int kCount = 5;
    auto group = EncodeGroup(kNtsc, 0, kCount, 15);
    ASSERT_EQ(group.size(), static_cast<size_t>(kCount));
    auto expected = DecodeSequence(group, kNtsc);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kCount));
    std::vector<std::unique_ptr<tagVIDEOFRAME>> frames = GroupFrames(group);
    // The batch as the client builds it: entries and data blocks from the
    // process heap, an entry without data at the end.
    const tagBlockHeap& heap = ProcessBlockHeap();
    auto* batch = static_cast<tagMPEG4FRAME*>(heap.alloc(sizeof(tagMPEG4FRAME) * (kCount + 1)));
    ASSERT_NE(batch, nullptr);
    for (int n = 0; n < kCount; ++n) {
        std::memcpy(&batch[n], frames[static_cast<size_t>(n)].get(), kVideoFrameHeaderSize);
        batch[n].data = static_cast<uint8_t*>(heap.alloc(batch[n].length));
        std::memcpy(batch[n].data, frames[static_cast<size_t>(n)]->data, batch[n].length);
    }
    video.SetFrameBatch(batch);

    std::string why;
    video.OnVideoFrame(frames[3].get());
    EXPECT_TRUE(Shows([&](const CAreaCapture& c) { return ShowsPicture(c, expected[3], kNtsc, &why); }))
        << why << "; see " << capture.SaveForFailure("video_replayed");
    video.OnVideoFrame(frames[1].get());
    EXPECT_TRUE(Shows([&](const CAreaCapture& c) { return ShowsPicture(c, expected[1], kNtsc, &why); }))
        << why << "; see " << capture.SaveForFailure("video_stepped_back");
    ASSERT_TRUE(host.Settle());
    ASSERT_EQ(host.positions.size(), 1u);
    EXPECT_EQ(host.positions[0].seconds, 1700000003);
}

// A step back shows a kept picture; the step forward after it must not be
// decoded on the decoder's later reference: it too comes from the cache,
// and the picture after the last decoded one is decoded as before.
TEST_F(VideoDlgScreens, StepsBackAndForthInsideAGroupShowTheRightPictures)
{
    constexpr int kCount = 5;
    // Picture n has its first n quarters in the second colours and the
    // others as picture n - 1 had them: a predicted picture carries only
    // its one changed quarter and copies the rest from its reference, so
    // one decoded on a later reference shows that reference's quarters.
    std::vector<std::vector<uint8_t>> group;
    CSampleEncoder encoder(kWidth, kNtsc, kCount + 1);
    for (int n = 0; n < kCount; ++n) {
        SamplePicture picture;
        ASSERT_TRUE(encoder.Encode(SteppedPicture(kNtsc, n), n == 0, 3, 0, picture));
        group.push_back(std::move(picture.bitstream));
    }
    auto expected = DecodeSequence(group, kNtsc);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kCount));
    std::vector<std::unique_ptr<tagVIDEOFRAME>> frames = GroupFrames(group);
    std::string why;
    // Played forward to picture 3, back to 1, forward again to 4.
    for (int n : {0, 1, 2, 3, 2, 1, 2, 3, 4}) {
        SCOPED_TRACE(n);
        video.OnVideoFrame(frames[static_cast<size_t>(n)].get());
        EXPECT_TRUE(Shows([&](const CAreaCapture& c) { return ShowsPicture(c, expected[static_cast<size_t>(n)], kNtsc, &why); }))
            << why << "; see " << capture.SaveForFailure("video_back_and_forth");
    }
}

// The main window moved: the refresh it asks for puts the DirectDraw
// picture at the window's new place on the screen.
TEST_F(VideoDlgScreens, TheDirectDrawPictureFollowsTheWindowToItsNewPlace)
{
    ASSERT_NE(video.Renderer(), nullptr);
    video.m_bDirectDraw = true;
    auto frame = MakeFrame(FrameSpec(), pictures[0]);
    video.OnVideoFrame(frame.get());
    std::string why;
    ASSERT_TRUE(Shows([&](const CAreaCapture& c) { return ShowsPicture(c, references[0], kNtsc, &why); })) << why;
    host.SetWindowPos(nullptr, CVideoHostWnd::kX - 30, CVideoHostWnd::kY - 40, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(PumpUntil([&] {
        CRect r;
        host.GetWindowRect(&r);
        return r.left == CVideoHostWnd::kX - 30 && r.top == CVideoHostWnd::kY - 40;
    }));
    video.Refresh();  // as the main frame does on every move
    const RECT& dest = video.Renderer()->GetDestRect();
    CPoint origin(0, 0);
    video.ClientToScreen(&origin);
    EXPECT_EQ(dest.left, origin.x);
    EXPECT_EQ(dest.top, origin.y);
    EXPECT_TRUE(Shows([&](const CAreaCapture& c) { return ShowsPicture(c, references[0], kNtsc, &why); }))
        << why << "; see " << capture.SaveForFailure("video_moved");
}

TEST_F(VideoDlgScreens, AFrameWithoutDataShowsVideoLoss)
{
    auto good = MakeFrame(FrameSpec(), pictures[0]);
    video.OnVideoFrame(good.get());
    FrameSpec empty;
    empty.keyFrame = false;
    auto lost = MakeFrame(empty, {});
    ASSERT_EQ(lost->length, 0u);
    video.OnVideoFrame(lost.get());
    // The text in (200, 200, 220) on black, at the top left.
    EXPECT_TRUE(PumpUntil(
        [&] {
            return capture.Capture(video.GetSafeHwnd()) &&
                   capture.CountColor(CRect(0, 0, 120, 30), RGB(200, 200, 220), 30) >= 20 &&
                   capture.CountColor(CRect(0, 40, capture.Width(), capture.Height()), RGB(0, 0, 0), 8) ==
                       capture.Width() * (capture.Height() - 40);
        },
        8000))
        << "see " << capture.SaveForFailure("video_loss");
    EXPECT_FALSE(video.m_bPictureUp.load());
}

TEST_F(VideoDlgScreens, FramesNotShownAreNotReported)
{
    const struct {
        const char* what;
        int channel;
        bool noDisplay;
    } cases[] = {
        {"another channel", 2, false},
        {"no-display flag", 1, true},
    };
    for (const auto& c : cases) {
        host.positions.clear();
        video.ClearPicture(false);
        FrameSpec spec;
        spec.channel = c.channel;
        spec.noDisplay = c.noDisplay;
        auto frame = MakeFrame(spec, pictures[0]);
        video.OnVideoFrame(frame.get());
        ASSERT_TRUE(host.Settle());
        EXPECT_TRUE(host.positions.empty()) << c.what;
        EXPECT_FALSE(video.m_bPictureUp.load()) << c.what;
        // The cleared window repaints black; the frame must never bring a
        // picture back, so the whole window ends black.
        EXPECT_TRUE(PumpUntil(
            [&] {
                return capture.Capture(video.GetSafeHwnd()) &&
                       capture.CountColor(CRect(0, 0, capture.Width(), capture.Height()), RGB(0, 0, 0), 8) ==
                           capture.Width() * capture.Height();
            },
            8000))
            << c.what << "; see " << capture.SaveForFailure("video_not_shown");
        EXPECT_FALSE(video.m_bPictureUp.load()) << c.what;
    }
}

// A PAL picture after NTSC ones in DirectDraw mode: the renderer is made
// again at 352 x 288 and the taller picture fills the window.
TEST_F(VideoDlgScreens, APalPictureRemakesTheRendererAtItsHeight)
{
    ASSERT_NE(video.Renderer(), nullptr);
    video.m_bDirectDraw = true;
    auto ntsc = MakeFrame(FrameSpec(), pictures[0]);
    video.OnVideoFrame(ntsc.get());
    EXPECT_EQ(video.RendererHeight(), kNtsc);
    std::vector<uint8_t> pal = EncodeKeyPicture(kPal, 1);
    std::vector<uint8_t> palReference = DecodeReference(pal, kPal);
    ASSERT_FALSE(palReference.empty());
    FrameSpec spec;
    spec.ntsc = false;
    spec.stream = 1;
    auto palFrame = MakeFrame(spec, pal);
    video.OnVideoFrame(palFrame.get());
    EXPECT_EQ(video.RendererHeight(), kPal);
    std::string why;
    EXPECT_TRUE(Shows([&](const CAreaCapture& c) { return ShowsPicture(c, palReference, kPal, &why); }))
        << why << "; see " << capture.SaveForFailure("video_pal");
}

}  // namespace
