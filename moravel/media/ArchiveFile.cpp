/*
 * Builds and reads a single-file archive of frame payloads, their index and a log. While writing,
 * payloads go straight into the archive behind a provisional header, while index entries and log
 * data collect in two temporary files beside it. Closing appends those two files, then the stream
 * keys and content words, and rewrites the header with the final offsets. A write that fails ends
 * the archive early, cut back to whole records that fit the room there was. For reading, the
 * header is checked and the video times are taken afresh from the index, after which searches,
 * frame reads and log reads work through bounded reads of the file.
 */
#include "framework/Framework.h"

#include "moravel/media/ArchiveFile.h"

#include <algorithm>
#include <cstring>

#include "moravel/media/ArchiveSearch.h"
#include "solvik/FrameBlock.h"

namespace {

constexpr DWORD kCopyChunk = 64 * 1024;
// Index entries taken per read when looking for the first or last shown picture; the batch lives
// on the stack.
constexpr int kScanBatch = 256;
// The search's probe cache: entries decoded once and kept while the file is
// open (the binary search's first dozen levels, the same in every search).
constexpr size_t kProbeCacheEntries = 4000;
// Entries read at once around an entry the search needs: the last levels of
// the binary search and the walk to the edge of a second fall inside it.
constexpr int64_t kSearchWindow = 512;
// Frame data read ahead by a reader going through the file in order: large
// enough that the file's reads cost little, small enough to stay in the
// processor's cache for the copy out.
constexpr uint32_t kReadAheadBytes = 512 * 1024;

// WriteFile takes a 32-bit length, so larger data goes out in pieces of at most 1 GiB: 2.5 GiB
// becomes 1, 1 and 0.5. A short write, as on a full disk, counts as a failure, and part of the
// data may then be in the file. With size 0 the data pointer is not touched, which lets
// AddVideoFrame pass a null payload.
bool WriteAll(HANDLE file, const void* data, uint64_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(size, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(file, p, chunk, &done, nullptr) || done != chunk)
            return false;
        p += chunk;
        size -= chunk;
    }
    return true;
}

// Resetting the handle makes a second call harmless; other methods also take INVALID_HANDLE_VALUE
// to mean that the file is not open.
void CloseIfOpen(HANDLE& h)
{
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
}

std::string FullPath(const std::string& path)
{
    char full[MAX_PATH * 2];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
    // A result of sizeof(full) or more is the length Windows would have needed, not a finished
    // path, so the path given is used as it stands.
    if (n == 0 || n >= sizeof(full))
        return path;
    return full;
}

// Creates "<name>-bf03_XXXXXXX" in the folder with a fresh name, the way
// _mktemp fills the X characters, but tested and created in one step so
// two writers never share a file. The process's current directory is left
// alone: the path is absolute.
HANDLE CreateTempBeside(const std::string& folder, const std::string& name, std::string& pathOut)
{
    static LONG s_counter = 0;
    const DWORD pid = GetCurrentProcessId();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const LONG n = InterlockedIncrement(&s_counter);
        char suffix[16];
        // One letter and six digits make the seven characters. With process id 1234, counter 1
        // gives "b001234" and counter 27 gives "b001235": the letter runs through 26 values before
        // the number moves on.
        snprintf(suffix, sizeof(suffix), "%c%06lu", 'a' + static_cast<int>(n % 26),
                 static_cast<unsigned long>((pid + static_cast<DWORD>(n / 26)) % 1000000));
        const std::string path = folder + "\\" + name + "-bf03_" + suffix;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            pathOut = path;
            return h;
        }
        // A taken name is worth another attempt; any other error, such as a refused folder, would
        // meet the next name as well, so it ends the loop at once.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

// Returns the new position from the start of the file, or -1 on failure. An offset of 0 from
// FILE_END therefore gives the file's size, which FinishLocked uses to learn where each section
// begins.
int64_t SeekFile64(HANDLE file, int64_t offset, DWORD origin)
{
    LARGE_INTEGER move, now;
    move.QuadPart = offset;
    if (!SetFilePointerEx(file, move, &now, origin))
        return -1;
    return now.QuadPart;
}

// Copies the whole source, wherever its file pointer stands, to the end of the destination. The
// source handle needs read access, which is why the temporary files are opened for reading as well
// as writing. After a failure the destination may hold part of the copy.
bool AppendFile(HANDLE destination, HANDLE source)
{
    if (SeekFile64(source, 0, FILE_BEGIN) < 0 || SeekFile64(destination, 0, FILE_END) < 0)
        return false;
    std::vector<uint8_t> buffer(kCopyChunk);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(source, buffer.data(), kCopyChunk, &got, nullptr))
            return false;
        if (got == 0)
            return true;
        if (!WriteAll(destination, buffer.data(), got))
            return false;
    }
}

CArchiveFile::CArchiveFile()
{
    m_streamKeys.reserve(10);
}

// An archive still being written is finished here, not discarded; a caller that wants it gone
// calls Abort first.
CArchiveFile::~CArchiveFile()
{
    Close();
}

// Mode 0 creates an archive, any other mode opens one for reading. A file still open in this
// object is closed first, which finishes it if it was being written. Returns 0 or an error code.
int CArchiveFile::Open(const char* folder, const char* name, int mode, int timeZoneIndex, int dstFlag)
{
    if (m_bOpen)
        Close();
    m_bWriteFailed = false;
    std::string dir = folder && *folder ? folder : "";
    if (dir.empty()) {
        char cwd[MAX_PATH];
        const DWORD n = GetCurrentDirectoryA(sizeof(cwd), cwd);
        dir = n > 0 && n < sizeof(cwd) ? cwd : ".";
    }
    while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/'))
        dir.pop_back();
    const std::string file = name ? name : "";
    if (mode != 0)
        return OpenForReading(dir + "\\" + file);
    // The absolute path matters for writing: the archive and its temporary files may be deleted by
    // name much later, when the current directory can be another one.
    return Create(FullPath(dir), file, timeZoneIndex, dstFlag);
}

