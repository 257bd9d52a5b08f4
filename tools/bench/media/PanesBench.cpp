// The playback program's video panes, run by hand under a display (not
// part of the tests):
//   PanesBench.exe.so [gdi|directdraw]
//                        four channels of 30 frames a second through the
//                        panes container, through GDI and DirectDraw, and
//                        the catch-up of a group of pictures at speed 32,
//                        beside the decoder alone on the same frames in the
//                        same run
// Naming one drawing mode runs only its four panes (for a profiler).
// Goal: the work beyond decoding at most as much as the decoding (ratio
// path / twice the decoding, 1.00 or less meets it). A second ratio takes
// the decoding as the panes meet it: four decoders in turn, each picture
// into its own buffer of the group.
#include "framework/Framework.h"

#include "brimlet/XvidDecoder.h"
#include "moravel/windows/VideoPanesDlg.h"
#include "moravel/windows/VideoPanesHost.h"
#include "resources/moravel/VideoPanesRes.h"
#include "solvik/FrameBlock.h"
#include "tools/sample_archive/SampleMedia.h"

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kChannels = 4;
constexpr int kPictures = 300;  // 10 s at 30 frames a second
constexpr int kGroup = 30;
constexpr uint32_t kBase = 1700000000;

class CBenchHost : public IVideoPanesHost {
public:
    int mode = 0;
    bool HasNetThread() override { return true; }
    bool IsPlaying() override { return true; }
    int DisplayMode() override { return mode; }
};

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using FramePtr = std::unique_ptr<tagVIDEOFRAME, FreeDeleter>;

FramePtr Frame(const SamplePicture& picture, int channel, int n)
{
    VideoPayloadSpec spec;
    spec.channel = channel;
    spec.keyFrame = n % kGroup == 0;
    spec.gop = n / kGroup % 32;
    spec.pictureTime = kBase + static_cast<uint32_t>(n / 30);
    const std::vector<uint8_t> payload = MakeVideoPayload(spec, picture.bitstream);
    FramePtr frame(static_cast<tagVIDEOFRAME*>(std::calloc(1, kVideoFrameHeaderSize + payload.size())));
    frame->kind = FRAME_VIDEO;
    frame->channel = static_cast<uint8_t>(channel);
    frame->length = static_cast<uint32_t>(payload.size());
    frame->tagged = 1;
    frame->seconds = spec.pictureTime;
    frame->picWord0 = spec.pictureTime;
    frame->picLow16 = static_cast<uint16_t>(n % kGroup + 1);
    frame->picBits = static_cast<uint8_t>(spec.gop);
    frame->ntsc = 1;
    frame->keyFrame = spec.keyFrame;
    std::memcpy(frame->data, payload.data(), payload.size());
    return frame;
}

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

