// An archive file (".dv4") as the players open and search it, read from
// memory the way the archive file class reads from disk: the header and its
// check, the index entries with their payloads (control byte, integrity
// tag), the first and last video frame, the time searches of the index and
// of the log area, and the log filter. A search result lies in the index or
// just outside it, a log offset in the log area; what an encoder writes,
// its decoder reads back the same.
//
// Input: the file.
#include "FuzzSupport.h"

#include "moravel/media/ArchiveFormat.h"
#include "moravel/media/ArchiveSearch.h"
#include "moravel/media/FrameTag.h"

#include <algorithm>

namespace {

// Entries looked at one by one; a longer index is searched, not walked.
constexpr int64_t kWalkedEntries = 512;

// Borrows the file bytes and keeps its own copy of the header, so the caller's header stays as
// decoded while the log fields here are trimmed. The bytes must outlive the object. Record reads
// fail until TrimLog has run, because the record count starts at zero.
class CMemoryArchive {
public:
    CMemoryArchive(const uint8_t* bytes, uint64_t size, const tagARCHIVEHEADER& header)
        : m_pBytes(bytes), m_nSize(size), m_header(header)
    {
    }

    // All or nothing: a range that runs past the end copies no bytes and leaves the buffer as it
    // was.
    bool ReadAt(uint64_t offset, void* buffer, uint64_t n) const
    {
        // Subtracting instead of adding keeps a huge offset or length from wrapping. With a size
        // of 100, offset 90 and n 20, 20 is more than the 10 left and the read fails.
        if (offset > m_nSize || n > m_nSize - offset)
            return false;
        // An empty vector may pass a null buffer, which memcpy must not get even for zero bytes.
        if (n)
            std::memcpy(buffer, m_pBytes + offset, size_t(n));
        return true;
    }
    bool ReadEntry(int64_t i, tagARCHIVEINDEX& e) const
    {
        // The sign is tested before the index is turned into an unsigned offset below.
        if (i < 0 || i >= int64_t(m_header.indexCount))
            return false;
        uint8_t bytes[kArchiveIndexSize];
        if (!ReadAt(m_header.indexOffset + uint64_t(i) * kArchiveIndexSize, bytes, sizeof bytes))
            return false;
        return DecodeArchiveIndex(bytes, sizeof bytes, m_header.byteOrder == 1, e);
    }
    // The payload, when it lies in the frame data area (which ends where the
    // index begins), as a block of its exact size.
    std::unique_ptr<CExactCopy> Payload(const tagARCHIVEINDEX& e, uint32_t limit) const
    {
        // With dataOffset 1000, indexOffset 5000 and an entry at offset 3990, the payload starts
        // at 4990. Ten bytes are left, so a size of 20 gives null and a size of 10 is accepted.
        const uint64_t areaEnd = m_header.indexOffset;
        const uint64_t start = m_header.dataOffset + e.offset;
        // The limit applies before the range test, so an entry whose full size overruns the area
        // can still give its first bytes.
        const uint32_t size = std::min(e.size, limit);
        // The order matters: start must be known not to pass areaEnd before the subtraction, or
        // the unsigned difference would wrap.
        if (e.offset > areaEnd || start > areaEnd || size > areaEnd - start || start + size > m_nSize)
            return nullptr;
        return std::make_unique<CExactCopy>(m_pBytes + start, size);
    }
    // A frame whose head can't be read counts as not carried, so it still takes part in the time
    // range. The first 32 payload bytes are enough to look for the control byte.
    bool IsCarried(const tagARCHIVEINDEX& e) const
    {
        if (!IsVideoKind(StreamKeyKind(e.streamKey)))
            return false;
        std::unique_ptr<CExactCopy> head = Payload(e, 32);
        uint8_t control = 0;
        return head && GetVideoControlByte(head->data(), head->size(), control) && (control & kControlCarried);
    }
    // Gives the slot exactly as stored, empty ones included; ReadRecord is the one that passes
    // over them.
    bool ReadSlot(int64_t i, tagLOGRECORD& r) const
    {
        uint8_t slot[kLogRecordSize];
        return i >= 0 && i < m_nLogRecords && ReadAt(m_header.logOffset + uint64_t(i) * kLogRecordSize, slot, sizeof slot) &&
               DecodeLogRecord(slot, sizeof slot, r);
    }
    // Walks back from slot i to the nearest one in use and leaves its number in i. If slots 5 and
    // 4 are empty and 3 is not, a call with 5 returns true with i at 3. When the walk reaches slot
    // 0 and finds it empty too, the result is false.
    bool ReadRecord(int64_t& i, tagLOGRECORD& r) const
    {
        if (i < 0 || i >= m_nLogRecords)
            return false;
        for (;;) {
            if (!ReadSlot(i, r))
                return false;
            if (r.seconds != kEmptyLogSlot)
                return true;
            if (i == 0)
                return false;
            --i;
        }
    }
    // Leading empty slots of the log area are padding, not records.
    void TrimLog()
    {
        // Each empty slot moves the start forward and shrinks the size by the same amount, so the
        // end of the area stays put. Four slots with two empty ones in front become two, and slot
        // 0 then means the former slot 2. The loop stops at the first used slot, or when less than
        // a slot is left.
        uint8_t slot[kLogRecordSize];
        while (m_header.logSize >= kLogRecordSize && ReadAt(m_header.logOffset, slot, sizeof slot) &&
               IsEmptyLogSlot(slot, sizeof slot)) {
            m_header.logOffset += kLogRecordSize;
            m_header.logSize -= kLogRecordSize;
        }
        // The division leaves out a partial slot at the end.
        m_nLogRecords = m_header.logSize / kLogRecordSize;
    }