// Replaces an existing file of the same name. Others may open the archive for reading while it
// grows, but not for writing.
int CArchiveFile::Create(const std::string& folder, const std::string& name, int timeZoneIndex, int dstFlag)
{
    m_path = folder + "\\" + name;
    m_hArchive = CreateFileA(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hArchive == INVALID_HANDLE_VALUE)
        return ARCHIVE_ERR_CREATE;
    m_hIndex = CreateTempBeside(folder, name, m_indexPath);
    m_hLog = m_hIndex == INVALID_HANDLE_VALUE ? INVALID_HANDLE_VALUE : CreateTempBeside(folder, name, m_logPath);
    // If either temporary file is missing, AbortLocked removes the new archive and whichever
    // temporary file was made. CreateTempBeside sets its path result on success, so a file that
    // was not made leaves no name to delete.
    if (m_hIndex == INVALID_HANDLE_VALUE || m_hLog == INVALID_HANDLE_VALUE) {
        AbortLocked();
        return ARCHIVE_ERR_CREATE;
    }

    m_header = {};
    m_header.magic = kArchiveMagic;
    m_header.version = kArchiveVersion;
    // 1 marks the index, stream keys and content words as big-endian. WriteEntryAndPayload and
    // ReadWrittenEntry use that order without asking this field, so the value cannot be changed
    // here alone.
    m_header.byteOrder = 1;
    m_header.timeZoneIndex = static_cast<uint16_t>(timeZoneIndex);
    m_header.dstFlag = static_cast<uint16_t>(dstFlag);
    m_header.dataOffset = kArchiveHeaderSize;
    m_header.totalSize = kArchiveHeaderSize;
    ArchivePasswordDigest(nullptr, m_header.passwordDigest);
    GUID guid;
    if (CoCreateGuid(&guid) == S_OK)
        std::memcpy(m_header.guid, &guid, sizeof(guid));
    // This first header holds the place, so that the first payload lands at kArchiveHeaderSize.
    // Its offsets and counts are provisional until FinishLocked writes it again.
    uint8_t bytes[kArchiveHeaderSize];
    EncodeArchiveHeader(m_header, bytes);
    if (!WriteAll(m_hArchive, bytes, sizeof(bytes))) {
        AbortLocked();
        return ARCHIVE_ERR_CREATE;
    }

    // The object can be used for one part after another, so what the last archive collected must
    // go. Clearing m_channelValues also makes RecordFrameRate log each channel's rate anew in the
    // new file.
    m_streamKeys.clear();
    m_streamSet.clear();
    m_channelValues.clear();
    m_contentWords.clear();
    m_nPayloadBytes = m_nIndexBytes = m_nLogBytes = 0;
    m_nLogRecords = 0;
    m_nMode = 0;
    m_bOpen = true;
    return 0;
}

int CArchiveFile::OpenForReading(const std::string& path)
{
    m_path = path;
    m_hArchive = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hArchive == INVALID_HANDLE_VALUE)
        return ARCHIVE_ERR_OPEN;
    // Set before the checks below, so that after a failed check a later Open or the destructor
    // still goes through Close and releases the handle. The mode has to be set by now too, since
    // ReadIndex refuses to work in mode 0.
    m_bOpen = true;
    m_nMode = 1;
    // Cached index entries and read-ahead data belong to the file read before; kept, they would
    // answer for this one.
    ResetSearchCache();
    m_nReadAheadStart = m_nLastFrameEnd = 0;
    m_nReadAheadSize = 0;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hArchive, &size))
        return ARCHIVE_ERR_OPEN;
    // ReadAt measures each request against this size, so it must be known before the header is
    // read.
    m_nFileSize = static_cast<uint64_t>(size.QuadPart);

    uint8_t bytes[kArchiveHeaderSize];
    if (!ReadAt(0, bytes, sizeof(bytes)) || !DecodeArchiveHeader(bytes, sizeof(bytes), m_header))
        return ARCHIVE_ERR_OPEN;
    const int valid = ValidateArchiveHeader(m_header, m_nFileSize);
    if (valid != 0)
        return valid;

    // The times in the header give way to those of the first and last pictures that are not
    // carried key frames. If there is no such picture, the header's own times stay.
    tagARCHIVEINDEX e;
    m_bShownVideo = FindFirstVideo(e);
    if (m_bShownVideo)
        m_header.firstVideoTime = e.seconds;
    if (FindLastVideo(e))
        m_header.lastVideoTime = e.seconds;
    if (!ReadStreamList())
        return ARCHIVE_ERR_OPEN;

    // Recorders pad their log blocks; empty slots at the very start of the
    // log area are not records.
    uint8_t slot[kLogRecordSize];
    while (m_header.logSize >= kLogRecordSize) {
        if (!ReadAt(m_header.logOffset, slot, sizeof(slot)))
            return ARCHIVE_ERR_OPEN;
        if (!IsEmptyLogSlot(slot, kLogRecordSize))
            break;
        m_header.logOffset += kLogRecordSize;
        m_header.logSize -= kLogRecordSize;
    }
    // Slot numbers count from the moved logOffset, so slot 0 is the first one that is not empty.
    // The division drops an incomplete slot at the end.
    m_nLogRecords = m_header.logSize / kLogRecordSize;
    return 0;
}

// Reads exactly size bytes or fails. The limit is tested by subtraction because offset + size
// could wrap around with a damaged offset: in a file of 1000 bytes, 20 bytes at 990 are refused,
// as 20 > 10.
bool CArchiveFile::ReadAt(uint64_t offset, void* buffer, uint32_t size)
{
    if (m_hArchive == INVALID_HANDLE_VALUE || offset > m_nFileSize || size > m_nFileSize - offset)
        return false;
    if (SeekFile64(m_hArchive, static_cast<int64_t>(offset), FILE_BEGIN) < 0)
        return false;
    DWORD got = 0;
    return ReadFile(m_hArchive, buffer, size, &got, nullptr) && got == size;
}

