/*
 * Records a live channel to a file, either as an archive through m_archive or as an AVI through
 * m_pAvi; while recording, a non-null m_pAvi is what selects the AVI path. Start makes the
 * folders, opens the file and sets m_bRecording only once that has worked. WriteVideo, AddFrames
 * and RecordFrameRate then feed the writer and check it for failure after writing. Stop, the time
 * limit and a failed writer all end the recording through StopLocked. m_lock guards the state, and
 * the methods ending in Locked expect the caller to hold it.
 */
#include "framework/Framework.h"

#include "quillon/InstantRecording.h"

#include "moravel/windows/LocalTime.h"
#include "quillon/LiveSettings.h"
#include "quillon/RecordDrives.h"
#include "quillon/RecordName.h"

#include <cstring>

namespace {

constexpr int kAviWidth = 352;
constexpr double kAviFramesPerSecond = 30;

// True for a folder of that name as well as a file.
bool Exists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the folder and those above it that are missing.
bool MakeFolder(const std::string& path)
{
    if (IsFolder(path))
        return true;
    const size_t slash = path.find_last_of('\\');
    // A backslash at index 2 is the drive root, which needs no creating. "D:\rec\cam" recurses to
    // "D:\rec" and stops there.
    if (slash != std::string::npos && slash > 2)
        MakeFolder(path.substr(0, slash));
    ::CreateDirectoryA(path.c_str(), nullptr);
    // Judged by whether the folder is there, not by the create call, so one made by another thread
    // meanwhile counts as success.
    return IsFolder(path);
}

// Ties the critical section to a scope, so every early return releases it.
class CLockHold {
public:
    explicit CLockHold(CRITICAL_SECTION& lock) : m_lock(lock) { EnterCriticalSection(&m_lock); }
    ~CLockHold() { LeaveCriticalSection(&m_lock); }

private:
    CRITICAL_SECTION& m_lock;
};

}  // namespace

