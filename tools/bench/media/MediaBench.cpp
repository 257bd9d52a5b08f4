// Media benchmarks, run by hand (not part of the tests):
//   MediaBench seek FOLDER     a 24-hour, 16-channel archive; time and index
//                              reads per seek by time
//   MediaBench read FOLDER     every frame of a 2 GB archive beside "cat"
//   MediaBench avi FOLDER      AVI export of a sample archive (read with
//                              CArchiveFile, written with CAviWriter) beside
//                              "ffmpeg -i the-same.avi -c copy" in one run
//   MediaBench display         the video display's picture path (GDI and
//                              DirectDraw) beside xvid_decore alone; needs a
//                              display (run it in a Wine session of tools/wine-session)
// FOLDER is a Win32 path (Z:\tmp\bench) of a Unix folder for ffmpeg.
#include "framework/Framework.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "brimlet/VideoDlg.h"
#include "tools/bench/BenchSupport.h"
#include "moravel/media/Adpcm.h"
#include "moravel/media/ArchiveFile.h"
#include "moravel/media/ArchiveSearch.h"
#include "moravel/media/AviWriter.h"
#include "moravel/windows/DDrawRenderer.h"
#include "solvik/FrameBlock.h"
#include "tools/sample_archive/SampleArchive.h"
#include "tools/sample_archive/SampleMedia.h"

#include <xvid.h>

namespace {


// The 24-hour archive of 16 channels at 30 frames a second (41 million
// entries), written once and kept in the folder for later runs.
bool WriteDayArchive(const std::string& folder, const std::string& name, uint32_t start, uint32_t seconds,
                     int channels, int fps)
{
    CArchiveFile probe;
    if (probe.Open(folder.c_str(), name.c_str(), 1, 0, 0) == 0 &&
        probe.Header().indexCount == int64_t(seconds) * channels * fps)
        return true;
    probe.Close();
    CArchiveFile w;
    if (w.Open(folder.c_str(), name.c_str(), 0, 0, 0) != 0)
        return false;
    std::vector<std::vector<uint8_t>> payloads;
    for (int key = 0; key < 2; ++key) {
        for (int ch = 1; ch <= channels; ++ch) {
            VideoPayloadSpec spec;
            spec.channel = ch;
            spec.keyFrame = key == 1;
            payloads.push_back(MakeVideoPayload(spec, std::vector<uint8_t>(16, 0x11)));
        }
    }
    const Clock::time_point t0 = Clock::now();
    for (uint32_t s = 0; s < seconds; ++s) {
        for (int n = 0; n < fps; ++n) {
            for (int ch = 1; ch <= channels; ++ch) {
                const std::vector<uint8_t>& p = payloads[size_t((n == 0 ? channels : 0) + ch - 1)];
                tagMPEG4FRAME f = {};
                f.kind = KIND_VIDEO;
                f.channel = static_cast<uint8_t>(ch);
                f.length = static_cast<uint32_t>(p.size());
                f.seconds = start + s;
                f.milliseconds = static_cast<uint32_t>(n * 1000 / fps);
                f.keyFrame = n == 0;
                if (w.AddVideoFrame(f, p.data()) == 0)
                    return false;
            }
        }
    }
    if (w.Close() != 0)
        return false;
    printf("wrote %lld entries in %.1f s\n", static_cast<long long>(seconds) * channels * fps, Seconds(t0));
    return true;
}

// Seek by time in a day of 16 channels at 30 frames a second, to exact
// seconds (the case that finds a matching entry and then the start or end
// of its second). Goal: under 0.1 ms a seek, reading index entries only.
int BenchSeek(const std::string& folder)
{
    constexpr uint32_t kStart = 1700000000;
    constexpr int kChannels = 16;
    constexpr int kFps = 30;
    constexpr uint32_t kSeconds = 24 * 3600;
    const std::string name = "day30.dv4";
    if (!WriteDayArchive(folder, name, kStart, kSeconds, kChannels, kFps))
        return 1;
    CArchiveFile r;
    if (r.Open(folder.c_str(), name.c_str(), 1, 0, 0) != 0)
        return 1;
    std::mt19937 random(7);
    const int seeks = 2000;
    std::vector<uint32_t> targets(seeks);
    for (uint32_t& t : targets)
        t = kStart + random() % kSeconds;
    // One warm-up pass (page cache), then the timed passes.
    std::vector<double> passes;
    tagARCHIVEREADSTATS before = {}, after = {};
    for (int pass = 0; pass < 4; ++pass) {
        if (pass == 1)
            before = r.ReadStats();
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < seeks; ++i) {
            int64_t index = 0;
            if (!r.FindFrame(targets[size_t(i)], index, (i & 1) == 0))
                return 1;
        }
        if (pass > 0)
            passes.push_back(Seconds(t0) / seeks);
    }
    after = r.ReadStats();
    const double n = 3.0 * seeks;
    const double perSeek = Median(passes);
    PrintLoad();
    printf("seek: %lld entries, %.1f us a seek; a seek reads %.1f times (%.1f index entries), %.2f frame data\n",
           static_cast<long long>(r.Header().indexCount), perSeek * 1e6,
           double(after.indexReads - before.indexReads) / n, double(after.indexEntries - before.indexEntries) / n,
           double(after.frameReads - before.frameReads) / n);
    printf("seek: ratio %.2f of the goal (under 100 us a seek; 1.00 or less meets it)\n", perSeek * 1e6 / 100.0);
    return 0;
}