bool CArchiveFile::ReadStreamList()
{
    const bool bigEndian = m_header.byteOrder == 1;
    std::vector<uint8_t> bytes(size_t(m_header.streamKeyCount) * 2);
    if (!bytes.empty() && !ReadAt(m_header.streamKeyOffset, bytes.data(), static_cast<uint32_t>(bytes.size())))
        return false;
    if (!DecodeStreamKeys(bytes.data(), bytes.size(), m_header.streamKeyCount, bigEndian, m_streamKeys))
        return false;
    m_nVideoStreams = 0;
    for (uint16_t key : m_streamKeys) {
        if (StreamKeyKind(key) == KIND_VIDEO)
            ++m_nVideoStreams;
    }
    // A count above kMaxContentWords is cut to it, so the rest of a longer table is ignored and
    // the file still opens.
    const uint32_t words = std::min<uint32_t>(m_header.contentCount, kMaxContentWords);
    std::vector<uint8_t> content(size_t(words) * 4);
    if (words && !ReadAt(m_header.contentOffset, content.data(), words * 4))
        return false;
    return DecodeContentWords(content.data(), content.size(), words, bigEndian, m_contentWords);
}

// The set tells whether a key is new, while the vector keeps the order of first appearance, which
// is the order written to the file.
void CArchiveFile::RegisterStream(uint16_t key)
{
    if (m_streamSet.insert(key).second)
        m_streamKeys.push_back(key);
}

// The caller holds m_lock and has set entry.offset to the present m_nPayloadBytes. The counters
// move after both writes succeed, so on a failure they still describe the last whole record, and
// FinishWithin can cut away the torn remainder.
bool CArchiveFile::WriteEntryAndPayload(const tagARCHIVEINDEX& entry, const uint8_t* payload, bool carried)
{
    uint8_t bytes[kArchiveIndexSize];
    EncodeArchiveIndex(entry, true, bytes);
    if (!WriteAll(m_hIndex, bytes, sizeof(bytes)) || !WriteAll(m_hArchive, payload, entry.size))
        return false;
    RegisterStream(entry.streamKey);
    m_nIndexBytes += kArchiveIndexSize;
    m_nPayloadBytes += entry.size;
    ++m_header.indexCount;
    // A firstVideoTime of 0 means that none is set yet. A carried key frame comes from before this
    // part, so it must not set the first time, though it does set the last one until a later
    // picture replaces it.
    if (IsVideoKind(StreamKeyKind(entry.streamKey))) {
        m_header.lastVideoTime = entry.seconds;
        if (m_header.firstVideoTime == 0 && !carried)
            m_header.firstVideoTime = entry.seconds;
    }
    return true;
}

namespace {

// The index entry of a video record: the archive keeps the control byte's
// key-frame flag and GOP number; the header fields stand in for a payload
// too short to hold it.
template <class Frame>
tagARCHIVEINDEX VideoEntry(int kind, const Frame& f, const uint8_t* payload, uint32_t size, uint64_t offset,
                           bool& carried)
{
    tagARCHIVEINDEX e = {};
    e.streamKey = MakeStreamKey(kind, static_cast<int>(f.marker), f.channel);
    e.attrA = f.infoByte1;
    e.attrB = f.infoByte2;
    uint8_t control = 0;
    // The flag in the control byte means "not a key frame", so it is inverted for the index.
    // Either the control byte or the header's bit5 is enough to make the frame a carried one.
    if (GetVideoControlByte(payload, size, control)) {
        e.keyFrame = (control & kControlNotKey) ? 0 : 1;
        e.gop = control & kControlGopMask;
        carried = (control & kControlCarried) != 0 || f.bit5 != 0;
    } else {
        e.keyFrame = f.keyFrame ? 1 : 0;
        e.gop = f.picBits & kControlGopMask;
        carried = f.bit5 != 0;
    }
    e.seconds = f.seconds;
    // The index keeps microseconds: 250 milliseconds become 250000.
    e.micros = f.milliseconds * 1000;
    e.headerWord = f.gopNumber;
    e.size = size;
    // Counted from the start of the payload area, not of the file; readers add the header's
    // dataOffset.
    e.offset = offset;
    return e;
}

}  // namespace

// The kind also tells which struct the records are an array of: tagVIDEOFRAME for video kinds,
// tagETCFRAME for the rest. A mismatch would step through memory with the wrong size. Returns the
// bytes added, index entries included. A failed write returns 0 even if earlier records of the
// same call are in the file, and the archive has then been ended.
uint32_t CArchiveFile::AddFrames(int kind, const void* records, int count)
{
    if (!records || count <= 0)
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_bOpen || m_nMode != 0)
        return 0;
    const uint8_t* base = static_cast<const uint8_t*>(records);
    uint64_t written = 0;
    for (int i = 0; i < count; ++i) {
        if (IsVideoKind(kind)) {
            const tagVIDEOFRAME& f = reinterpret_cast<const tagVIDEOFRAME*>(base)[i];
            const uint32_t size = std::min<uint32_t>(f.length, kMaxVideoData);
            bool carried = false;
            const tagARCHIVEINDEX e = VideoEntry(kind, f, f.data, size, m_nPayloadBytes, carried);
            if (!WriteEntryAndPayload(e, f.data, carried)) {
                EndAfterWriteError();
                return 0;
            }
            written += size + kArchiveIndexSize;
        } else if (kind == KIND_LOG) {
            const tagETCFRAME& f = reinterpret_cast<const tagETCFRAME*>(base)[i];
            uint32_t size = std::min<uint32_t>(f.length, kMaxEtcData);
            // The filter works in place and the caller's records are const, so it gets a copy.
            std::vector<uint8_t> data(f.data, f.data + size);
            if (m_bLogFilter) {
                size = FilterLogRecords(data.data(), size);
                if (size == 0)
                    break;
            }
            if (!WriteLogLocked(data.data(), size)) {
                EndAfterWriteError();
                return 0;
            }
            written += size;
        } else {
            const tagETCFRAME& f = reinterpret_cast<const tagETCFRAME*>(base)[i];
            tagARCHIVEINDEX e = {};
            e.streamKey = MakeStreamKey(kind, static_cast<int>(f.marker), f.channel);
            e.attrA = f.infoByte1;
            e.seconds = f.seconds;
            e.micros = f.subSeconds;
            e.size = std::min<uint32_t>(f.length, kMaxEtcData);
            e.offset = m_nPayloadBytes;
            if (!WriteEntryAndPayload(e, f.data, false)) {
                EndAfterWriteError();
                return 0;
            }
            written += e.size + kArchiveIndexSize;
        }
    }
    m_header.totalSize += written;
    return static_cast<uint32_t>(written);
}