double CpuSeconds()
{
    FILETIME created, ended, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user);
    auto value = [](const FILETIME& f) { return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return (value(kernel) + value(user)) / 1e7;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void PumpMessages()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// Seconds for the decoder alone on every frame of the four channels.
double DecodeAlone(const std::vector<SamplePicture>& pictures, int bitsPerPixel)
{
    std::vector<uint8_t> out(kPanePictureBytes);
    const Clock::time_point t0 = Clock::now();
    for (int c = 0; c < kChannels; ++c) {
        CXvidDecoder decoder;
        if (!decoder.Create(352, 240))
            return -1;
        for (const SamplePicture& p : pictures)
            if (!decoder.Decode(p.bitstream.data(), static_cast<int>(p.bitstream.size()), out.data(), bitsPerPixel))
                return -1;
    }
    return Seconds(t0);
}

// Seconds for four decoders taking the frames in the panes' order (frame n
// of channels 1 to 4, then n + 1), each picture into its group's own
// buffer as a pane keeps them: the same decoding with the panes' memory
// traffic, for a second ratio beside the first.
double DecodeInterleaved(const std::vector<SamplePicture>& pictures, int bitsPerPixel)
{
    std::vector<std::vector<uint8_t>> groups(static_cast<size_t>(kChannels) * kGroup,
                                             std::vector<uint8_t>(kPanePictureBytes));
    CXvidDecoder decoders[kChannels];
    for (CXvidDecoder& decoder : decoders)
        if (!decoder.Create(352, 240))
            return -1;
    const Clock::time_point t0 = Clock::now();
    for (size_t n = 0; n < pictures.size(); ++n)
        for (int c = 0; c < kChannels; ++c) {
            const SamplePicture& p = pictures[n];
            uint8_t* out = groups[static_cast<size_t>(c) * kGroup + n % kGroup].data();
            if (!decoders[c].Decode(p.bitstream.data(), static_cast<int>(p.bitstream.size()), out, bitsPerPixel))
                return -1;
        }
    return Seconds(t0);
}

int Bench(int onlyMode)
{
    const std::vector<SamplePicture> pictures = EncodeSamplePictures(352, 240, kPictures, kGroup, 11);
    if (pictures.size() != kPictures) {
        printf("panes: the sample pictures could not be encoded\n");
        fflush(stdout);
        return 1;
    }
    std::vector<FramePtr> frames;  // frame n of channels 1..4, then n + 1
    for (int n = 0; n < kPictures; ++n)
        for (int c = 1; c <= kChannels; ++c)
            frames.push_back(Frame(pictures[n], c, n));

    CWnd host;
    if (!host.CreateEx(WS_EX_TOOLWINDOW, nullptr, "panes bench", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 716, 490, nullptr,
                       nullptr)) {
        printf("panes: no window (is there a display?)\n");
        fflush(stdout);
        return 1;
    }
    host.ShowWindow(SW_SHOWNOACTIVATE);
    CBenchHost panesHost;
    auto panes = std::make_unique<CVideoPanesDlg>(&panesHost);
    if (!panes->Create(IDD_VIDEO_PANES, &host)) {
        printf("panes: the container could not be made\n");
        fflush(stdout);
        return 1;
    }
    panes->SetWindowPos(nullptr, 5, 5, 706, 480, SWP_NOZORDER | SWP_SHOWWINDOW);
    const uint8_t channels[kChannels] = {1, 2, 3, 4};
    panes->SetChannels(kChannels, channels);
    PumpMessages();
    const int bits = panes->Pane(0)->m_bih.biBitCount;

    std::vector<double> alone, interleaved, path[2], cpu[2], catchUp, catchUpAlone;
    LONG catchUpDecoded = 0;
    for (int round = 0; round < 3; ++round) {
        alone.push_back(DecodeAlone(pictures, bits));
        interleaved.push_back(DecodeInterleaved(pictures, bits));
        for (int mode = 0; mode < 2; ++mode) {
            if (onlyMode >= 0 && mode != onlyMode)
                continue;
            panesHost.mode = mode;
            const double cpu0 = CpuSeconds();
            const Clock::time_point t0 = Clock::now();
            for (const FramePtr& f : frames) {
                panes->DispatchFrame(f.get());
                PumpMessages();
            }
            path[mode].push_back(Seconds(t0));
            cpu[mode].push_back(CpuSeconds() - cpu0);
        }
        if (onlyMode >= 0)
            continue;
        // Speed 32: each group comes as a batch, then its key frame, then
        // its last frame; the pane decodes the 28 between silently (one
        // channel, GDI).
        panesHost.mode = 0;
        // Batches made as the client makes them: its blocks, its release.
        std::vector<FrameBatchPtr> batches;
        for (int g = 0; g < kPictures / kGroup; ++g) {
            FrameBatchPtr batch(static_cast<tagMPEG4FRAME*>(AllocFrameBlock((kGroup + 1) * sizeof(tagMPEG4FRAME))));
            for (int i = 0; i < kGroup; ++i) {
                const tagVIDEOFRAME& f = *frames[(g * kGroup + i) * kChannels];
                std::memcpy(&batch.get()[i], &f, kVideoFrameHeaderSize);
                batch.get()[i].data = CopyFrameData(f.data, f.length).release();
            }
            batches.push_back(std::move(batch));
        }
        const LONG decodedBefore = panes->Pane(0)->m_nDecodeCalls;
        const Clock::time_point t1 = Clock::now();
        for (int g = 0; g < kPictures / kGroup; ++g) {
            panes->DispatchFrameBatch(std::move(batches[g]));
            panes->DispatchFrame(frames[(g * kGroup) * kChannels].get());
            panes->DispatchFrame(frames[(g * kGroup + kGroup - 1) * kChannels].get());
            PumpMessages();
        }
        catchUp.push_back(Seconds(t1));
        catchUpDecoded = panes->Pane(0)->m_nDecodeCalls - decodedBefore;
        catchUpAlone.push_back(DecodeAlone(pictures, bits) / kChannels);
    }
    panes->DestroyWindow();
    host.DestroyWindow();
    const double a = Median(alone);
    if (a <= 0) {
        printf("panes: the decoder failed\n");
        fflush(stdout);
        return 1;
    }
    const double total = static_cast<double>(frames.size());
    const double playSeconds = kPictures / 30.0;
    const double ai = Median(interleaved);
    printf("panes: %d bits per pixel; decoder alone %.1f us a frame (%.0f frames/s); four decoders in the panes' "
           "order into their groups' buffers %.1f us a frame\n",
           bits, a / total * 1e6, total / a, ai / total * 1e6);
    const char* names[2] = {"GDI", "DirectDraw"};
    for (int mode = 0; mode < 2; ++mode) {
        if (path[mode].empty())
            continue;
        const double p = Median(path[mode]), c = Median(cpu[mode]);
        printf("panes: %s four panes %.1f us a frame (%.0f frames/s, 120 needed), CPU %.0f%% of one core at 30 fps; "
               "ratio %.2f of the goal (path / twice the decoding); %.2f against the decoding in the panes' order\n",
               names[mode], p / total * 1e6, total / p, c / playSeconds * 100, p / (2 * a), p / (2 * ai));
    }
    if (catchUp.empty()) {
        fflush(stdout);
        return 0;
    }
    const double cu = Median(catchUp), cua = Median(catchUpAlone);
    printf("panes: GOP catch-up at speed 32: %.1f ms for %d groups (%ld pictures decoded), decoder alone %.1f ms; "
           "ratio %.2f of the goal\n",
           cu * 1e3, kPictures / kGroup, static_cast<long>(catchUpDecoded), cua * 1e3, cu / (2 * cua));
    fflush(stdout);
    return 0;
}

struct BenchRun {
    int onlyMode = -1;  // 0 GDI, 1 DirectDraw, -1 all
    int result = 1;
};

DWORD WINAPI BenchThread(LPVOID param)
{
    BenchRun* run = static_cast<BenchRun*>(param);
    run->result = Bench(run->onlyMode);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    BenchRun run;
    if (argc > 1) {
        if (std::strcmp(argv[1], "gdi") == 0)
            run.onlyMode = 0;
        else if (std::strcmp(argv[1], "directdraw") == 0)
            run.onlyMode = 1;
        else {
            fprintf(stderr, "usage: PanesBench [gdi|directdraw]\n");
            return 2;
        }
    }
    // On a thread with a large stack: the windows' code under Wine needs
    // more than the first thread's.
    HANDLE thread =
        ::CreateThread(nullptr, 64u << 20, BenchThread, &run, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread)
        return 1;
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    return run.result;
}