// Every frame of a 2 GB archive read with ReadFrameData, beside "cat" of the
// same file to /dev/null (both from the page cache). Goal: at least half of
// cat's throughput, so our time at most twice cat's.
int BenchRead(const std::string& folder)
{
    const std::string name = "read2g.dv4";
    {
        CArchiveFile probe;
        const bool have = probe.Open(folder.c_str(), name.c_str(), 1, 0, 0) == 0 && probe.FileSize() > (2000ull << 20);
        probe.Close();
        if (!have) {
            // 16 channels at 30 frames a second: a 24 KB key frame a second
            // and 1.5 to 3.5 KB pictures between, as a recorder's MPEG-4 runs.
            CArchiveFile w;
            if (w.Open(folder.c_str(), name.c_str(), 0, 0, 0) != 0)
                return 1;
            std::mt19937 random(3);
            std::vector<uint8_t> picture;
            uint64_t total = 0;
            for (uint32_t s = 0; total < (2048ull << 20); ++s) {
                for (int n = 0; n < 30; ++n) {
                    for (int ch = 1; ch <= 16; ++ch) {
                        picture.assign(n == 0 ? 24000 : 1500 + random() % 2000, static_cast<uint8_t>(s + n + ch));
                        VideoPayloadSpec spec;
                        spec.channel = ch;
                        spec.keyFrame = n == 0;
                        const std::vector<uint8_t> p = MakeVideoPayload(spec, picture);
                        tagMPEG4FRAME f = {};
                        f.kind = KIND_VIDEO;
                        f.channel = static_cast<uint8_t>(ch);
                        f.length = static_cast<uint32_t>(p.size());
                        f.seconds = 1700000000 + s;
                        f.milliseconds = static_cast<uint32_t>(n * 33);
                        f.keyFrame = n == 0;
                        if (w.AddVideoFrame(f, p.data()) == 0)
                            return 1;
                        total += p.size() + kArchiveIndexSize;
                    }
                }
            }
            if (w.Close() != 0)
                return 1;
        }
    }
    const std::string cat = "cat '" + UnixPath(folder) + "/" + name + "' > /dev/null";
    if (system(cat.c_str()) != 0)  // into the page cache
        return 1;
    std::vector<double> ours, theirs;
    uint64_t bytes = 0;
    int64_t frames = 0;
    for (int round = 0; round < 3; ++round) {
        Clock::time_point t0 = Clock::now();
        if (system(cat.c_str()) != 0)
            return 1;
        theirs.push_back(Seconds(t0));
        t0 = Clock::now();
        CArchiveFile r;
        if (r.Open(folder.c_str(), name.c_str(), 1, 0, 0) != 0)
            return 1;
        std::vector<tagARCHIVEINDEX> entries(4096);
        std::vector<uint8_t> payload(kMaxVideoData);
        bytes = 0;
        frames = 0;
        for (int64_t first = 0; first < r.Header().indexCount; first += 4096) {
            int64_t n = 4096;
            if (!r.ReadIndex(first, n, entries.data()))
                return 1;
            for (int64_t i = 0; i < n; ++i) {
                if (!r.ReadFrameData(entries[size_t(i)], payload.data(), static_cast<uint32_t>(payload.size())))
                    return 1;
                bytes += entries[size_t(i)].size;
                ++frames;
            }
        }
        ours.push_back(Seconds(t0));
    }
    const double a = Median(ours), b = Median(theirs);
    PrintLoad();
    printf("read: %lld frames, %.0f MB: ours %.2f s (%.0f MB/s), cat %.2f s\n", static_cast<long long>(frames),
           bytes / 1e6, a, bytes / 1e6 / a, b);
    printf("read: ratio %.2f of the goal (our time / twice cat's; 1.00 or less meets it)\n", a / (2 * b));
    return 0;
}

