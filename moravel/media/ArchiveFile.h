// One archive file (".dv4"), written from the recorder client's frame
// blocks or read by time. While a file is written, its index entries and
// log data collect in two temporary files in the archive's folder, which
// Close appends to the archive and deletes.
#pragma once

#include "framework/Framework.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "moravel/media/ArchiveFormat.h"
#include "moravel/media/ArchiveSearch.h"

struct tagVIDEOFRAME;
struct tagETCFRAME;
struct tagMPEG4FRAME;

// What a reader has read from the file so far: positioned reads of the
// index and the entries they held, and reads of frame data.
struct tagARCHIVEREADSTATS {
    int64_t indexReads;
    int64_t indexEntries;
    int64_t frameReads;
};

// The live program's frame-rate records in the log area: category 3 and
// event code (rate + 0x40) << 8, a code the log filter keeps out of the
// recorder's own blocks.
constexpr uint8_t kFrameRateCategory = 3;
constexpr uint32_t kFrameRateCodeBase = 0x40;

class CArchiveFile {
public:
    CArchiveFile();
    virtual ~CArchiveFile();

    // Mode nonzero opens folder\name for reading; 0 creates it. An empty or
    // null folder is the process's current directory. Returns 0 or
    // ARCHIVE_ERR_OPEN, ARCHIVE_ERR_CREATE, ARCHIVE_ERR_VERSION.
    int Open(const char* folder, const char* name, int mode, int timeZoneIndex, int dstFlag);

    // Writing. Each returns the bytes written, 0 when nothing could be. A
    // write that fails (a full disk) ends the file at its last whole record,
    // finished as Close finishes it (shorter still, when the index and log
    // need the room), so that what was recorded stays a valid archive;
    // later calls return 0 and HasFailed tells it.
    uint32_t AddFrames(int kind, const void* records, int count);
    int AddVideoFrame(const tagMPEG4FRAME& frame, const uint8_t* payload);
    uint32_t FilterLogBlock(tagETCFRAME* block);
    void SetPassword(const char* text);
    void SetContentTable(const uint32_t* words, int count);
    void SetNfsTime(uint32_t seconds);
    // The live program's frame-rate records: one in the log area whenever a
    // channel's rate differs from the last one written for it.
    void RecordFrameRate(uint16_t channel, uint16_t rate, uint32_t seconds, uint16_t milliseconds);
    // Appends one frame-rate record; 16, or 0 when the file is not being
    // written (or the write failed).
    uint32_t AppendFrameRateRecord(uint16_t channel, uint16_t rate, uint32_t seconds, uint16_t milliseconds);
    // Finishes a written file: 0 when it holds everything given since Open,
    // -1 when a write error ended it early (it holds what was written whole).
    int Close();
    // Gives the file being written up: the archive and its temporary files
    // are deleted.
    int Abort();
    // A write failed since the file was opened (see above).
    bool HasFailed() const { return m_bWriteFailed; }

    // Reading. Entries are 40-byte records in host order.
    bool ReadIndex(int64_t first, int64_t& count, tagARCHIVEINDEX* entries);
    // Reads the entry's payload; false when it does not fit bufferSize or
    // lies outside the frame data area.
    bool ReadFrameData(const tagARCHIVEINDEX& entry, uint8_t* buffer, uint32_t bufferSize);
    // Whether the entry's payload lies inside the frame data area.
    bool HoldsFrameData(const tagARCHIVEINDEX& entry) const;
    bool IsCarriedKeyFrame(const tagARCHIVEINDEX& entry);
    bool FindFirstVideo(tagARCHIVEINDEX& entry);
    bool FindLastVideo(tagARCHIVEINDEX& entry);
    bool FindFrame(uint32_t time, int64_t& index, bool atOrAfter);
    bool ReadLogRecord(int64_t& index, tagLOGRECORD& record);
    // Reads up to `count` raw slots at byteOffset and the empty slots that
    // follow them, never more than `capacity` slots in all.
    bool ReadLogRecords(uint64_t byteOffset, uint8_t* slots, int& count, int capacity);
    bool FindLogOffset(uint32_t time, uint64_t& byteOffset, bool upper);

