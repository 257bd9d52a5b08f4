// A channel window's instant recording: its live stream into an archive
// file (".dv4") or an AVI file with a caption file, in a subfolder of the
// recording folder named after the recorder and channel, for at most ten
// minutes. Start, stop and every write (video from the window's stream,
// audio and log blocks from the recorder's other streams) take one lock,
// so a writer is never closed while a block is written to it. A write that
// fails (a full disk) stops the recording: the writer has ended its file at
// its last whole record, so what was recorded stays a valid file, and the
// window is told.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/ArchiveFile.h"
#include "moravel/media/AviWriter.h"
#include "solvik/DVrInfo.h"
#include "solvik/FrameBlock.h"

#include <ctime>
#include <functional>
#include <memory>
#include <string>

constexpr UINT IDS_RECORD_FOLDER_FAILED = 61121;  // "Failed to create instant recording folder."
constexpr UINT IDS_RECORD_FILE_FAILED = 61122;    // "Failed to create instant recording file."
constexpr UINT IDS_RECORD_WRITE_FAILED = 61900;   // the recording stopped on a write error
constexpr int kRecordSeconds = 600;

// Where and how a recording is written.
struct tagRecordPlace {
    std::string folder;  // drive and folder, e.g. "D:\video"
    int type = 0;        // 0 archive file, 1 AVI
};

class CInstantRecording {
public:
    enum Result { kStarted = 0, kNoRecorder = 1, kFolderFailed = 2, kFileFailed = 3 };

    CInstantRecording();
    ~CInstantRecording();
    CInstantRecording(const CInstantRecording&) = delete;
    CInstantRecording& operator=(const CInstantRecording&) = delete;

    // Starts a recording of the record's channel at `now`; the window's
    // frame rate and last delivery time give the first frame-rate record
    // of an archive, its last picture size the AVI's.
    int Start(const tagDVrInfo* record, int channel, int frameRate, uint32_t lastSeconds, uint16_t lastMilliseconds,
              bool ntsc, const tagRecordPlace& place, time_t now);
    void Stop();
    bool IsRecording();
    bool IsArchive();
    time_t StartTime();
    std::string Path();

    // A frame of the window's own stream (the recorder client's thread):
    // the recording starts at a key frame.
    void WriteVideo(const tagVIDEOFRAME& frame);
    // Blocks of the recorder's other streams (audio, log): written into an
    // archive recording; an AVI recording takes none. Bytes written.
    uint32_t AddFrames(int kind, const void* records, int count);
    // The window's frame rate changed (archive recordings only).
    void RecordFrameRate(int channel, int rate, uint32_t seconds, uint16_t milliseconds);

    // The caption drawn over the picture while recording: "REC mm:ss", or
    // "REC END" when ten minutes have passed, which stops the recording
    // (also on the first picture after the clock stopped it); "REC FAIL"
    // after a recording stopped on a write error, until the failure is
    // acknowledged or a new recording starts. Empty when nothing is shown.
    std::string Caption(time_t now);
    // Stops a recording that has run ten minutes; true when it did. The
    // window calls it by the clock, whether or not its pictures are drawn.
    bool StopAtLimit(time_t now);

    // Called on the writing thread, under the recording's lock, when a
    // write error stopped the recording (the window posts itself a notice).
    void SetWriteFailedHandler(std::function<void()> handler);
    // The last recording stopped on a write error, not yet acknowledged.
    bool WriteFailed();
    void AcknowledgeWriteFailure();

    // Counts for tests and the benchmark.
    long m_nVideoWritten = 0;
    long m_nVideoSkipped = 0;

private:
    void StopLocked();
    // After a write: when the writer failed, the recording stops.
    void CheckWriterLocked();
    bool StopAtLimitLocked(time_t now);

    CRITICAL_SECTION m_lock;
    bool m_bRecording = false;
    bool m_bKeyFrameSeen = false;
    bool m_bWriteFailed = false;
    std::function<void()> m_onWriteFailed;
    time_t m_start = 0;
    bool m_bEndToShow = false;  // stopped at the limit, "REC END" not drawn yet
    CArchiveFile m_archive;
    std::unique_ptr<CAviWriter> m_pAvi;
    std::string m_path;
};

// "C:\folder" from the drive chosen by "RecordDriver" and "RecordFolder";
// empty when that drive is not in the list.
std::string RecordBaseFolder();