// Does what AddFrames does for one picture whose payload lies apart from its header. A null
// payload gives an index entry of size 0, with the key-frame flag and GOP number taken from the
// header.
int CArchiveFile::AddVideoFrame(const tagMPEG4FRAME& frame, const uint8_t* payload)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_bOpen || m_nMode != 0 || frame.kind != KIND_VIDEO)
        return 0;
    const uint32_t size = payload ? std::min<uint32_t>(frame.length, kMaxVideoData) : 0;
    bool carried = false;
    const tagARCHIVEINDEX e = VideoEntry(KIND_VIDEO, frame, payload, size, m_nPayloadBytes, carried);
    if (!WriteEntryAndPayload(e, payload, carried)) {
        EndAfterWriteError();
        return 0;
    }
    m_header.totalSize += size + kArchiveIndexSize;
    return static_cast<int>(size + kArchiveIndexSize);
}

// Filters the block in place and shortens its length to what remains; 0 means that nothing is left
// to write. It touches no file.
uint32_t CArchiveFile::FilterLogBlock(tagETCFRAME* block)
{
    if (!block)
        return 0;
    block->length = FilterLogRecords(block->data, std::min<uint32_t>(block->length, kMaxEtcData));
    return block->length;
}

// The caller holds m_lock and, on success, adds the size to totalSize. The log's stream key is
// registered with the first log data, so an archive without a log does not list one.
bool CArchiveFile::WriteLogLocked(const uint8_t* data, uint32_t size)
{
    if (m_header.logSize == 0 && m_nLogBytes == 0)
        RegisterStream(MakeStreamKey(KIND_LOG, 0, 0));
    if (!WriteAll(m_hLog, data, size))
        return false;
    m_nLogBytes += size;
    m_header.logSize += size;
    return true;
}

// Writes the data as given, without the log filter that AddFrames may apply. After a failed write
// the archive has been ended and takes nothing more.
bool CArchiveFile::AppendLogData(const uint8_t* data, uint32_t size)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_bOpen || m_nMode != 0)
        return false;
    if (!WriteLogLocked(data, size)) {
        EndAfterWriteError();
        return false;
    }
    m_header.totalSize += size;
    return true;
}

// Logs a rate when it differs from the last one noted for the channel in this archive: rates of
// 25, 25 and 30 give two records.
void CArchiveFile::RecordFrameRate(uint16_t channel, uint16_t rate, uint32_t seconds, uint16_t milliseconds)
{
    {
        // The inner scope must end before AppendFrameRateRecord, which takes the same lock: a
        // std::mutex locked twice by one thread would hang or worse.
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_channelValues.find(channel);
        if (found != m_channelValues.end() && found->second == rate)
            return;
        m_channelValues[channel] = rate;
    }
    AppendFrameRateRecord(channel, rate, seconds, milliseconds);
}

uint32_t CArchiveFile::AppendFrameRateRecord(uint16_t channel, uint16_t rate, uint32_t seconds,
                                             uint16_t milliseconds)
{
    tagLOGRECORD record = {};
    record.seconds = seconds;
    record.millis = milliseconds;
    record.category = kFrameRateCategory;
    record.channel = channel;
    // The rate sits above the low byte, which stays 0: a rate of 25 is stored as (25 +
    // kFrameRateCodeBase) * 256.
    record.eventCode = (static_cast<uint32_t>(rate) + kFrameRateCodeBase) << 8;
    uint8_t bytes[kLogRecordSize];
    EncodeLogRecord(record, bytes);
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_bOpen || m_nMode != 0)
        return 0;
    RegisterStream(MakeStreamKey(KIND_LOG, 0, 0));
    if (!WriteLogLocked(bytes, sizeof bytes)) {
        EndAfterWriteError();
        return 0;
    }
    m_header.totalSize += kLogRecordSize;
    return kLogRecordSize;
}

// The digest reaches the file with the final header. Call this after Open has created the archive,
// which resets the header, and before Close.
void CArchiveFile::SetPassword(const char* text)
{
    ArchivePasswordDigest(text, m_header.passwordDigest);
}

// Creating an archive empties this table, so it is set after Open. A negative count gives an empty
// table, and one above kMaxContentWords is cut.
void CArchiveFile::SetContentTable(const uint32_t* words, int count)
{
    m_contentWords.assign(words, words + std::max(0, std::min(count, kMaxContentWords)));
}

void CArchiveFile::SetNfsTime(uint32_t seconds)
{
    m_header.nfsTime = seconds;
}