    tagARCHIVEHEADER& header() { return m_header; }
    int64_t logRecords() const { return m_nLogRecords; }

private:
    const uint8_t* m_pBytes;
    uint64_t m_nSize;
    tagARCHIVEHEADER m_header;
    int64_t m_nLogRecords = 0;
};

// Needs at least kArchiveHeaderSize bytes; the caller gets here only after the decoder has
// accepted that length.
void CheckHeaderRoundTrip(const uint8_t* bytes, const tagARCHIVEHEADER& header)
{
    uint8_t out[kArchiveHeaderSize];
    EncodeArchiveHeader(header, out);
    uint8_t expected[kArchiveHeaderSize];
    std::memcpy(expected, bytes, sizeof expected);
    // Bytes the decoder passes over are written as zero.
    std::memset(expected + 28, 0, 4);
    std::memset(expected + 44, 0, 4);
    std::memset(expected + 132, 0, kArchiveHeaderSize - 132);
    FUZZ_CHECK(std::memcmp(out, expected, sizeof out) == 0);
}

// The entry must survive encoding and decoding in the file's own byte order. After that, only
// video payloads that lie inside the data area are looked at.
void CheckEntry(const CMemoryArchive& archive, const tagARCHIVEINDEX& e, bool bigEndian)
{
    uint8_t bytes[kArchiveIndexSize];
    EncodeArchiveIndex(e, bigEndian, bytes);
    tagARCHIVEINDEX back;
    FUZZ_CHECK(DecodeArchiveIndex(bytes, sizeof bytes, bigEndian, back));
    FUZZ_CHECK(std::memcmp(&back, &e, sizeof e) == 0);

    std::unique_ptr<CExactCopy> payload = archive.Payload(e, e.size);
    if (!payload || !IsVideoKind(StreamKeyKind(e.streamKey)))
        return;
    uint8_t control = 0;
    if (GetVideoControlByte(payload->data(), payload->size(), control))
        FUZZ_CHECK(payload->size() > 16);
    // The size test keeps the length below from going negative: the tag stands at the front of the
    // payload and isn't counted in it.
    if (HasFrameTag(payload->data(), payload->size()) && payload->size() >= kFrameTagSize) {
        const int length = static_cast<int>(payload->size() - kFrameTagSize);
        // Stream keys number channels one higher than the tag functions do, so channel 1 in the
        // key is passed as 0.
        const int channel = StreamKeyChannel(e.streamKey) - 1;
        const int check = CheckFrameTag(channel, payload->data(), length);
        uint8_t tag[kFrameTagSize];
        const bool computed = ComputeFrameTag(channel, payload->data(), length, tag);
        // This holds one way only: a check result of zero requires the computed tag to equal the
        // stored one, while any other result asserts nothing.
        FUZZ_CHECK(check != 0 || (computed && std::memcmp(tag, payload->data(), kFrameTagSize) == 0));
    }
}

void CheckFilter(const CMemoryArchive& archive, const tagARCHIVEHEADER& header)
{
    // Logs over 1 MiB are skipped to bound the memory and time of a run.
    if (header.logSize > (1u << 20))
        return;
    std::vector<uint8_t> log(header.logSize);
    if (!archive.ReadAt(header.logOffset, log.data(), log.size()))
        return;
    // The filter changes its buffer in place, so it gets a copy and the archive bytes stay intact.
    CExactCopy run(log);
    const uint32_t kept = FilterLogRecords(run.data(), static_cast<uint32_t>(run.size()));
    FUZZ_CHECK(kept <= run.size());
    uint32_t at = 0;
    while (at < kept) {
        FUZZ_CHECK(kept - at >= uint32_t(kLogRecordSize));
        tagLOGRECORD record;
        FUZZ_CHECK(DecodeLogRecord(run.data() + at, kept - at, record));
        // An empty slot counts as one bare slot and its extra length is ignored; a used one is
        // followed by extraLength more bytes.
        const bool empty = IsEmptyLogSlot(run.data() + at, kept - at);
        const uint32_t length = kLogRecordSize + (empty ? 0 : record.extraLength);
        // Codes 0x4000 to 0x5FFF must be gone after filtering: 0x4105 gives group 0x41 and fails,
        // 0x3F05 gives 0x3F and may stay.
        const uint32_t group = record.eventCode >> 8;
        FUZZ_CHECK(group < 0x40 || group > 0x5F);
        at += length;
    }
    // A last record whose extra bytes ran past the kept length would leave at beyond kept.
    FUZZ_CHECK(at == kept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CExactCopy file(data, size);
    tagARCHIVEHEADER header;
    const bool decoded = DecodeArchiveHeader(file.data(), file.size(), header);
    FUZZ_CHECK(decoded == (size >= size_t(kArchiveHeaderSize)));
    if (!decoded)
        return 0;
    CheckHeaderRoundTrip(file.data(), header);
    if (ValidateArchiveHeader(header, size) != 0)
        return 0;
    FUZZ_CHECK(header.dataOffset <= size && header.indexOffset <= size && header.logOffset <= size);

    CMemoryArchive archive(file.data(), size, header);
    const bool bigEndian = header.byteOrder == 1;
    tagARCHIVEINDEX e;
    const int64_t count = header.indexCount;
    // The first and last shown video frame give the searchable times.
    uint32_t firstTime = header.firstVideoTime, lastTime = header.lastVideoTime;
    bool seenVideo = false;
    for (int64_t i = 0; i < std::min(count, kWalkedEntries); ++i) {
        // A header that passed validation promises a readable index, so a failed read here is an
        // error and not just bad input.
        FUZZ_CHECK(archive.ReadEntry(i, e));
        CheckEntry(archive, e, bigEndian);
        if (StreamKeyKind(e.streamKey) == KIND_VIDEO && !archive.IsCarried(e)) {
            if (!seenVideo)
                firstTime = e.seconds;
            lastTime = e.seconds;
            seenVideo = true;
        }
    }
    archive.header().firstVideoTime = firstTime;
    archive.header().lastVideoTime = lastTime;
    // Must come before the log access is filled in, since it sets the slot count and moves the log
    // area.
    archive.TrimLog();
    const tagARCHIVEHEADER& trimmed = archive.header();

    ArchiveIndexAccess index;
    index.count = count;
    index.firstVideoTime = firstTime;
    index.lastVideoTime = lastTime;
    // The callbacks hold the archive by reference, so neither access object may outlive it.
    index.readEntry = [&archive](int64_t i, tagARCHIVEINDEX& out) { return archive.ReadEntry(i, out); };
    index.isCarried = [&archive](const tagARCHIVEINDEX& entry) { return archive.IsCarried(entry); };
    ArchiveLogAccess log;
    log.slotCount = archive.logRecords();
    log.logSize = trimmed.logSize;
    log.firstVideoTime = firstTime;
    log.lastVideoTime = lastTime;
    log.readRecord = [&archive](int64_t& i, tagLOGRECORD& r) { return archive.ReadRecord(i, r); };
    log.readSlot = [&archive](int64_t i, tagLOGRECORD& r) { return archive.ReadSlot(i, r); };

    // Halving the difference avoids the overflow of adding two large times: 100 and 200 give 150.
    // If the last time is earlier than the first, the unsigned difference wraps and this is just
    // one more time to search for.
    const uint32_t middle = firstTime + (lastTime - firstTime) / 2;
    for (uint32_t t : {firstTime, lastTime, middle, firstTime + 1, lastTime - 1, header.nfsTime}) {
        for (bool after : {true, false}) {
            // Starts outside the accepted range, so a search that reports success without setting
            // a result is caught.
            int64_t found = -2;
            // -1 stands just before the first entry and count just after the last.
            if (SearchFrameByTime(index, t, after, found))
                FUZZ_CHECK(found >= -1 && found <= count);
            uint64_t offset = 0;
            if (SearchLogOffset(log, t, after, offset))
                FUZZ_CHECK(offset <= trimmed.logSize && offset % kLogRecordSize == 0);
        }
    }
    CheckFilter(archive, trimmed);

    // Stream keys and content words lie where the header says.
    std::vector<uint8_t> keys(size_t(std::min<uint32_t>(header.streamKeyCount, 4096)) * 2);
    FUZZ_CHECK(archive.ReadAt(header.streamKeyOffset, keys.data(), keys.size()));
    std::vector<uint8_t> words(size_t(std::min<uint32_t>(header.contentCount, kMaxContentWords)) * 4);
    FUZZ_CHECK(archive.ReadAt(header.contentOffset, words.data(), words.size()));
    return 0;
}
