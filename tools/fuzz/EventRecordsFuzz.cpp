// What the playback program reads of the recorder's log and text frames:
// the records of a log block (never more than its whole 16-byte runs, each
// read from its own bytes, the run ending at the first record with an extra
// length), the export's first and last records of a block (walking over
// extra lengths, never past the block) and a text frame's bytes made into lines (at most 2048
// characters, no carriage return or zero byte left, one final line end
// dropped, a line counted for each line end and for a last line without one).
//
// Input: a selector byte (even: a log block, odd: a text frame), then the
// block's or the frame's bytes.
#include "FuzzSupport.h"

#include "moravel/media/ExportBlocks.h"
#include "moravel/media/LogRecord.h"
#include "moravel/media/TextEntry.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool text = data[0] & 1;
    CExactCopy body(data + 1, size - 1);
    if (!text) {
        size_t count = 0;
        const bool whole = ForEachLogRecord(body.data(), body.size(), [&](const tagLOGRECORD& r) {
            const uint8_t* at = body.data() + count * kLogRecordSize;
            FUZZ_CHECK(r.extraLength == 0);
            FUZZ_CHECK(r.seconds == (uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]));
            FUZZ_CHECK((r.channel & 0xFF) == at[11] && r.category == at[9]);
            ++count;
        });
        FUZZ_CHECK(count <= body.size() / kLogRecordSize);
        tagLogBlockKey key;
        const bool ends = FindLogBlockEnds(body.data(), static_cast<uint32_t>(body.size()), key);
        FUZZ_CHECK(ends == (body.size() >= kLogRecordSize));
        if (ends)
            FUZZ_CHECK(key.firstSeconds == (uint32_t(body.data()[0]) << 24 | uint32_t(body.data()[1]) << 16 |
                                            uint32_t(body.data()[2]) << 8 | body.data()[3]));
        if (whole)
            FUZZ_CHECK(count == body.size() / kLogRecordSize);
        else {
            tagLOGRECORD stop;
            FUZZ_CHECK(DecodeLogRecord(body.data() + count * kLogRecordSize, kLogRecordSize, stop) &&
                       stop.extraLength != 0);
        }
        return 0;
    }
    tagTEXTENTRY entry;
    MakeTextEntry(entry, 3, 1700000000, 999999, body.data(), body.size());
    const size_t n = std::strlen(entry.text);
    FUZZ_CHECK(n <= kMaxTextEntry && n <= body.size());
    FUZZ_CHECK(entry.text[kMaxTextEntry] == '\0');
    int ends = 0;
    for (size_t i = 0; i < n; ++i) {
        FUZZ_CHECK(entry.text[i] != '\r');
        ends += entry.text[i] == '\n';
    }
    const size_t taken = body.size() < kMaxTextEntry ? body.size() : kMaxTextEntry;
    FUZZ_CHECK(entry.lines == (taken > 0 ? ends + 1 : 0));
    FUZZ_CHECK(entry.channel == 3);
    return 0;
}
