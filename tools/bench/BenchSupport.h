// What the hand-run benchmarks share: timing, the machine's load beside
// every figure, Unix paths of the Win32 folders, and ffmpeg's own timing of
// a stream copy (the reference of the AVI export goals).
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

inline std::string UnixPath(const std::string& win)
{
    std::string u = win.size() > 2 && win[1] == ':' ? win.substr(2) : win;
    for (char& c : u)
        if (c == '\\')
            c = '/';
    return u;
}

// "uptime"'s load figures, printed beside every timing: other engineers
// build on this machine, and absolute times move with the load (the ratios
// are paired in one run).
inline void PrintLoad()
{
    FILE* f = fopen("/proc/loadavg", "r");
    char line[128] = "";
    if (f) {
        if (!fgets(line, sizeof(line), f))
            line[0] = 0;
        fclose(f);
    }
    printf("load: %s", line[0] ? line : "unknown\n");
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The processing time ffmpeg reports for itself ("-benchmark": rtime, the
// time of its own work, without its start-up); -1 when it failed.
inline double FfmpegCopySeconds(const std::string& in, const std::string& out)
{
    const std::string command = "ffmpeg -nostdin -hide_banner -nostats -benchmark -y -i '" + UnixPath(in) + "' -c copy '" +
                                UnixPath(out) + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char line[512];
    double rtime = -1;
    while (fgets(line, sizeof(line), p)) {
        const char* at = strstr(line, "rtime=");
        if (at)
            rtime = atof(at + 6);
    }
    return pclose(p) == 0 ? rtime : -1;
}