// Returns 0 when all is in the file and -1 when data was lost for want of room.
int CArchiveFile::Close()
{
    // A write error has already ended the file and cleared m_bOpen; this is where the caller still
    // learns of it, until the next Open clears the flag.
    if (!m_bOpen) {
        CloseHandles();
        return m_bWriteFailed ? -1 : 0;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_bOpen = false;
    if (m_nMode != 0) {
        CloseHandles();
        return 0;
    }
    if (FinishLocked())
        return 0;
    // No room for the index and the log: the file is ended within the room
    // it had.
    m_bWriteFailed = true;
    // Measured after the failed finish, because how far that attempt got shows how much room the
    // file could have.
    const uint64_t reached = ArchiveBytes();
    if (!FinishWithin(reached))
        AbortLocked();
    return -1;
}

// Lays out payloads, index, log, stream keys and content words in that order, each starting where
// the file then ends, so the archive must end with its last whole payload on entry. The caller
// holds m_lock. On failure the handles and temporary files stay, since FinishWithin needs them to
// cut the archive shorter.
bool CArchiveFile::FinishLocked()
{
    bool ok = true;
    auto end = [this]() { return static_cast<uint64_t>(SeekFile64(m_hArchive, 0, FILE_END)); };
    m_header.indexOffset = end();
    ok = ok && AppendFile(m_hArchive, m_hIndex);
    m_header.logOffset = end();
    ok = ok && AppendFile(m_hArchive, m_hLog);
    m_header.streamKeyOffset = end();
    m_header.streamKeyCount = static_cast<uint32_t>(m_streamKeys.size());
    const bool bigEndian = m_header.byteOrder == 1;
    std::vector<uint8_t> tail;
    AppendStreamKeys(m_streamKeys, bigEndian, tail);
    // The tail holds just the stream keys at this point, two bytes each: with 3 keys the content
    // words begin 6 bytes after streamKeyOffset.
    m_header.contentOffset = m_header.streamKeyOffset + tail.size();
    m_header.contentCount = static_cast<uint32_t>(m_contentWords.size());
    AppendContentWords(m_contentWords, bigEndian, tail);
    ok = ok && WriteAll(m_hArchive, tail.data(), tail.size());
    m_header.totalSize = end();
    uint8_t bytes[kArchiveHeaderSize];
    EncodeArchiveHeader(m_header, bytes);
    // The header goes last, when the offsets are known, and overwrites the one Create wrote, so it
    // needs no further room.
    ok = ok && SeekFile64(m_hArchive, 0, FILE_BEGIN) == 0 && WriteAll(m_hArchive, bytes, sizeof(bytes));
    ok = ok && FlushFileBuffers(m_hArchive);
    if (!ok)
        return false;
    // The temporary files are deleted once the archive is flushed; until then they hold the sole
    // full copy of the index and log. They must be closed first, as they were opened without
    // delete sharing.
    CloseHandles();
    DeleteFileA(m_indexPath.c_str());
    DeleteFileA(m_logPath.c_str());
    m_indexPath.clear();
    m_logPath.clear();
    return true;
}

uint64_t CArchiveFile::ArchiveBytes()
{
    LARGE_INTEGER size = {};
    return m_hArchive != INVALID_HANDLE_VALUE && GetFileSizeEx(m_hArchive, &size) ? static_cast<uint64_t>(size.QuadPart)
                                                                                  : 0;
}

void CArchiveFile::EndAfterWriteError()
{
    // The disk is full (or the file refused to grow): what was written
    // whole is finished as an archive, in the room the file had, and the
    // object takes nothing more until it is opened again.
    m_bWriteFailed = true;
    m_bOpen = false;
    // A torn payload may have taken the file past the counted bytes, and that extra length is room
    // the index can use. The second value keeps the room from falling below the header and the
    // whole payloads if the size cannot be read.
    const uint64_t reached = std::max<uint64_t>(ArchiveBytes(), kArchiveHeaderSize + m_nPayloadBytes);
    if (!FinishWithin(reached))
        AbortLocked();
}

// Reads an entry back from the temporary index, which moves that file's pointer. Writing relies on
// the pointer standing at the end, so this is for use after the last entry was added.
bool CArchiveFile::ReadWrittenEntry(int64_t i, tagARCHIVEINDEX& entry)
{
    uint8_t bytes[kArchiveIndexSize];
    DWORD got = 0;
    return SeekFile64(m_hIndex, i * kArchiveIndexSize, FILE_BEGIN) == i * kArchiveIndexSize &&
           ReadFile(m_hIndex, bytes, sizeof(bytes), &got, nullptr) && got == sizeof(bytes) &&
           DecodeArchiveIndex(bytes, sizeof(bytes), true, entry);
}

// Keeps the first entries whose payloads fit into room bytes together with the header, their
// index, the log and the key tables. The three files are cut to that length and finished by
// FinishLocked. The caller holds m_lock and, on false, discards the archive.
bool CArchiveFile::FinishWithin(uint64_t room)
{
    if (m_hArchive == INVALID_HANDLE_VALUE || m_hIndex == INVALID_HANDLE_VALUE || m_hLog == INVALID_HANDLE_VALUE)
        return false;
    const int64_t written = m_header.indexCount;
    const uint64_t keys = 2ull * m_streamKeys.size() + 4ull * m_contentWords.size();
    uint64_t logBytes = m_header.logSize;
    // Where the payloads of the first k entries end.
    auto payloadEnd = [&](int64_t k, uint64_t& bytes) {
        // Payloads lie back to back, so entry k begins where the first k end: with sizes 100, 50
        // and 70, k = 2 gives the offset 150. For k = 3 there is no entry to ask, and the total of
        // 220 is used.
        if (k >= written) {
            bytes = m_nPayloadBytes;
            return true;
        }
        tagARCHIVEINDEX e;
        if (!ReadWrittenEntry(k, e))
            return false;
        bytes = e.offset;
        return true;
    };
    auto size = [&](int64_t k, uint64_t payload) {
        return kArchiveHeaderSize + payload + uint64_t(k) * kArchiveIndexSize + logBytes + keys;
    };
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The most whole entries whose file fits the room: the size grows
        // with the entries kept, so a binary search finds them.
        int64_t low = -1, high = written;
        uint64_t payload = 0;
        while (low < high) {
            // Rounding up keeps the loop moving when low and high are neighbours. With 3 entries
            // the first k is 1; if that fits, 2 is tried, and if that does not, the loop ends with
            // low = 1.
            const int64_t k = low + (high - low + 1) / 2;
            if (!payloadEnd(k, payload))
                return false;
            if (size(k, payload) <= room)
                low = k;
            else
                high = k - 1;
        }
        // Not even an archive without entries fits beside the log. The log is dropped whole; if it
        // was already empty, there is nothing left to give up.
        if (low < 0) {
            if (logBytes == 0)
                return false;
            logBytes = 0;  // the log gives way to the pictures
            continue;
        }
        const int64_t keep = low;
        // The search may have ended on a probe that did not fit, leaving that probe's payload
        // length behind, so the length is looked up again for the count kept.
        if (!payloadEnd(keep, payload))
            return false;
        // The newest video entry kept gives the last time.
        if (keep < written) {
            uint32_t last = 0;
            bool video = false;
            tagARCHIVEINDEX e;
            for (int64_t i = keep - 1; i >= 0 && !video; --i) {
                if (!ReadWrittenEntry(i, e))
                    return false;
                if (IsVideoKind(StreamKeyKind(e.streamKey))) {
                    video = true;
                    last = e.seconds;
                }
            }
            m_header.lastVideoTime = video ? last : 0;
            // The picture that set the first time may have been cut. If a carried key frame of
            // second 100 stays and the first shown picture of second 105 goes, the last time is
            // 100 and the first is brought down to 100. With no video left both are 0.
            if (!video || m_header.firstVideoTime > last)
                m_header.firstVideoTime = video ? last : 0;
        }
        m_header.indexCount = keep;
        m_header.logSize = logBytes;
        m_nPayloadBytes = payload;
        m_nIndexBytes = uint64_t(keep) * kArchiveIndexSize;
        m_nLogBytes = logBytes;
        // FinishLocked appends at the archive's end and copies the temporary files whole, so all
        // three must really end at the kept lengths.
        const bool cut = SeekFile64(m_hArchive, int64_t(kArchiveHeaderSize + payload), FILE_BEGIN) >= 0 &&
                         SetEndOfFile(m_hArchive) && SeekFile64(m_hIndex, int64_t(m_nIndexBytes), FILE_BEGIN) >= 0 &&
                         SetEndOfFile(m_hIndex) && SeekFile64(m_hLog, int64_t(logBytes), FILE_BEGIN) >= 0 &&
                         SetEndOfFile(m_hLog);
        if (!cut)
            return false;
        if (FinishLocked())
            return true;
        // Less room than the file had seemed to have: try again in what the
        // failed finish reached, and less.
        room = std::min(room - room / 16, std::max<uint64_t>(ArchiveBytes(), kArchiveHeaderSize));
    }
    return false;
}