    const tagARCHIVEREADSTATS& ReadStats() const { return m_readStats; }
    bool IsOpen() const { return m_bOpen; }
    const tagARCHIVEHEADER& Header() const { return m_header; }
    const std::vector<uint16_t>& StreamKeys() const { return m_streamKeys; }
    const std::vector<uint32_t>& ContentWords() const { return m_contentWords; }
    uint32_t VideoStreamCount() const { return m_nVideoStreams; }
    int64_t LogRecordCount() const { return m_nLogRecords; }
    uint64_t FileSize() const { return m_nFileSize; }
    const std::string& Path() const { return m_path; }
    const std::string& IndexTempPath() const { return m_indexPath; }
    const std::string& LogTempPath() const { return m_logPath; }

    bool m_bLogFilter = false;  // filter log blocks before writing them

protected:
    // Appends log data (records of the writer's own) to the log area.
    bool AppendLogData(const uint8_t* data, uint32_t size);
    std::unordered_map<uint16_t, uint16_t> m_channelValues;
    std::mutex m_lock;

private:
    int OpenForReading(const std::string& path);
    int Create(const std::string& folder, const std::string& name, int timeZoneIndex, int dstFlag);
    bool ReadStreamList();
    void RegisterStream(uint16_t key);
    bool WriteEntryAndPayload(const tagARCHIVEINDEX& entry, const uint8_t* payload, bool carried);
    bool WriteLogLocked(const uint8_t* data, uint32_t size);
    void AbortLocked();
    // Appends the index and the log to the archive and writes its header;
    // false when a write failed.
    bool FinishLocked();
    // After a write error: the file is cut back to whole records and
    // finished within `room` bytes, dropping the newest records (and at
    // last the log) as far as needed.
    void EndAfterWriteError();
    bool FinishWithin(uint64_t room);
    bool ReadWrittenEntry(int64_t i, tagARCHIVEINDEX& entry);
    uint64_t ArchiveBytes();
    void CloseHandles();
    bool ReadAt(uint64_t offset, void* buffer, uint32_t size);
    // Frame data: a read that goes on where the last one ended is served
    // from a block read ahead (playing or exporting reads the data area in
    // order); any other read goes to the file as asked.
    bool ReadFrameBytes(uint64_t offset, uint8_t* buffer, uint32_t size);
    ArchiveIndexAccess IndexAccess();
    // One entry for the search by time: from the probe cache (the entries the
    // binary search visits first, the same in every search), else from the
    // window of neighbouring entries, read whole when the entry lies outside.
    bool ReadSearchEntry(int64_t i, tagARCHIVEINDEX& entry);
    bool SearchIsCarried(const tagARCHIVEINDEX& entry);
    void ResetSearchCache();
    ArchiveLogAccess LogAccess();

    bool m_bOpen = false;
    bool m_bWriteFailed = false;
    int m_nMode = 0;
    tagARCHIVEHEADER m_header = {};
    HANDLE m_hArchive = INVALID_HANDLE_VALUE;
    HANDLE m_hIndex = INVALID_HANDLE_VALUE;
    HANDLE m_hLog = INVALID_HANDLE_VALUE;
    std::string m_path, m_indexPath, m_logPath;
    uint64_t m_nFileSize = 0;
    uint32_t m_nVideoStreams = 0;
    std::vector<uint16_t> m_streamKeys;
    std::unordered_set<uint16_t> m_streamSet;
    std::vector<uint32_t> m_contentWords;
    uint64_t m_nPayloadBytes = 0;
    uint64_t m_nIndexBytes = 0;
    uint64_t m_nLogBytes = 0;
    int64_t m_nLogRecords = 0;
    tagARCHIVEREADSTATS m_readStats = {};
    bool m_bShownVideo = false;  // a shown (not carried) video entry exists
    std::unordered_map<int64_t, tagARCHIVEINDEX> m_probeCache;
    std::vector<uint8_t> m_indexWindow;  // raw entries from m_nWindowFirst
    int64_t m_nWindowFirst = 0;
    int64_t m_nWindowCount = 0;
    int64_t m_nLastSearchEntry = 0;
    std::vector<uint8_t> m_readAhead;
    uint64_t m_nReadAheadStart = 0;
    uint32_t m_nReadAheadSize = 0;
    uint64_t m_nLastFrameEnd = 0;
};

// Moves a file position by a 64-bit offset; -1 on failure.
int64_t SeekFile64(HANDLE file, int64_t offset, DWORD origin);
// Appends the whole of source to the end of destination, 64 KB at a time.
bool AppendFile(HANDLE destination, HANDLE source);
