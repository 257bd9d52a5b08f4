/*
 * Turns request bodies into values and builds replies as byte vectors ready to send. A builder
 * starts with a header whose length is still open, appends big-endian fields through the Put
 * helpers and lets Finish write the length once the body is complete. Frame messages carry a block
 * head between the header and their records. The parsers run all fixed reads through one reader
 * and test it afterwards, so callers must check the result before they use the values.
 */
#include "moravel/media/ArchiveProtocol.h"

#include <cstring>

#include "protocol/ByteReader.h"
#include "protocol/ByteWriter.h"
#include "protocol/WireFormat.h"

namespace {

void Put8(std::vector<uint8_t>& v, uint8_t x)
{
    AppendWriter(v, 1).PutU8(x);
}

void Put16(std::vector<uint8_t>& v, uint16_t x)
{
    AppendWriter(v, 2).PutU16(x);
}

void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    AppendWriter(v, 4).PutU32(x);
}

void PutBytes(std::vector<uint8_t>& v, const uint8_t* p, size_t n)
{
    AppendWriter(v, n).PutBytes(p, n);
}

// Starts a message with a header whose length is filled by Finish.
std::vector<uint8_t> Begin(uint16_t command, uint16_t status)
{
    std::vector<uint8_t> v(kNetMsgHeaderSize);
    int offset = 0;
    BeginMessage(v.data(), offset, command, status);
    return v;
}

std::vector<uint8_t> Finish(std::vector<uint8_t> v)
{
    // This has to be the last step, since the length is taken from the vector's size: bytes
    // appended later would not be counted.
    EndMessage(v.data(), 0, static_cast<int>(v.size()));
    return v;
}

// A frame message: the block head (the first stream's key, the records
// that follow, and a marker), then the records.
std::vector<uint8_t> BeginFrameMessage(uint16_t streamKey, uint16_t records, uint32_t marker)
{
    std::vector<uint8_t> v = Begin(PB_FRAME_MESSAGE, 0);
    Put16(v, streamKey);
    Put16(v, records);
    Put32(v, marker);
    return v;
}

// The head of a record that is not a video picture: its key, two bytes,
// its time and its size.
void PackPlainRecordHead(std::vector<uint8_t>& v, uint16_t streamKey, uint8_t first, uint8_t second,
                         uint32_t seconds, uint32_t micros, uint32_t size)
{
    Put16(v, streamKey);
    Put8(v, first);
    Put8(v, second);
    Put32(v, seconds);
    Put32(v, micros);
    Put32(v, size);
}

}  // namespace

// The body must hold 32 bytes, two digests of 16. The caller may look at the digests only when
// this returns true.
bool ParseLoginRequest(const uint8_t* body, size_t size, uint8_t userDigest[16], uint8_t passwordDigest[16])
{
    CByteReader r(body, size);
    r.GetBytes(userDigest, 16);
    r.GetBytes(passwordDigest, 16);
    return r.ok();
}

bool ParseTimeRange(const uint8_t* body, size_t size, uint32_t& from, uint32_t& to)
{
    CByteReader r(body, size);
    // Reading into locals leaves the caller's values untouched when the body is short.
    uint32_t f = 0, t = 0;
    r.GetU32(f);
    r.GetU32(t);
    if (!r.ok())
        return false;
    from = f;
    to = t;
    return true;
}

bool ParsePlayControl(const uint8_t* body, size_t size, PlayControlRequest& out)
{
    CByteReader r(body, size);
    PlayControlRequest p;
    r.GetU32(p.command);
    r.GetU32(p.speed);
    r.GetU32(p.windowStart);
    r.GetU32(p.windowEnd);
    r.GetU32(p.position);
    r.GetU32(p.flags);
    r.GetU32(p.channelCount);
    if (!r.ok())
        return false;
    // The channel bytes travel rounded up to a multiple of 4; a client may
    // send fewer than it counts, never more than the body holds.
    const uint64_t rounded = (uint64_t(p.channelCount) + 3) / 4 * 4;
    // The 64-bit sum above cannot wrap for a count near 0xFFFFFFFF. Example: a count of 5 is
    // rounded to 8; with 6 bytes left in the body 6 are kept, with 80 left 8 are kept.
    size_t present = r.remaining();
    if (rounded < present)
        present = static_cast<size_t>(rounded);
    p.channelBytes = static_cast<int>(present < kServerPlayChannels ? present : kServerPlayChannels);
    // 0xFF marks an unused place, so the places the client did not send select no channel.
    std::memset(p.channels, 0xFF, sizeof(p.channels));
    r.GetBytes(p.channels, p.channelBytes);
    if (!r.ok())
        return false;
    out = p;
    return true;
}

std::vector<uint8_t> BuildMessage(uint16_t command, uint16_t status, const uint8_t* body, size_t size)
{
    std::vector<uint8_t> v = Begin(command, status);
    PutBytes(v, body, size);
    return Finish(std::move(v));
}

std::vector<uint8_t> BuildLoginReply(bool accepted, uint16_t timeZoneIndex, uint16_t dstFlag)
{
    // A refused login is only a header with the failure status; the time zone fields follow only
    // when it is accepted.
    std::vector<uint8_t> v = Begin(PB_REQ_LOGIN + PB_REPLY_OFFSET, accepted ? 0 : kStatusAuthFailed);
    if (accepted) {
        Put16(v, timeZoneIndex);
        Put16(v, dstFlag);
    }
    return Finish(std::move(v));
}

