/*
 * Turns one frame message into heap blocks and hands them to a sink. DecodeFrameMessage builds a
 * reader for a single message; ReadMessage settles the status, reads the group word, count and
 * batch word, then either runs the handler of the message's kind once per record or gives the
 * whole batch to GopFrameHandler. The record handlers share m_reader, so each must consume exactly
 * one record for the next to start in the right place. They take kind, channel and marker from
 * m_nGroup, which ReadMessage sets first. A delivered block belongs to the sink.
 */
#include "solvik/FrameReader.h"

#include "solvik/DVrProtocol.h"

#include <algorithm>
#include <cstring>

namespace {

// A little-endian word of the data; bytes the data does not hold are zero.
uint32_t DataWordLE(const uint8_t* data, size_t length, size_t at)
{
    // Bytes are gathered singly, so a word that straddles the end still yields the part that is
    // there: with length 10 and at 8, bytes 8 and 9 fill the low 16 bits and the upper 16 stay
    // zero.
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i)
        if (data && at + i < length)
            word |= uint32_t(data[at + i]) << (8 * i);
    return word;
}

template <class Frame>
void FillPictureFields(Frame& frame, const uint8_t* data, size_t length)
{
    frame.tagged = length ? IsDigiDec(data, length) : 0;
    // Tagged data has its three picture words at offsets 16, 20 and 24, other data at 8, 12 and
    // 16.
    const size_t at = frame.tagged ? 16 : 8;
    const uint32_t w0 = DataWordLE(data, length, at);
    const uint32_t w1 = DataWordLE(data, length, at + 4);
    const uint32_t w2 = DataWordLE(data, length, at + 8);
    // Without this return the inverted fields ntsc, keyFrame and bit7Clear would become 1, since
    // missing words read as zero.
    if (!length)
        return;  // an entry without data keeps every picture field 0
    frame.picWord0 = w0;
    // With w1 = 0x02090010, picLow16 is 0x10, sizeCode is 1, bit 19 is set so ntsc is 0, and bits
    // 24 and 25 hold 2 so mode2 is 1.
    frame.picLow16 = w1 & 0xFFFF;
    frame.sizeCode = static_cast<uint8_t>((w1 >> 16) & 3);
    frame.picBits = static_cast<uint8_t>(w2 & 0x1F);
    frame.ntsc = (w1 & (1u << 19)) ? 0 : 1;
    frame.bit22 = (w1 >> 22) & 1;
    frame.bit23 = (w1 >> 23) & 1;
    frame.mode2 = ((w1 >> 24) & 3) == 2 ? 1 : 0;
    frame.bit26 = (w1 >> 26) & 1;
    frame.bit5 = (w2 >> 5) & 1;
    frame.keyFrame = (w2 & 0x40) ? 0 : 1;
    frame.bit7Clear = (w2 & 0x80) ? 0 : 1;
    frame.picByte1 = (w2 >> 8) & 0xFF;
    frame.picHigh16 = static_cast<uint16_t>(w2 >> 16);
}

// The head of a video record after its group word, and its data as the
// message holds it.
struct tagVideoRecord {
    uint8_t infoByte1 = 0;
    uint8_t infoByte2 = 0;
    uint32_t gopNumber = 0;
    uint32_t seconds = 0;
    uint32_t micro = 0;
    const uint8_t* data = nullptr;
    size_t kept = 0;  // data bytes a block keeps: the record's, cut to the capacity
};

bool ReadVideoRecord(CByteReader& reader, tagVideoRecord& record)
{
    uint32_t n = 0;
    // The reads follow the order of the fields in the record, and ok() is asked once after the
    // last; data and kept may be used only when it returned true.
    reader.GetU8(record.infoByte1);
    reader.GetU8(record.infoByte2);
    reader.GetU32(record.gopNumber);
    reader.GetU32(record.seconds);
    reader.GetU32(record.micro);
    reader.GetU32(n);
    // The read position moves past the whole record, also past data that
    // is longer than a block holds.
    record.data = reader.Take(n);
    record.kept = std::min<size_t>(n, kMaxVideoData);
    return reader.ok();
}