// Returns an empty string when the setting names no usable drive; Start answers an empty folder
// with kFolderFailed.
std::string RecordBaseFolder()
{
    const int index = g_LiveSettings.recordDriver;
    if (index < 0 || index >= 26)
        return std::string();
    // An empty slot may only mean that the drives have not been listed yet, so they are listed
    // once before giving up.
    if (!g_RecordDriveLetters[index])
        EnumerateRecordDrives(nullptr);
    const char letter = g_RecordDriveLetters[index];
    if (!letter)
        return std::string();
    std::string folder(1, letter);
    folder += ":";
    folder += g_LiveSettings.recordFolder;
    // Trailing backslashes go, but three characters are kept: "D:\rec\" becomes "D:\rec", while
    // "D:\" stays a root.
    while (folder.size() > 3 && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

CInstantRecording::CInstantRecording()
{
    InitializeCriticalSection(&m_lock);
}

CInstantRecording::~CInstantRecording()
{
    // An open file has to be closed while the lock still exists.
    Stop();
    DeleteCriticalSection(&m_lock);
}

int CInstantRecording::Start(const tagDVrInfo* record, int channel, int frameRate, uint32_t lastSeconds,
                             uint16_t lastMilliseconds, bool ntsc, const tagRecordPlace& place, time_t now)
{
    if (!record)
        return kNoRecorder;
    if (place.folder.empty())
        return kFolderFailed;
    CLockHold hold(m_lock);
    // A second start leaves the running file as it is and reports success.
    if (m_bRecording)
        return kStarted;
    // One byte longer than the field and zeroed, so a name without a terminator still ends.
    char name[sizeof record->name + 1] = {};
    std::memcpy(name, record->name, sizeof record->name);
    const std::string folder = place.folder + "\\" + RecordSubfolder(name, channel);
    if (!MakeFolder(place.folder) || !MakeFolder(folder))
        return kFolderFailed;
    const tagLocalFields local = LocalFieldsOf(now);
    std::tm when = {};
    // std::tm counts years from 1900 and months from 0: March 2024 is 124 and 2.
    when.tm_year = local.year - 1900;
    when.tm_mon = local.month - 1;
    when.tm_mday = local.day;
    when.tm_hour = local.hour;
    when.tm_min = local.minute;
    when.tm_sec = local.second;
    const std::string path = RecordFilePath(folder, when, place.type ? "avi" : "dv4", Exists);

    if (place.type == 0) {
        // The archive takes folder and file name separately, so the path is split at its last
        // backslash.
        const size_t slash = path.find_last_of('\\');
        if (m_archive.Open(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str(), 0, record->timeZone,
                           record->dstFlag) != 0)
            return kFileFailed;
        m_archive.m_bLogFilter = true;
        m_archive.SetContentTable(record->contentTable, kEventCodeCount);
        m_archive.RecordFrameRate(static_cast<uint16_t>(channel), static_cast<uint16_t>(frameRate), lastSeconds,
                                  lastMilliseconds);
        // RecordFrameRate's outcome is not looked at above, so the writer is asked here before the
        // recording counts as started.
        if (m_archive.HasFailed()) {
            m_archive.Close();
            return kFileFailed;
        }
    } else {
        const std::string caption = CaptionPathOf(path);
        ::DeleteFileA(caption.c_str());
        // Held locally until Open succeeds; if it fails, m_pAvi stays empty and a later archive
        // recording is not mistaken for an AVI.
        std::unique_ptr<CAviWriter> writer(new CAviWriter);
        // Without a sound stream: the live sound goes only into archive
        // recordings, and an AVI that declared sound would hold none.
        if (!writer->Open(path.c_str(), caption.c_str(), kAviWidth, ntsc ? 240 : 288, kAviFramesPerSecond, "XVID",
                          true, true, false, true, false))
            return kFileFailed;
        m_pAvi = std::move(writer);
    }
    // Reached only with an open file, so a failed start leaves the earlier path and flags
    // unchanged.
    m_path = path;
    m_bKeyFrameSeen = false;
    m_bWriteFailed = false;
    m_bEndToShow = false;
    m_bRecording = true;
    m_start = now;
    return kStarted;
}

void CInstantRecording::Stop()
{
    CLockHold hold(m_lock);
    StopLocked();
    // A recording stopped by hand does not show "REC END"; that is for the time limit.
    m_bEndToShow = false;
}

// Does nothing when not recording, so it may be called twice. m_path is kept, and Path still names
// the last file afterwards.
void CInstantRecording::StopLocked()
{
    if (!m_bRecording)
        return;
    m_start = 0;
    m_bRecording = false;
    if (m_pAvi) {
        m_pAvi->Close();
        m_pAvi.reset();
    } else {
        m_archive.Close();
    }
    m_bKeyFrameSeen = false;
}

bool CInstantRecording::IsRecording()
{
    CLockHold hold(m_lock);
    return m_bRecording;
}

bool CInstantRecording::IsArchive()
{
    CLockHold hold(m_lock);
    return m_bRecording && !m_pAvi;
}

time_t CInstantRecording::StartTime()
{
    CLockHold hold(m_lock);
    return m_start;
}

std::string CInstantRecording::Path()
{
    CLockHold hold(m_lock);
    return m_path;
}

void CInstantRecording::WriteVideo(const tagVIDEOFRAME& frame)
{
    CLockHold hold(m_lock);
    if (!m_bRecording)
        return;
    // Frames before the first key frame cannot be decoded without it, so they are counted as
    // skipped and not written.
    if (!m_bKeyFrameSeen && !frame.keyFrame) {
        ++m_nVideoSkipped;
        return;
    }
    m_bKeyFrameSeen = true;
    if (m_pAvi) {
        // The AVI holds the recorder's data without its integrity tag.
        const uint32_t tag = frame.tagged ? 8 : 0;
        // With the tag only the bytes after the first 8 are kept: a length of 1008 writes 1000
        // bytes, and a length of 8 writes nothing.
        if (frame.length <= tag)
            return;
        tagAVIFRAME f = {};
        f.size = frame.length - tag;
        f.payload = frame.data + tag;
        f.keyFrame = frame.keyFrame ? 1 : 0;
        // Widened before multiplying, as 32 bits would overflow above 4,294,967 seconds.
        f.timeMs = uint64_t(frame.seconds) * 1000 + frame.milliseconds;
        // Read as signed, so 0xFFC4 is a bias of -60 minutes.
        f.biasMinutes = static_cast<int16_t>(frame.picHigh16);
        f.dst = frame.picByte1 ? 1 : 0;
        m_pAvi->WriteVideo(f);
    } else {
        // The archive receives the frame whole, including its tag.
        m_archive.AddFrames(static_cast<int>(frame.kind), &frame, 1);
    }
    ++m_nVideoWritten;
    CheckWriterLocked();
}

// Goes to archives only: returns 0 when nothing is recorded or an AVI is. Unlike WriteVideo it
// does not wait for a key frame.
uint32_t CInstantRecording::AddFrames(int kind, const void* records, int count)
{
    CLockHold hold(m_lock);
    if (!m_bRecording || m_pAvi)
        return 0;
    const uint32_t written = m_archive.AddFrames(kind, records, count);
    CheckWriterLocked();
    return written;
}

void CInstantRecording::RecordFrameRate(int channel, int rate, uint32_t seconds, uint16_t milliseconds)
{
    CLockHold hold(m_lock);
    if (!m_bRecording || m_pAvi)
        return;
    m_archive.RecordFrameRate(static_cast<uint16_t>(channel), static_cast<uint16_t>(rate), seconds, milliseconds);
    CheckWriterLocked();
}

void CInstantRecording::CheckWriterLocked()
{
    // Asks whichever writer is in use; this must come before StopLocked, which releases the AVI
    // writer.
    if (!m_bRecording || !(m_pAvi ? m_pAvi->HasFailed() : m_archive.HasFailed()))
        return;
    // The writer has ended its file at its last whole record; closing it
    // releases it. The recording stops here and the window says so.
    StopLocked();
    m_bWriteFailed = true;
    // Runs with m_lock held, on the thread that wrote. The handler may call back into this object,
    // since a critical section can be entered again by its owner, but it must not wait for another
    // thread that needs the lock.
    if (m_onWriteFailed)
        m_onWriteFailed();
}

void CInstantRecording::SetWriteFailedHandler(std::function<void()> handler)
{
    CLockHold hold(m_lock);
    m_onWriteFailed = std::move(handler);
}

bool CInstantRecording::WriteFailed()
{
    CLockHold hold(m_lock);
    return m_bWriteFailed;
}

// Until this or the next successful Start, Caption keeps returning "REC FAIL".
void CInstantRecording::AcknowledgeWriteFailure()
{
    CLockHold hold(m_lock);
    m_bWriteFailed = false;
}

bool CInstantRecording::StopAtLimitLocked(time_t now)
{
    // The difference is signed, so a clock set back before the start gives a negative value and
    // the recording goes on.
    if (!m_bRecording || static_cast<long long>(now) - static_cast<long long>(m_start) < kRecordSeconds)
        return false;
    StopLocked();
    // Leaves a note for Caption, which shows the end once.
    m_bEndToShow = true;
    return true;
}

bool CInstantRecording::StopAtLimit(time_t now)
{
    CLockHold hold(m_lock);
    return StopAtLimitLocked(now);
}

std::string CInstantRecording::Caption(time_t now)
{
    CLockHold hold(m_lock);
    // Asking for the caption also enforces the time limit, so a window that polls it ends the
    // recording on time.
    StopAtLimitLocked(now);
    if (m_bEndToShow) {
        // Cleared on reading, so "REC END" is returned for one call only.
        m_bEndToShow = false;
        return "REC END";
    }
    if (!m_bRecording)
        return m_bWriteFailed ? "REC FAIL" : std::string();
    const long long elapsed = static_cast<long long>(now) - static_cast<long long>(m_start);
    // Nothing is shown in the first second, or while the clock is behind the start.
    if (elapsed <= 0)
        return std::string();
    char text[32];
    // 125 seconds give "REC 02:05"; minutes run on past 59, as there is no hour field.
    std::snprintf(text, sizeof text, "REC %02lld:%02lld", elapsed / 60, elapsed % 60);
    return text;
}