std::vector<uint8_t> BuildVersionReply()
{
    // Two 16-byte text fields; the zero fill ends each text after its five characters.
    uint8_t body[32] = {};
    std::memcpy(body, "1.0.0", 5);
    std::memcpy(body + 16, "3.0.0", 5);
    return BuildMessage(PB_REQ_VERSION + PB_REPLY_OFFSET, 0, body, sizeof(body));
}

std::vector<uint8_t> BuildDiskStatusReply(const DiskStatusInfo& d)
{
    std::vector<uint8_t> v = Begin(PB_REQ_HDD_STATUS + PB_REPLY_OFFSET, 0);
    // The size travels in units of 1000 bytes: a file of 5,000,000 bytes is sent as 5000.
    Put32(v, static_cast<uint32_t>(d.fileSize / 1000));
    Put32(v, 0);
    Put32(v, d.firstTime);
    Put32(v, d.lastTime);
    Put32(v, d.nfsTime ? d.nfsTime : d.firstTime);
    Put32(v, d.entryCount);
    Put16(v, d.timeZoneIndex);
    Put16(v, d.dstFlag);
    return Finish(std::move(v));
}

std::vector<uint8_t> BuildContentListReply(uint16_t videoStreams, const uint16_t* keys, size_t keyCount,
                                           const uint32_t* words, size_t wordCount)
{
    std::vector<uint8_t> v = Begin(PB_REQ_CONTENTS + PB_REPLY_OFFSET, 0);
    Put16(v, videoStreams);
    Put16(v, static_cast<uint16_t>(keyCount));
    for (size_t i = 0; i < keyCount; ++i) {
        // Each key takes four bytes in the list: the key itself and a zero word.
        Put16(v, keys[i]);
        Put16(v, 0);
    }
    for (size_t i = 0; i < wordCount; ++i)
        Put32(v, words[i]);
    return Finish(std::move(v));
}

std::vector<uint8_t> BuildPositionMessage(uint16_t status, uint32_t seconds, uint32_t flag)
{
    std::vector<uint8_t> v = Begin(PB_REQ_PLAY_CTRL + PB_REPLY_OFFSET, status);
    Put32(v, seconds);
    Put32(v, flag);
    return Finish(std::move(v));
}

// The head is 20 bytes and its field order is fixed. The header word stands before the time here,
// while the index entry keeps it after the time.
void PackFrameHeader(std::vector<uint8_t>& v, const tagARCHIVEINDEX& e)
{
    Put16(v, e.streamKey);
    Put8(v, e.attrA);
    Put8(v, e.attrB);
    Put32(v, e.headerWord);
    Put32(v, e.seconds);
    Put32(v, e.micros);
    Put32(v, e.size);
}

void AppendVideoFrameRecord(std::vector<uint8_t>& v, const tagARCHIVEINDEX& e, const uint8_t* payload)
{
    PackFrameHeader(v, e);
    PutBytes(v, payload, e.size);
}

std::vector<uint8_t> BuildVideoFrameMessage(const tagARCHIVEINDEX& e, const uint8_t* payload)
{
    std::vector<uint8_t> v = BeginFrameMessage(e.streamKey, 1, 0);
    v.reserve(v.size() + 28 + e.size);
    AppendVideoFrameRecord(v, e, payload);
    return Finish(std::move(v));
}

std::vector<uint8_t> BuildOtherFrameMessage(const tagARCHIVEINDEX& e, const uint8_t* payload)
{
    std::vector<uint8_t> v = BeginFrameMessage(e.streamKey, 1, 0);
    v.reserve(v.size() + 24 + e.size);
    // This head has no header word, so it is 16 bytes long, four fewer than a video record's.
    PackPlainRecordHead(v, e.streamKey, e.attrA, 0, e.seconds, e.micros, e.size);
    PutBytes(v, payload, e.size);
    return Finish(std::move(v));
}

std::vector<uint8_t> BuildGopListMessage(const tagARCHIVEINDEX* entries, const uint8_t* const* payloads, size_t n)
{
    // The block head names the first entry's stream; an empty list gives key 0 and a count of 0.
    std::vector<uint8_t> v = BeginFrameMessage(n ? entries[0].streamKey : 0, static_cast<uint16_t>(n), kGopListMarker);
    for (size_t i = 0; i < n; ++i)
        AppendVideoFrameRecord(v, entries[i], payloads[i]);
    return Finish(std::move(v));
}

std::vector<uint8_t> BuildLogBlockMessage(const uint8_t* slots, size_t slotCount, bool last)
{
    const uint16_t key = MakeStreamKey(KIND_LOG, 0, 0);
    std::vector<uint8_t> v = BeginFrameMessage(key, 1, 0);
    tagLOGRECORD first = {};
    if (slotCount)
        DecodeLogRecord(slots, kLogRecordSize, first);
    // The second byte is 1 on the final block, which tells the client that the log is complete.
    // The record's time is that of the first slot, with milliseconds turned into microseconds: 250
    // becomes 250000. Without slots the time is zero.
    PackPlainRecordHead(v, key, 1, last ? 1 : 0, first.seconds, uint32_t(first.millis) * 1000,
                        static_cast<uint32_t>(slotCount * kLogRecordSize));
    PutBytes(v, slots, slotCount * kLogRecordSize);
    return Finish(std::move(v));
}