template <class Frame>
void FillVideoFrame(Frame& frame, uint16_t group, const tagVideoRecord& record, const uint8_t* data)
{
    frame.kind = GroupKind(group);
    frame.channel = GroupChannel(group);
    frame.marker = GroupFlag(group);
    frame.infoByte1 = record.infoByte1;
    frame.infoByte2 = record.infoByte2;
    frame.gopNumber = record.gopNumber;
    frame.seconds = record.seconds;
    // Whole milliseconds; the remainder is dropped, so 250999 becomes 250.
    frame.milliseconds = record.micro / 1000;
    frame.length = static_cast<uint32_t>(record.kept);
    FillPictureFields(frame, record.kept ? data : nullptr, record.kept);
}

}  // namespace

CFrameReader::CFrameReader(FrameClient client, const tagBlockHeap& heap, IFrameSink& sink)
    : m_client(client), m_heap(heap), m_sink(sink), m_reader(nullptr, 0)
{
}

tagVIDEOFRAME* CFrameReader::VideoFrameHandler()
{
    tagVideoRecord record;
    if (!ReadVideoRecord(m_reader, record))
        return nullptr;
    // Header and data share one allocation, so a single release frees both.
    auto* frame = static_cast<tagVIDEOFRAME*>(m_heap.alloc(kVideoFrameHeaderSize + record.kept));
    if (!frame)
        return nullptr;
    if (record.kept)
        std::memcpy(frame->data, record.data, record.kept);
    FillVideoFrame(*frame, m_nGroup, record, frame->data);
    return frame;
}

bool CFrameReader::VideoFrameHandler(tagMPEG4FRAME& entry)
{
    tagVideoRecord record;
    if (!ReadVideoRecord(m_reader, record))
        return false;
    // At least one byte: a null data pointer is the list's end, and an
    // empty record of channel 0 must not look like it.
    entry.data = static_cast<uint8_t*>(m_heap.alloc(std::max<size_t>(record.kept, 1)));
    if (!entry.data)
        return false;
    if (record.kept)
        std::memcpy(entry.data, record.data, record.kept);
    FillVideoFrame(entry, m_nGroup, record, entry.data);
    return true;
}

tagETCFRAME* CFrameReader::EtcFrameHandler(bool keepInfo2)
{
    uint8_t info1 = 0, info2 = 0;
    uint32_t seconds = 0, subSeconds = 0, n = 0;
    m_reader.GetU8(info1);
    // Read even when it is not kept, because skipping it would shift each later field by one byte.
    m_reader.GetU8(info2);
    m_reader.GetU32(seconds);
    m_reader.GetU32(subSeconds);
    m_reader.GetU32(n);
    const uint8_t* source = m_reader.Take(n);
    if (!m_reader.ok())
        return nullptr;
    const size_t kept = std::min<size_t>(n, kMaxEtcData);
    auto* frame = static_cast<tagETCFRAME*>(m_heap.alloc(kEtcFrameHeaderSize + kept));
    if (!frame)
        return nullptr;
    frame->kind = GroupKind(m_nGroup);
    frame->channel = GroupChannel(m_nGroup);
    frame->marker = GroupFlag(m_nGroup);
    frame->infoByte1 = info1;
    if (keepInfo2)
        frame->infoByte2 = info2;
    frame->seconds = seconds;
    frame->subSeconds = subSeconds;
    frame->length = static_cast<uint32_t>(kept);
    if (kept)
        std::memcpy(frame->data, source, kept);
    return frame;
}

tagETCFRAME* CFrameReader::AudioFrameHandler()
{
    return EtcFrameHandler(false);
}

tagETCFRAME* CFrameReader::TextFrameHandler()
{
    return EtcFrameHandler(false);
}