// AVI export of one channel x 1 hour (read with CArchiveFile, written with
// CAviWriter), beside ffmpeg's stream copy of the same AVI: processing time
// against processing time. Goal: at least as fast as ffmpeg.
int BenchAvi(const std::string& folder)
{
    SampleArchiveSpec spec;
    spec.seconds = 3600;
    spec.channels = 1;
    spec.framesPerSecond = 30;
    spec.keyInterval = 30;
    const std::string name = "export1h.dv4";
    {
        CArchiveFile probe;
        const bool have = probe.Open(folder.c_str(), name.c_str(), 1, 0, 0) == 0 &&
                          probe.Header().lastVideoTime + 1 >= spec.startTime + uint32_t(spec.seconds);
        probe.Close();
        if (!have && WriteSampleArchive(folder.c_str(), name.c_str(), spec) != 0)
            return 1;
    }
    const std::string avi = folder + "\\export.avi";
    const int rounds = 5;
    std::vector<double> ours, theirs;
    int64_t frames = 0;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point t0 = Clock::now();
        CArchiveFile r;
        if (r.Open(folder.c_str(), name.c_str(), 1, 0, 0) != 0)
            return 1;
        CAviWriter w;
        if (!w.Open(avi.c_str(), nullptr, 352, 240, 30, "XVID", true, true, true, false, false))
            return 1;
        std::vector<tagARCHIVEINDEX> entries(4096);
        std::vector<uint8_t> payload(kMaxVideoData);
        std::vector<int16_t> pcm(5120);
        frames = 0;
        for (int64_t first = 0; first < r.Header().indexCount; first += 4096) {
            int64_t n = 4096;
            if (!r.ReadIndex(first, n, entries.data()))
                return 1;
            for (int64_t i = 0; i < n; ++i) {
                const tagARCHIVEINDEX& e = entries[static_cast<size_t>(i)];
                if (!r.ReadFrameData(e, payload.data(), static_cast<uint32_t>(payload.size())))
                    return 1;
                const int kind = StreamKeyKind(e.streamKey);
                if (kind == KIND_VIDEO) {
                    tagAVIFRAME f = {};
                    f.size = e.size - 8;
                    f.payload = payload.data() + 8;
                    f.keyFrame = e.keyFrame;
                    f.timeMs = uint64_t(e.seconds) * 1000 + e.micros / 1000;
                    if (!w.WriteVideo(f))
                        return 1;
                    ++frames;
                } else if (kind == KIND_AUDIO) {
                    tagAdpcmState state;
                    AdpcmResetState(state);
                    const int samples = AdpcmDecodeBlock(payload.data(), e.size, pcm.data(),
                                                         std::min<int>(5120, AdpcmSamplesForBlock(e.size)), state);
                    if (!w.WriteAudio(samples * 2, pcm.data(), uint64_t(e.seconds) * 1000 + e.micros / 1000))
                        return 1;
                }
            }
        }
        if (!w.Close())
            return 1;
        ours.push_back(Seconds(t0));
        const double copy = FfmpegCopySeconds(avi, folder + "\\copy.avi");
        if (copy < 0)
            return 1;
        theirs.push_back(copy);
    }
    const double a = Median(ours), b = Median(theirs);
    PrintLoad();
    printf("avi: %lld video frames: ours %.1f ms, ffmpeg -c copy %.1f ms (its own -benchmark rtime)\n",
           static_cast<long long>(frames), a * 1000, b * 1000);
    printf("avi: ratio %.2f of the goal (our time / ffmpeg's; 1.00 or less meets it)\n", a / b);
    return 0;
}

