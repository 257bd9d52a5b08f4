// Instant recording under load, run by hand under a display
// (a Wine session of tools/wine-session):
//   RecordBench [SECONDS] [FPS] [avi]
// Sixteen channel windows show sixteen channels of 352 x 240 pictures at
// FPS (30) from a recorder simulator on loopback and each records them,
// into archive files (or AVI files with "avi"); beside the video, a thread
// appends an audio block to every recording eight times a second and
// another a log block once a second, as the recorder's audio and log
// streams do. It prints the frames that arrived, were written and were
// not written, a second and in all. Goal: every frame that arrives after a
// recording's first key frame is written (none dropped).
#include "framework/Framework.h"

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "quillon/LiveSettings.h"
#include "quillon/RecordDrives.h"
#include "tools/bench/live/SixteenChannels.h"

namespace {

using Clock = std::chrono::steady_clock;

struct tagFeeder {
    CMultiViewDlg* view;
    std::atomic<bool> stop{false};
    std::atomic<long> audioBlocks{0};
    std::atomic<long> logBlocks{0};
};

// The audio and log streams' share: every recording of the recorder gets
// the block (a 256-byte ADPCM block eight times a second, a log block of
// four records once a second).
DWORD WINAPI FeedBlocks(LPVOID parameter)
{
    auto* feeder = static_cast<tagFeeder*>(parameter);
    static tagETCFRAME audio = {}, log = {};
    audio.kind = FRAME_AUDIO;
    audio.length = 256;
    log.kind = FRAME_LOG;
    std::vector<uint8_t> records;
    for (int i = 0; i < 4; ++i)
        PutLogRecord(records, 1700000000 + i, 0, 1, static_cast<uint8_t>(1 + i), 0x1200);
    std::memcpy(log.data, records.data(), records.size());
    log.length = static_cast<uint32_t>(records.size());
    for (int tick = 0; !feeder->stop; ++tick) {
        audio.seconds = 1700000000 + tick / 8;
        for (int i = 0; i < kChannelWindows; ++i)
            feeder->audioBlocks += feeder->view->Window(i)->AppendRecordedBlock(audio) ? 1 : 0;
        if (tick % 8 == 0)
            for (int i = 0; i < kChannelWindows; ++i)
                feeder->logBlocks += feeder->view->Window(i)->AppendRecordedBlock(log) ? 1 : 0;
        Sleep(125);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? atof(argv[1]) : 10;
    const int fps = argc > 2 ? atoi(argv[2]) : 30;
    const bool avi = argc > 3 && std::strcmp(argv[3], "avi") == 0;
    if (seconds <= 0 || fps <= 0) {
        fprintf(stderr, "usage: RecordBench [SECONDS] [FPS] [avi]\n");
        return 2;
    }
    if (!AfxSocketInit())
        return 1;
    g_LiveSettings = tagLiveSettings();
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        g_LiveSettings.colorDepth = static_cast<int>(mode.dmBitsPerPel);
    // Recordings go to a scratch folder of drive Z: (the prefix's root).
    const int drives = EnumerateRecordDrives(nullptr);
    g_LiveSettings.recordDriver = -1;
    for (int i = 0; i < drives; ++i)
        if (g_RecordDriveLetters[i] == 'Z')
            g_LiveSettings.recordDriver = i;
    if (g_LiveSettings.recordDriver < 0) {
        fprintf(stderr, "RecordBench: no fixed drive Z:\n");
        return 1;
    }
    char folder[] = "/tmp/record-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::string windowsFolder = folder;
    for (char& c : windowsFolder)
        if (c == '/')
            c = '\\';
    std::snprintf(g_LiveSettings.recordFolder, sizeof g_LiveSettings.recordFolder, "%s", windowsFolder.c_str());
    g_LiveSettings.recordType = avi ? 1 : 0;

    CSixteenChannels channels;
    if (!channels.Start(fps, "RecordBench"))
        return 1;
    CMultiViewDlg& view = channels.View();
    PumpFor(3);  // every channel logged in and showing pictures

    int recording = 0;
    for (int i = 0; i < kChannelWindows; ++i) {
        view.Window(i)->OnRecord();
        recording += view.Window(i)->Recording().IsRecording() ? 1 : 0;
    }
    tagFeeder feeder;
    feeder.view = &view;
    HANDLE feeding = CreateThread(nullptr, 0, FeedBlocks, &feeder, 0, nullptr);

    auto totals = [&](long& seen, long& written, long& skipped) {
        seen = written = skipped = 0;
        for (int i = 0; i < kChannelWindows; ++i) {
            CChannelViewDlg* w = view.Window(i);
            if (w->Stream())
                seen += w->Stream()->m_nFramesSeen;
            written += w->Recording().m_nVideoWritten;
            skipped += w->Recording().m_nVideoSkipped;
        }
    };
    long seen0, written0, skipped0;
    totals(seen0, written0, skipped0);
    const Clock::time_point t0 = Clock::now();
    long lastSeen = seen0, lastWritten = written0;
    for (int second = 1; second <= static_cast<int>(seconds); ++second) {
        PumpFor(1);
        long seen, written, skipped;
        totals(seen, written, skipped);
        printf("record: second %2d: arrived %ld, written %ld\n", second, seen - lastSeen, written - lastWritten);
        lastSeen = seen;
        lastWritten = written;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    feeder.stop = true;
    WaitForSingleObject(feeding, INFINITE);
    CloseHandle(feeding);
    long seen1, written1, skipped1;
    totals(seen1, written1, skipped1);
    for (int i = 0; i < kChannelWindows; ++i)
        view.Window(i)->OnRecord();  // stop: files finished
    const long seen = seen1 - seen0, written = written1 - written0;
    // Frames that arrived before a recording's first key frame are not
    // written on purpose; the rest must be.
    const long waited = skipped1 - skipped0;
    const long dropped = seen - written - waited;
    printf("record: %d of %d windows recording (%s), %d fps, %.1f s\n", recording, kChannelWindows,
           avi ? "AVI" : "archive files", fps, wall);
    printf("record: frames arrived %.1f a second, written %.1f a second, waiting for a key frame %ld\n",
           seen / wall, written / wall, waited);
    printf("record: frames dropped %ld (%.2f %%); goal 0: %s\n", dropped, seen ? 100.0 * dropped / seen : 0.0,
           dropped <= 0 ? "met" : "not met");
    printf("record: audio blocks appended %ld, log blocks %ld\n", feeder.audioBlocks.load(), feeder.logBlocks.load());
    printf("record: the files in %s, removed after\n", folder);
    fflush(stdout);
    const std::string du = std::string("du -sh '") + folder + "'";
    if (system(du.c_str()) != 0)
        printf("record: du failed\n");
    const std::string remove = std::string("rm -rf '") + folder + "'";
    if (system(remove.c_str()) != 0)
        printf("record: %s was not removed\n", folder);
    channels.Close();
    return 0;
}