// Discards an archive being written. One opened for reading is left alone, as AbortLocked would
// delete it.
int CArchiveFile::Abort()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_nMode == 0)
        AbortLocked();
    return 0;
}

void CArchiveFile::AbortLocked()
{
    m_bOpen = false;
    // Noted before the handles close, because an open handle tells an unfinished archive from one
    // already finished, whose m_path is still set and which must not be deleted.
    const bool created = m_hArchive != INVALID_HANDLE_VALUE;
    CloseHandles();
    if (created)
        DeleteFileA(m_path.c_str());
    if (!m_indexPath.empty())
        DeleteFileA(m_indexPath.c_str());
    if (!m_logPath.empty())
        DeleteFileA(m_logPath.c_str());
    m_indexPath.clear();
    m_logPath.clear();
}

void CArchiveFile::CloseHandles()
{
    CloseIfOpen(m_hArchive);
    CloseIfOpen(m_hIndex);
    CloseIfOpen(m_hLog);
}

// On return count is what was read, less than asked near the end: from entry 900 of 1000, a
// request for 256 gives 100. The array must have room for the count asked. Works on archives
// opened for reading.
bool CArchiveFile::ReadIndex(int64_t first, int64_t& count, tagARCHIVEINDEX* entries)
{
    if (!entries || first < 0 || first >= m_header.indexCount || count <= 0 || m_nMode == 0)
        return false;
    count = std::min<int64_t>(count, m_header.indexCount - first);
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * kArchiveIndexSize);
    ++m_readStats.indexReads;
    m_readStats.indexEntries += count;
    if (!ReadAt(m_header.indexOffset + uint64_t(first) * kArchiveIndexSize, bytes.data(),
                static_cast<uint32_t>(bytes.size())))
        return false;
    const bool bigEndian = m_header.byteOrder == 1;
    for (int64_t i = 0; i < count; ++i) {
        if (!DecodeArchiveIndex(&bytes[size_t(i) * kArchiveIndexSize], kArchiveIndexSize, bigEndian, entries[i]))
            return false;
    }
    return true;
}

bool CArchiveFile::HoldsFrameData(const tagARCHIVEINDEX& entry) const
{
    // The frame data area ends where the index begins, and within the file.
    const uint64_t areaEnd = std::min<uint64_t>(m_header.indexOffset, m_nFileSize);
    // With dataOffset 100 and the area ending at 1000, an entry at offset 850 starts at 950 and
    // has 50 bytes left, so a size of 60 is refused.
    const uint64_t start = m_header.dataOffset + entry.offset;
    return entry.offset <= areaEnd && start <= areaEnd && entry.size <= areaEnd - start;
}

// A frame larger than the buffer is refused, not cut. To read just its beginning, pass a copy of
// the entry with a smaller size, as IsCarriedKeyFrame does.
bool CArchiveFile::ReadFrameData(const tagARCHIVEINDEX& entry, uint8_t* buffer, uint32_t bufferSize)
{
    if (!buffer || entry.size > bufferSize || !HoldsFrameData(entry))
        return false;
    ++m_readStats.frameReads;
    return ReadFrameBytes(m_header.dataOffset + entry.offset, buffer, entry.size);
}