// The video display's picture path, per picture: tag check, decode, draw
// and caption, as the archive player shows a channel, through GDI and
// through DirectDraw, beside xvid_decore alone on the same pictures in the
// same run. Goal: the whole path at most twice the decoding alone.
std::unique_ptr<tagVIDEOFRAME> DisplayFrame(const SamplePicture& picture, int n)
{
    auto frame = std::make_unique<tagVIDEOFRAME>();
    std::memset(frame.get(), 0, kVideoFrameHeaderSize);
    VideoPayloadSpec spec;
    spec.channel = 1;
    spec.keyFrame = picture.keyFrame;
    spec.pictureTime = 1700000000 + static_cast<uint32_t>(n / 30);
    const std::vector<uint8_t> payload = MakeVideoPayload(spec, picture.bitstream);
    frame->kind = FRAME_VIDEO;
    frame->channel = 1;
    frame->length = static_cast<uint32_t>(payload.size());
    frame->tagged = 1;
    frame->seconds = spec.pictureTime;
    frame->milliseconds = static_cast<uint32_t>(n % 30 * 33);
    frame->picWord0 = spec.pictureTime;
    frame->picLow16 = static_cast<uint16_t>(n + 1);
    frame->ntsc = 1;
    frame->keyFrame = picture.keyFrame ? 1 : 0;
    std::memcpy(frame->data, payload.data(), payload.size());
    return frame;
}

// Seconds a picture for xvid_decore alone, into the given colour space.
double DecodeAlone(const std::vector<SamplePicture>& pictures, int colourSpace, int bytesPerPixel)
{
    xvid_dec_create_t create = {};
    create.version = XVID_VERSION;
    create.width = 352;
    create.height = 240;
    if (xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0)
        return -1;
    std::vector<uint8_t> out(size_t(352) * 240 * bytesPerPixel);
    const Clock::time_point t0 = Clock::now();
    int decoded = 0;
    for (const SamplePicture& p : pictures) {
        // A picture may follow the stream's headers in the same bytes.
        const uint8_t* at = p.bitstream.data();
        int left = static_cast<int>(p.bitstream.size());
        while (left > 0) {
            xvid_dec_frame_t frame = {};
            xvid_dec_stats_t stats = {};
            frame.version = XVID_VERSION;
            stats.version = XVID_VERSION;
            frame.bitstream = const_cast<uint8_t*>(at);
            frame.length = left;
            frame.output.csp = colourSpace;
            frame.output.plane[0] = out.data();
            frame.output.stride[0] = 352 * bytesPerPixel;
            const int used = xvid_decore(create.handle, XVID_DEC_DECODE, &frame, &stats);
            if (used <= 0)
                return -1;
            at += used;
            left -= used;
            if (stats.type > 0) {
                ++decoded;
                break;
            }
        }
    }
    if (decoded != static_cast<int>(pictures.size()))
        return -1;
    const double s = Seconds(t0) / pictures.size();
    xvid_decore(create.handle, XVID_DEC_DESTROY, nullptr, nullptr);
    return s;
}

