// Timeline benchmark, run by hand (not part of the tests):
//   TimelineBench [EVENTS]    default 10000
// EVENTS events (recording starts, alarms, motion, video loss, text) over
// the hour of a media range panel's view, four channels, fill the event
// log's list. Timed, median of seven: the timeline's redraw (its scan and
// event pass, the trace file log_trace.txt written), the event log's
// rebuild of its rows, and, as the like-for-like baseline in the same run,
// a walk of the same items that only writes the same trace lines. Goal:
// the redraw and the rebuild each under 100 ms; the ratio of each to the
// goal is printed.
#include "framework/Framework.h"

#include "moravel/media/DvrTime.h"
#include "moravel/windows/EventLogDlg.h"
#include "moravel/windows/EventTimeline.h"
#include "moravel/windows/MediaRangeDlg.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGoalMs = 100.0;
constexpr int32_t kStart = 1709294400;

double Milliseconds(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F>
double Time(F work)
{
    std::vector<double> runs;
    for (int i = 0; i < 7; ++i) {
        const Clock::time_point t = Clock::now();
        work();
        runs.push_back(Milliseconds(t));
    }
    return Median(runs);
}

double LoadAverage()
{
    double load = 0;
    if (FILE* f = fopen("/proc/loadavg", "r")) {
        if (fscanf(f, "%lf", &load) != 1)
            load = 0;
        fclose(f);
    }
    return load;
}

void Pump()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int events = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    g_DvrStatus = {};
    g_DvrStatus.zoneWord = 24;
    g_DvrStatus.firstTime = kStart - 86400;
    g_DvrStatus.lastTime = kStart + 86400;

    LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
    CWnd host;
    host.CreateEx(0, cls, "timeline bench", WS_POPUP, 0, 0, 1000, 400, nullptr, nullptr);
    CMediaRangeDlg range;
    range.Create(&host);
    range.MoveWindow(0, 0, 737, 140);
    CEventLogDlg log;
    log.Create(&host);
    log.MoveWindow(740, 0, 247, 300);

    // Items straight into the list (the dialog's own insertion path).
    static const uint32_t kClasses[] = {0x41, 0x20, 0x10, 0x22, 0x12, 0x30, 0x32, 0x60, 0x45, 0x24};
    for (int i = 0; i < events; ++i) {
        auto* item = new tagEVENTITEM;
        std::memset(item, 0, sizeof(*item));
        item->time = kStart + 3600.0 * i / events;
        item->code = kClasses[i % 10] << 8 | 1;
        item->channel = static_cast<uint8_t>(1 + i % 4);
        log.SendMessage(WM_EVLOG_ITEM, 0, reinterpret_cast<LPARAM>(item));
    }
    log.SetWindow(kStart, kStart + 3600);
    CEventTimeline& line = range.Timeline();
    line.viewStart = kStart;
    line.viewEnd = kStart + 3600;

    const double load = LoadAverage();
    const double redraw = Time([&] { line.Redraw(false, 3600); });
    const double rebuild = Time([&] {
        log.SendMessage(WM_EVLOG_REBUILD);
        Pump();
    });
    const double traceOnly = Time([&] {
        FILE* f = fopen("log_trace.txt", "w");
        for (CEventList::Position p = g_pEventList->Begin(); p != g_pEventList->End(); ++p) {
            const tagEVENTITEM& item = **p;
            char when[kDvrTimeTextSize];
            const int64_t seconds = static_cast<int64_t>(item.time);
            const int ms = static_cast<int>((item.time - seconds) * 1000);
            FormatDvrTime(when, seconds);
            if (f)
                fprintf(f, "%sCH(%d) CODE(0x%04x) TIME(%s.%d)H(0x%04x.0x%02x)\n", EventName(item.code), item.channel,
                        item.code, when, ms, static_cast<unsigned>(seconds), static_cast<unsigned>(ms));
        }
        if (f)
            fclose(f);
    });
    printf("events %d, load %.1f\n", events, load);
    printf("timeline redraw (trace written): %8.2f ms  ratio to the %.0f ms goal %.2f (%s)\n", redraw, kGoalMs,
           redraw / kGoalMs, redraw <= kGoalMs ? "meets" : "NOT met");
    printf("event log rebuild (%d rows):    %8.2f ms  ratio to the %.0f ms goal %.2f (%s)\n", log.RowCount(), rebuild,
           kGoalMs, rebuild / kGoalMs, rebuild <= kGoalMs ? "meets" : "NOT met");
    printf("trace lines alone (baseline):     %8.2f ms  redraw / baseline %.2f\n", traceOnly, redraw / traceOnly);
    remove("log_trace.txt");
    remove("recv_log.txt");
    return 0;
}
