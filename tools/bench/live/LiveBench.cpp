// The live program's picture path, run by hand under a display
// (a Wine session of tools/wine-session):
//   LiveBench [SECONDS] [FPS]
// Sixteen channel windows of the multi-channel view show sixteen channels
// of 352 x 240 pictures at FPS (30) from a recorder simulator on loopback:
// receive, jitter queue, tag check, decode and drawing (GDI, or DirectDraw
// with DisplayMode set). It prints the CPU the program spends per channel
// (the simulator's own senders taken out), the frames that arrived but
// were never drawn, and xvid_decore alone on the same pictures in the same
// run. Goals: all sixteen together at most 15 % of one core; the work
// beyond decoding at most as much as the decoding.
#include "framework/Framework.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "brimlet/XvidDecoder.h"
#include "quillon/LiveSettings.h"
#include "tools/bench/live/SixteenChannels.h"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds()
{
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    auto value = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 1e-7;
    };
    return value(kernel) + value(user);
}

// Seconds a picture for the decoder alone, into the program's colour space.
double DecodeAlone(const std::vector<SamplePicture>& pictures, int bitsPerPixel, int rounds)
{
    CXvidDecoder decoder;
    if (!decoder.Create(352, 240))
        return -1;
    std::vector<uint8_t> out(size_t(352) * 240 * 4);
    const Clock::time_point t0 = Clock::now();
    int n = 0;
    for (int r = 0; r < rounds; ++r)
        for (const SamplePicture& p : pictures) {
            decoder.Decode(p.bitstream.data(), static_cast<int>(p.bitstream.size()), out.data(), bitsPerPixel);
            ++n;
        }
    return std::chrono::duration<double>(Clock::now() - t0).count() / n;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? atof(argv[1]) : 10;
    const int fps = argc > 2 ? atoi(argv[2]) : 30;
    if (seconds <= 0 || fps <= 0) {
        fprintf(stderr, "usage: LiveBench [SECONDS] [FPS]\n");
        return 2;
    }
    if (!AfxSocketInit())
        return 1;
    ReadLiveSettings(g_LiveSettings);
    g_LiveSettings.captionName = g_LiveSettings.captionChannel = g_LiveSettings.captionTime = true;
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        g_LiveSettings.colorDepth = static_cast<int>(mode.dmBitsPerPel);

    CSixteenChannels channels;
    if (!channels.Start(fps, "LiveBench"))
        return 1;
    const std::vector<SamplePicture>& pictures = channels.Pictures();
    CRecorderSim& sim = channels.Sim();
    CMultiViewDlg& view = channels.View();

    PumpFor(3);  // every channel logged in, past its start-up wait
    auto totals = [&](int& seen, int& drawn) {
        seen = drawn = 0;
        for (int i = 0; i < kChannelWindows; ++i) {
            CChannelViewDlg* w = view.Window(i);
            if (w->Stream())
                seen += w->Stream()->m_nFramesSeen;
            drawn += w->m_nPictures;
        }
    };
    // Push-to-draw latency over the measured seconds: count, sum, largest.
    auto latency = [&](int& count, int64_t& sumUs, int64_t& maxUs) {
        count = 0;
        sumUs = maxUs = 0;
        for (int i = 0; i < kChannelWindows; ++i) {
            CVideoNetCtrl* s = view.Window(i)->Stream();
            if (!s)
                continue;
            count += s->m_nLatencyCount;
            sumUs += s->m_nLatencySumUs;
            maxUs = std::max<int64_t>(maxUs, s->m_nLatencyMaxUs);
            s->m_nLatencyMaxUs = 0;
        }
    };
    int seen0, drawn0, seen1, drawn1;
    int latencyCount0, latencyCount1;
    int64_t latencySum0, latencySum1, latencyMax;
    latency(latencyCount0, latencySum0, latencyMax);
    totals(seen0, drawn0);
    const double cpu0 = ProcessCpuSeconds(), sim0 = sim.LiveCpuSeconds();
    const Clock::time_point t0 = Clock::now();
    PumpFor(seconds);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = ProcessCpuSeconds() - cpu0 - (sim.LiveCpuSeconds() - sim0);
    totals(seen1, drawn1);
    latency(latencyCount1, latencySum1, latencyMax);
    const int seen = seen1 - seen0, drawn = drawn1 - drawn0;
    const int shown = drawn0 > 0 || drawn1 > 0 ? 1 : 0;
    (void)shown;

    const int bits = g_LiveSettings.colorDepth == 32 ? 32 : 24;
    const double decodeEach = DecodeAlone(pictures, bits, 20);
    const double decodeCpu = decodeEach * drawn;
    const double share = cpu / wall;
    printf("live: %d windows, %d fps, %.1f s, %s path\n", kChannelWindows, fps, wall,
           g_LiveSettings.displayMode ? "DirectDraw" : "GDI");
    printf("live: frames arrived %d, drawn %d, not drawn %d (%.1f %%)\n", seen, drawn, seen - drawn,
           seen ? 100.0 * (seen - drawn) / seen : 0.0);
    printf("live: CPU %.1f %% of one core (%.2f %% a channel); goal 15 %%: ratio %.2f (1.00 or less meets it)\n",
           share * 100, share * 100 / kChannelWindows, share / 0.15);
    printf("live: xvid_decore alone %.1f us a picture, %.1f %% of one core for the pictures drawn\n",
           decodeEach * 1e6, decodeCpu / wall * 100);
    printf("live: work beyond decoding / decoding = %.2f (1.00 or less meets it)\n",
           decodeCpu > 0 ? (cpu - decodeCpu) / decodeCpu : -1.0);
    const int latencyCount = latencyCount1 - latencyCount0;
    printf("live: push-to-draw latency (jitter queue's pacing included) mean %.1f ms, largest %.1f ms over %d "
           "pictures\n",
           latencyCount ? (latencySum1 - latencySum0) / 1000.0 / latencyCount : 0.0, latencyMax / 1000.0,
           latencyCount);
    channels.Close();
    return 0;
}