void PumpMessages()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// Per picture, what each step of the picture path costs on this platform,
// measured alone in the same run (medians of five rounds of 300): where the
// path's time goes beyond the decoding. "window flush" is what the message
// pump costs after a picture was copied to the window beyond a pump without
// one: Wine uploads the window's changed pixels to the X server there.
void BenchDisplayParts(HWND window, double decode)
{
    constexpr int kW = 352, kH = 240, kN = 300;
    std::vector<uint8_t> picture(size_t(kW) * kH * 4);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint8_t>(i * 5);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kW;
    info.bmiHeader.biHeight = kH;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC windowDC = ::GetDC(window);
    HDC back = ::CreateCompatibleDC(windowDC);
    HBITMAP backBitmap = ::CreateCompatibleBitmap(windowDC, kW, kH);
    HGDIOBJ oldBitmap = ::SelectObject(back, backBitmap);
    HFONT font = ::CreateFontA(-12, 6, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ oldFont = ::SelectObject(back, font);
    ::SetBkMode(back, TRANSPARENT);
    CDDrawRenderer renderer;
    const bool ddraw = SUCCEEDED(renderer.Create(window, kW, kH));

    auto each = [&](auto step) {
        std::vector<double> rounds;
        for (int round = 0; round < 5; ++round) {
            const Clock::time_point t0 = Clock::now();
            for (int i = 0; i < kN; ++i)
                step(i);
            rounds.push_back(Seconds(t0) / kN * 1e6);
        }
        return Median(rounds);
    };
    auto draw = [&](int i) {
        picture[size_t(i)] ^= 1;
        ::StretchDIBits(back, 0, 0, kW, kH, 0, 0, kW, kH, picture.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    };
    const double copy = each(draw);
    const double caption = each([&](int) {
        for (int k = 0; k < 5; ++k)
            ::TextOutA(back, 5 + k % 2, kH - 20, "2026/12/17 14:30:00", 19);
    });
    const double blit = each([&](int) { ::BitBlt(windowDC, 0, 0, kW, kH, back, 0, 0, SRCCOPY); });
    const double pump = each([&](int) { PumpMessages(); });
    const double shown = each([&](int i) {
        draw(i);
        ::BitBlt(windowDC, 0, 0, kW, kH, back, 0, 0, SRCCOPY);
        PumpMessages();
    });
    const double post = each([&](int i) { ::PostMessageA(window, WM_USER + 41, 0, i); });
    PumpMessages();
    double surfaceDC = 0, surfaceLock = 0, present = 0;
    if (ddraw) {
        IDirectDrawSurface* surface = renderer.GetOffscreenSurface();
        surfaceDC = each([&](int) { renderer.ReleaseSurfaceDC(renderer.GetSurfaceDC()); });
        surfaceLock = each([&](int) {
            DDSURFACEDESC desc = {};
            desc.dwSize = sizeof(desc);
            if (SUCCEEDED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) {
                for (int y = 0; y < kH; ++y)
                    std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch,
                                picture.data() + size_t(kH - 1 - y) * kW * 4, size_t(kW) * 4);
                surface->Unlock(nullptr);
            }
        });
        present = each([&](int) {
            renderer.Present();
            PumpMessages();
        });
    }
    ::SelectObject(back, oldFont);
    ::DeleteObject(font);
    ::SelectObject(back, oldBitmap);
    ::DeleteObject(backBitmap);
    ::DeleteDC(back);
    ::ReleaseDC(window, windowDC);
    printf("display parts, us a picture (decode %.1f): 32-bit copy to the back buffer %.1f, caption (5 TextOut) "
           "%.1f, copy to the window %.1f, message pump %.1f, window flush %.1f, position PostMessage %.1f\n",
           decode * 1e6, copy, caption, blit, pump, shown - copy - blit - pump, post);
    if (ddraw)
        printf("display parts, DirectDraw: surface GetDC+ReleaseDC %.1f, surface Lock+copy+Unlock %.1f, "
               "Blt to the primary surface and pump %.1f\n",
               surfaceDC, surfaceLock, present);
}

int BenchDisplay()
{
    const std::vector<SamplePicture> pictures = EncodeSamplePictures(352, 240, 300, 30, 5);
    if (pictures.size() != 300) {
        printf("display: the sample pictures could not be encoded\n");
        fflush(stdout);  // a window program's exit skips the flush
        return 1;
    }
    std::vector<std::unique_ptr<tagVIDEOFRAME>> frames;
    for (size_t n = 0; n < pictures.size(); ++n)
        frames.push_back(DisplayFrame(pictures[n], static_cast<int>(n)));

    CWnd host;
    if (!host.CreateEx(WS_EX_TOOLWINDOW, nullptr, "display bench", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 352, 240, nullptr,
                       nullptr)) {
        printf("display: no window (is there a display?)\n");
        fflush(stdout);  // a window program's exit skips the flush
        return 1;
    }
    host.ShowWindow(SW_SHOWNOACTIVATE);
    // On the heap: the dialog is larger than a thread's stack allows.
    auto owned = std::make_unique<CVideoDlg>();
    CVideoDlg& video = *owned;
    if (!video.Create(&host)) {
        printf("display: the video dialog could not be made\n");
        fflush(stdout);  // a window program's exit skips the flush
        return 1;
    }
    video.SetWindowPos(nullptr, 0, 0, 352, 240, SWP_NOZORDER | SWP_SHOWWINDOW);
    video.m_nSelectedChannel = 1;
    PumpMessages();

    std::vector<double> alone, alone24, gdi, ddraw;
    for (int round = 0; round < 5; ++round) {
        alone.push_back(DecodeAlone(pictures, XVID_CSP_BGRA, 4));
        alone24.push_back(DecodeAlone(pictures, XVID_CSP_RGB, 3));
        for (int mode = 0; mode < 2; ++mode) {
            video.m_bDirectDraw = mode == 1;
            const Clock::time_point t0 = Clock::now();
            for (const auto& f : frames) {
                video.OnVideoFrame(f.get());
                PumpMessages();
            }
            (mode ? ddraw : gdi).push_back(Seconds(t0) / frames.size());
        }
    }
    video.DestroyWindow();
    host.DestroyWindow();
    const double a = Median(alone), a24 = Median(alone24), g = Median(gdi), d = Median(ddraw);
    if (a <= 0 || a24 <= 0) {
        printf("display: xvid_decore failed\n");
        fflush(stdout);  // a window program's exit skips the flush
        return 1;
    }
    PrintLoad();
    printf("display: xvid_decore alone %.1f us (32-bit BGRA out; %.1f us 24-bit), GDI path %.1f us (%.1fx), "
           "DirectDraw path %.1f us (%.1fx)\n",
           a * 1e6, a24 * 1e6, g * 1e6, g / a, d * 1e6, d / a);
    printf("display: ratio GDI %.2f, DirectDraw %.2f of the goal (path / twice the decoding; 1.00 or less meets it)\n",
           g / (2 * a), d / (2 * a));
    fflush(stdout);
    // The parts in a window of their own, after the path's rounds.
    CWnd parts;
    if (parts.CreateEx(WS_EX_TOOLWINDOW, nullptr, "display parts", WS_POPUP, 0, 0, 352, 240, nullptr, nullptr)) {
        parts.ShowWindow(SW_SHOWNOACTIVATE);
        PumpMessages();
        BenchDisplayParts(parts.GetSafeHwnd(), a);
        parts.DestroyWindow();
    }
    fflush(stdout);
    return 0;
}

DWORD WINAPI DisplayThread(LPVOID result)
{
    *static_cast<int*>(result) = BenchDisplay();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 && !(argc == 2 && std::string(argv[1]) == "display")) {
        fprintf(stderr, "usage: MediaBench seek|read|avi|display FOLDER\n");
        return 2;
    }
    const std::string what = argv[1];
    if (what == "seek")
        return BenchSeek(argv[2]);
    if (what == "read")
        return BenchRead(argv[2]);
    if (what == "avi")
        return BenchAvi(argv[2]);
    if (what == "display") {
        // On a thread with a large stack: the windows' code under Wine
        // needs more than the first thread's.
        int result = 1;
        HANDLE thread = ::CreateThread(nullptr, 64u << 20, DisplayThread, &result, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                       nullptr);
        if (!thread)
            return 1;
        ::WaitForSingleObject(thread, INFINITE);
        ::CloseHandle(thread);
        return result;
    }
    return 2;
}