tagETCFRAME* CFrameReader::LogFrameHandler()
{
    return EtcFrameHandler(m_client == FrameClient::Playback);
}

bool CFrameReader::GopFrameHandler(uint16_t group, uint16_t count)
{
    // Room for the records the body can hold, however many it announces,
    // and the terminator.
    const size_t fit = std::min<size_t>(count, m_reader.remaining() / kVideoRecordHead);
    // If the body has room for 3 record heads, a count of 60000 still allocates only 4 entries. On
    // the normal path nothing here writes the terminator, so the list relies on alloc returning
    // zeroed memory.
    auto* list = static_cast<tagMPEG4FRAME*>(m_heap.alloc(sizeof(tagMPEG4FRAME) * (fit + 1)));
    if (!list)
        return false;
    bool ok = true;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t recordGroup = 0;
        if (i >= fit || !m_reader.GetU16(recordGroup)) {
            ok = false;  // the body ends before its count
            break;
        }
        if (recordGroup != group)
            break;  // the list ends at the first foreign record
        tagMPEG4FRAME& entry = list[i];
        if (!VideoFrameHandler(entry)) {
            // The list keeps what was read; this entry is cleared to end it.
            m_heap.release(entry.data);
            std::memset(&entry, 0, sizeof(entry));
            ok = false;
            break;
        }
    }
    // The list goes out even after a failure or with no entries, and under FRAME_GOP also when the
    // message's kind was FRAME_VIDEO.
    m_sink.OnFrame(static_cast<uint16_t>(FRAME_GOP), list);
    return ok;
}

bool CFrameReader::ReadMessage(uint16_t status, const uint8_t* body, size_t length)
{
    const bool playback = m_client == FrameClient::Playback;
    // The live client lets ST_VIDEO_LOSS through because records may come with it: a count of 0
    // reports only the status, otherwise the records are delivered as usual.
    if (status != 0 && (playback || status != ST_VIDEO_LOSS)) {
        m_sink.OnFrameStatus(status);
        return true;
    }
    m_reader = CByteReader(body, length);
    uint16_t count = 0;
    uint32_t batch = 0;
    m_reader.GetU16(m_nGroup);
    m_reader.GetU16(count);
    m_reader.GetU32(batch);
    if (!m_reader.ok())
        return false;
    if (status == ST_VIDEO_LOSS && count == 0) {
        m_sink.OnFrameStatus(ST_VIDEO_LOSS);
        return true;
    }
    const uint32_t kind = GroupKind(m_nGroup);
    // A batch word of 1 turns video records into one list for playback only; the live client reads
    // them one by one whatever that word says, and ends quietly at FRAME_GOP in the default case
    // below.
    if (playback && ((kind == FRAME_VIDEO && batch == 1) || kind == FRAME_GOP))
        return GopFrameHandler(m_nGroup, count);

    for (uint16_t i = 0; i < count; ++i) {
        uint16_t recordGroup = 0;
        if (!m_reader.GetU16(recordGroup))
            return false;
        void* block = nullptr;
        switch (kind) {
        case FRAME_AUDIO:
            block = AudioFrameHandler();
            break;
        case FRAME_TEXT:
            block = TextFrameHandler();
            break;
        case FRAME_LOG:
            block = LogFrameHandler();
            break;
        case FRAME_VIDEO:
            block = VideoFrameHandler();
            break;
        default:
            return true;  // a kind this client does not take ends the message
        }
        if (!block)
            return false;
        // A foreign record is read in full before it is dropped, so the next one starts at the
        // right position; a batch list stops there instead.
        if (recordGroup == m_nGroup)
            m_sink.OnFrame(static_cast<uint16_t>(kind), block);
        else
            m_heap.release(block);
    }
    return true;
}

bool DecodeFrameMessage(FrameClient client, uint16_t status, const uint8_t* body, size_t length,
                        const tagBlockHeap& heap, IFrameSink& sink)
{
    CFrameReader reader(client, heap, sink);
    return reader.ReadMessage(status, body, length);
}