// Expects a range that HoldsFrameData accepted. A read starting where the last one ended counts as
// sequential and fills the read-ahead block; a jump elsewhere reads just its frame and leaves the
// block as it is. With frames of 100 KB, one read of 512 KB serves five of them, and the sixth,
// not wholly inside, starts a new block.
bool CArchiveFile::ReadFrameBytes(uint64_t offset, uint8_t* buffer, uint32_t size)
{
    const bool sequential = offset == m_nLastFrameEnd;
    m_nLastFrameEnd = offset + size;
    if (offset >= m_nReadAheadStart && offset - m_nReadAheadStart <= m_nReadAheadSize &&
        size <= m_nReadAheadSize - (offset - m_nReadAheadStart)) {
        std::memcpy(buffer, m_readAhead.data() + (offset - m_nReadAheadStart), size);
        return true;
    }
    if (!sequential || size >= kReadAheadBytes)
        return ReadAt(offset, buffer, size);
    // The block ends with the frame data area (the index follows it).
    const uint64_t areaEnd = std::min<uint64_t>(m_header.indexOffset, m_nFileSize);
    const uint32_t block = static_cast<uint32_t>(std::min<uint64_t>(kReadAheadBytes, areaEnd - offset));
    if (block < size)
        return ReadAt(offset, buffer, size);
    m_readAhead.resize(kReadAheadBytes);
    // Emptied before the read, so that a failure does not leave half-replaced bytes passing for
    // the old block.
    m_nReadAheadSize = 0;
    if (!ReadAt(offset, m_readAhead.data(), block))
        return false;
    m_nReadAheadStart = offset;
    m_nReadAheadSize = block;
    std::memcpy(buffer, m_readAhead.data(), size);
    return true;
}

// Reads at most the first 32 bytes, enough for the control byte without loading the picture. If
// the read fails or no control byte is found, the answer is false and the frame counts as a shown
// one.
bool CArchiveFile::IsCarriedKeyFrame(const tagARCHIVEINDEX& entry)
{
    if (!IsVideoKind(StreamKeyKind(entry.streamKey)))
        return false;
    uint8_t head[32];
    tagARCHIVEINDEX part = entry;
    part.size = std::min<uint32_t>(entry.size, sizeof(head));
    if (!ReadFrameData(part, head, sizeof(head)))
        return false;
    uint8_t control = 0;
    return GetVideoControlByte(head, part.size, control) && (control & kControlCarried) != 0;
}

// False means that no such picture exists or that the index could not be read; the result is then
// left unchanged.
bool CArchiveFile::FindFirstVideo(tagARCHIVEINDEX& out)
{
    tagARCHIVEINDEX batch[kScanBatch];
    for (int64_t first = 0; first < m_header.indexCount; first += kScanBatch) {
        int64_t n = kScanBatch;
        if (!ReadIndex(first, n, batch))
            return false;
        for (int64_t i = 0; i < n; ++i) {
            if (StreamKeyKind(batch[i].streamKey) == KIND_VIDEO && !IsCarriedKeyFrame(batch[i])) {
                out = batch[i];
                return true;
            }
        }
    }
    return false;
}

bool CArchiveFile::FindLastVideo(tagARCHIVEINDEX& out)
{
    tagARCHIVEINDEX batch[kScanBatch];
    // Batches run from the end backwards: 600 entries are read as 344 to 599, 88 to 343 and 0 to
    // 87, each searched from its last entry.
    for (int64_t end = m_header.indexCount; end > 0; end -= kScanBatch) {
        const int64_t first = std::max<int64_t>(0, end - kScanBatch);
        int64_t n = end - first;
        if (!ReadIndex(first, n, batch))
            return false;
        for (int64_t i = n - 1; i >= 0; --i) {
            if (StreamKeyKind(batch[i].streamKey) == KIND_VIDEO && !IsCarriedKeyFrame(batch[i])) {
                out = batch[i];
                return true;
            }
        }
    }
    return false;
}

// Gives the search functions their view of the index. The callbacks hold this object's address, so
// the result must not outlive it, and the times are copies from the moment of the call.
ArchiveIndexAccess CArchiveFile::IndexAccess()
{
    ArchiveIndexAccess a;
    a.count = m_header.indexCount;
    a.firstVideoTime = m_header.firstVideoTime;
    a.lastVideoTime = m_header.lastVideoTime;
    a.readEntry = [this](int64_t i, tagARCHIVEINDEX& e) { return ReadSearchEntry(i, e); };
    a.isCarried = [this](const tagARCHIVEINDEX& e) { return SearchIsCarried(e); };
    return a;
}

void CArchiveFile::ResetSearchCache()
{
    m_probeCache.clear();
    m_indexWindow.clear();
    m_nWindowFirst = m_nWindowCount = 0;
    m_nLastSearchEntry = 0;
    m_bShownVideo = false;
}

// Looks in the current window first, then in the probe cache, and reads a new window from the file
// if both miss. m_nLastSearchEntry follows hits as well, since the distance between successive
// probes decides what is cached.
bool CArchiveFile::ReadSearchEntry(int64_t i, tagARCHIVEINDEX& entry)
{
    if (i < 0 || i >= m_header.indexCount)
        return false;
    const bool bigEndian = m_header.byteOrder == 1;
    if (i >= m_nWindowFirst && i < m_nWindowFirst + m_nWindowCount) {
        m_nLastSearchEntry = i;
        return DecodeArchiveIndex(&m_indexWindow[size_t(i - m_nWindowFirst) * kArchiveIndexSize],
                                  kArchiveIndexSize, bigEndian, entry);
    }
    const auto cached = m_probeCache.find(i);
    if (cached != m_probeCache.end()) {
        entry = cached->second;
        m_nLastSearchEntry = i;
        return true;
    }
    // The window is aligned, so neighbouring searches share it.
    const int64_t first = i - i % kSearchWindow;
    const int64_t count = std::min<int64_t>(kSearchWindow, m_header.indexCount - first);
    m_indexWindow.resize(size_t(count) * kArchiveIndexSize);
    // The buffer is about to be overwritten; with a count of 0 a failed read leaves no entry that
    // seems to be held.
    m_nWindowCount = 0;
    ++m_readStats.indexReads;
    m_readStats.indexEntries += count;
    if (!ReadAt(m_header.indexOffset + uint64_t(first) * kArchiveIndexSize, m_indexWindow.data(),
                static_cast<uint32_t>(m_indexWindow.size())))
        return false;
    m_nWindowFirst = first;
    m_nWindowCount = count;
    if (!DecodeArchiveIndex(&m_indexWindow[size_t(i - first) * kArchiveIndexSize], kArchiveIndexSize, bigEndian,
                            entry))
        return false;
    // Kept: the entries of the search's first levels, far from the entry
    // before (a walk's steps, one apart, and the last levels stay out).
    const int64_t jump = i > m_nLastSearchEntry ? i - m_nLastSearchEntry : m_nLastSearchEntry - i;
    m_nLastSearchEntry = i;
    // With 1,000,000 entries the limit is 244, so a probe reached by a jump of 250,000 is kept and
    // one 200 away is not.
    if (m_probeCache.size() < kProbeCacheEntries && jump > m_header.indexCount / 4096)
        m_probeCache.emplace(i, entry);
    return true;
}

bool CArchiveFile::SearchIsCarried(const tagARCHIVEINDEX& entry)
{
    // A carried key frame repeats the last key frame from before this part
    // began, so it is never later than the part's first shown picture: a
    // video entry after that second needs no look at its frame data.
    if (m_bShownVideo && entry.seconds > m_header.firstVideoTime)
        return false;
    // Nor is a picture the index marks as predicted a repeated key frame.
    if (StreamKeyKind(entry.streamKey) == KIND_VIDEO && !entry.keyFrame)
        return false;
    // The costly case comes last: what the index could not settle needs a read of the frame's
    // first bytes.
    return IsCarriedKeyFrame(entry);
}

bool CArchiveFile::FindFrame(uint32_t time, int64_t& index, bool atOrAfter)
{
    if (!m_bOpen || m_nMode == 0)
        return false;
    return SearchFrameByTime(IndexAccess(), time, atOrAfter, index);
}

// An empty slot is answered with the nearest record before it, and index is moved to that record:
// if slots 7 and 6 are empty, asking for 7 gives 5. It fails when slot 0 is reached and is empty
// too.
bool CArchiveFile::ReadLogRecord(int64_t& index, tagLOGRECORD& record)
{
    if (index < 0 || index >= m_nLogRecords)
        return false;
    uint8_t slot[kLogRecordSize];
    for (;;) {
        if (!ReadAt(m_header.logOffset + uint64_t(index) * kLogRecordSize, slot, sizeof(slot)) ||
            !DecodeLogRecord(slot, sizeof(slot), record))
            return false;
        if (record.seconds != kEmptyLogSlot)
            return true;
        if (index == 0)
            return false;
        --index;
    }
}

// Hands out slots as stored, undecoded. The offset counts from the start of the log and must fall
// on a slot boundary. On entry count is the number wanted, on return the number delivered, which
// can be smaller or larger.
bool CArchiveFile::ReadLogRecords(uint64_t byteOffset, uint8_t* slots, int& count, int capacity)
{
    if (!slots || count <= 0 || capacity <= 0 || byteOffset >= m_header.logSize || byteOffset % kLogRecordSize)
        return false;
    const uint64_t available = (m_header.logSize - byteOffset) / kLogRecordSize;
    int n = static_cast<int>(std::min<uint64_t>({uint64_t(count), uint64_t(capacity), available}));
    if (!ReadAt(m_header.logOffset + byteOffset, slots, static_cast<uint32_t>(n) * kLogRecordSize))
        return false;
    // Empty slots right after the run go with it, as far as the buffer allows.
    while (n < capacity && uint64_t(n) < available) {
        // Each slot is read into place before it is judged. Asking for 10 with room for 16, where
        // slots 10 and 11 are empty and 12 is not, returns 12; slot 12 is in the buffer but not
        // counted.
        uint8_t* slot = slots + size_t(n) * kLogRecordSize;
        if (!ReadAt(m_header.logOffset + byteOffset + uint64_t(n) * kLogRecordSize, slot, kLogRecordSize))
            return false;
        if (!IsEmptyLogSlot(slot, kLogRecordSize))
            break;
        ++n;
    }
    count = n;
    return true;
}

// The two readers differ on empty slots: readRecord steps back to an earlier record and changes
// the index, while readSlot returns exactly the slot asked for, empty or not. Both hold this
// object's address, so the result must not outlive it.
ArchiveLogAccess CArchiveFile::LogAccess()
{
    ArchiveLogAccess a;
    a.slotCount = m_nLogRecords;
    a.logSize = m_header.logSize;
    a.firstVideoTime = m_header.firstVideoTime;
    a.lastVideoTime = m_header.lastVideoTime;
    a.readRecord = [this](int64_t& i, tagLOGRECORD& r) { return ReadLogRecord(i, r); };
    a.readSlot = [this](int64_t i, tagLOGRECORD& r) {
        uint8_t slot[kLogRecordSize];
        return i >= 0 && i < m_nLogRecords &&
               ReadAt(m_header.logOffset + uint64_t(i) * kLogRecordSize, slot, sizeof(slot)) &&
               DecodeLogRecord(slot, sizeof(slot), r);
    };
    return a;
}

bool CArchiveFile::FindLogOffset(uint32_t time, uint64_t& byteOffset, bool upper)
{
    if (!m_bOpen || m_nMode == 0)
        return false;
    return SearchLogOffset(LogAccess(), time, upper, byteOffset);
}
