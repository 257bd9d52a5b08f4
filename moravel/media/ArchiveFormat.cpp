#include "moravel/media/ArchiveFormat.h"

#include <cstring>
#include <initializer_list>

#include "moravel/media/FrameTag.h"
#include "protocol/ByteReader.h"
#include "protocol/ByteWriter.h"
#include "protocol/Md4.h"

uint16_t MakeStreamKey(int kind, int flagBit, int channel)
{
    return static_cast<uint16_t>(((kind & 0x3F) << 10) | ((flagBit & 1) << 9) | (channel & 0xFF));
}

void EncodeArchiveHeader(const tagARCHIVEHEADER& h, uint8_t out[kArchiveHeaderSize])
{
    CByteWriter w(out, kArchiveHeaderSize);
    w.PutLE32(h.magic);
    w.PutLE16(h.version);
    w.PutLE16(h.reserved6);
    w.PutLE32(h.byteOrder);
    w.PutBytes(h.guid, 16);
    w.PutZeros(4);
    w.PutLE16(h.timeZoneIndex);
    w.PutLE16(h.dstFlag);
    w.PutLE32(h.firstVideoTime);
    w.PutLE32(h.lastVideoTime);
    w.PutZeros(4);
    w.PutLE64(h.totalSize);
    w.PutLE64(h.streamKeyOffset);
    w.PutLE64(h.indexOffset);
    w.PutLE64(h.dataOffset);
    w.PutLE64(h.logOffset);
    w.PutLE64(h.contentOffset);
    w.PutLE32(h.streamKeyCount);
    w.PutLE32(h.indexCount);
    w.PutLE32(h.logSize);
    w.PutLE32(h.contentCount);
    w.PutBytes(h.passwordDigest, 16);
    w.PutLE32(h.nfsTime);
    w.PutZeros(w.remaining());
}

bool DecodeArchiveHeader(const uint8_t* data, size_t size, tagARCHIVEHEADER& h)
{
    CByteReader r(data, size);
    tagARCHIVEHEADER v = {};
    r.GetLE32(v.magic);
    r.GetLE16(v.version);
    r.GetLE16(v.reserved6);
    r.GetLE32(v.byteOrder);
    r.GetBytes(v.guid, 16);
    r.Skip(4);
    r.GetLE16(v.timeZoneIndex);
    r.GetLE16(v.dstFlag);
    r.GetLE32(v.firstVideoTime);
    r.GetLE32(v.lastVideoTime);
    r.Skip(4);
    r.GetLE64(v.totalSize);
    r.GetLE64(v.streamKeyOffset);
    r.GetLE64(v.indexOffset);
    r.GetLE64(v.dataOffset);
    r.GetLE64(v.logOffset);
    r.GetLE64(v.contentOffset);
    r.GetLE32(v.streamKeyCount);
    r.GetLE32(v.indexCount);
    r.GetLE32(v.logSize);
    r.GetLE32(v.contentCount);
    r.GetBytes(v.passwordDigest, 16);
    r.GetLE32(v.nfsTime);
    r.Skip(76);
    if (!r.ok())
        return false;
    h = v;
    return true;
}

namespace {

// True when [offset, offset + count * unit) lies within the file.
bool SectionFits(uint64_t offset, uint64_t count, uint64_t unit, uint64_t fileSize)
{
    if (offset > fileSize)
        return false;
    return count <= (fileSize - offset) / unit;
}

}  // namespace

int ValidateArchiveHeader(const tagARCHIVEHEADER& h, uint64_t fileSize)
{
    if (h.version != kArchiveVersion || h.reserved6 != 0)
        return ARCHIVE_ERR_VERSION;
    if (h.dataOffset < kArchiveHeaderSize || h.dataOffset > fileSize)
        return ARCHIVE_ERR_OPEN;
    if (!SectionFits(h.indexOffset, h.indexCount, kArchiveIndexSize, fileSize))
        return ARCHIVE_ERR_OPEN;
    if (h.logSize % kLogRecordSize != 0 || !SectionFits(h.logOffset, h.logSize, 1, fileSize))
        return ARCHIVE_ERR_OPEN;
    if (!SectionFits(h.streamKeyOffset, h.streamKeyCount, 2, fileSize))
        return ARCHIVE_ERR_OPEN;
    if (!SectionFits(h.contentOffset, h.contentCount, 4, fileSize))
        return ARCHIVE_ERR_OPEN;
    return 0;
}

void EncodeArchiveIndex(const tagARCHIVEINDEX& e, bool bigEndian, uint8_t out[kArchiveIndexSize])
{
    CByteWriter w(out, kArchiveIndexSize);
    if (bigEndian)
        w.PutU16(e.streamKey);
    else
        w.PutLE16(e.streamKey);
    w.PutU8(e.attrA);
    w.PutU8(e.attrB);
    w.PutU8(e.keyFrame);
    w.PutU8(e.gop);
    w.PutZeros(2);
    for (uint32_t word : {e.seconds, e.micros, e.headerWord, e.size}) {
        if (bigEndian)
            w.PutU32(word);
        else
            w.PutLE32(word);
    }
    w.PutZeros(8);
    if (bigEndian)
        w.PutU64(e.offset);
    else
        w.PutLE64(e.offset);
}

bool DecodeArchiveIndex(const uint8_t* data, size_t size, bool bigEndian, tagARCHIVEINDEX& out)
{
    CByteReader r(data, size);
    tagARCHIVEINDEX e = {};
    if (bigEndian) {
        r.GetU16(e.streamKey);
    } else {
        r.GetLE16(e.streamKey);
    }
    r.GetU8(e.attrA);
    r.GetU8(e.attrB);
    r.GetU8(e.keyFrame);
    r.GetU8(e.gop);
    r.Skip(2);
    if (bigEndian) {
        r.GetU32(e.seconds);
        r.GetU32(e.micros);
        r.GetU32(e.headerWord);
        r.GetU32(e.size);
        r.Skip(8);
        r.GetU64(e.offset);
    } else {
        r.GetLE32(e.seconds);
        r.GetLE32(e.micros);
        r.GetLE32(e.headerWord);
        r.GetLE32(e.size);
        r.Skip(8);
        r.GetLE64(e.offset);
    }
    if (!r.ok())
        return false;
    out = e;
    return true;
}

bool DecodeLogRecord(const uint8_t* data, size_t size, tagLOGRECORD& out)
{
    CByteReader r(data, size);
    tagLOGRECORD v = {};
    r.GetU32(v.seconds);
    r.GetU16(v.millis);
    r.GetU16(v.extraLength);
    r.GetU8(v.reserved);
    r.GetU8(v.category);
    r.GetU16(v.channel);
    r.GetU32(v.eventCode);
    if (!r.ok())
        return false;
    out = v;
    return true;
}

bool IsEmptyLogSlot(const uint8_t* slot, size_t size)
{
    tagLOGRECORD record;
    return DecodeLogRecord(slot, size, record) && record.seconds == kEmptyLogSlot;
}

void EncodeLogRecord(const tagLOGRECORD& v, uint8_t out[kLogRecordSize])
{
    CByteWriter w(out, kLogRecordSize);
    w.PutU32(v.seconds);
    w.PutU16(v.millis);
    w.PutU16(v.extraLength);
    w.PutU8(v.reserved);
    w.PutU8(v.category);
    w.PutU16(v.channel);
    w.PutU32(v.eventCode);
}

bool GetVideoControlByte(const uint8_t* payload, size_t size, uint8_t& out)
{
    if (!payload || size < 4)
        return false;
    const size_t at = HasFrameTag(payload, size) ? 24 : 16;
    if (size <= at)
        return false;
    out = payload[at];
    return true;
}

uint32_t FilterLogRecords(uint8_t* data, uint32_t size)
{
    uint32_t read = 0;
    uint32_t kept = 0;
    while (size - read >= kLogRecordSize) {
        tagLOGRECORD record;
        DecodeLogRecord(data + read, size - read, record);
        const bool empty = IsEmptyLogSlot(data + read, size - read);
        const uint32_t length = kLogRecordSize + (empty ? 0 : record.extraLength);
        if (length > size - read)
            break;  // crosses the end of the run
        const uint32_t group = record.eventCode >> 8;
        if (group < 0x40 || group > 0x5F) {
            if (kept != read)
                std::memmove(data + kept, data + read, length);
            kept += length;
        }
        read += length;
    }
    return kept;
}

void ArchivePasswordDigest(const char* password, uint8_t out[16])
{
    DigestField(password, out);
}

bool IsPasswordProtected(const uint8_t digest[16])
{
    uint8_t none[16];
    ArchivePasswordDigest(nullptr, none);
    return std::memcmp(digest, none, 16) != 0;
}

std::string MakeSplitPartName(const std::string& chosenName, int part)
{
    std::string base = chosenName.size() >= 4 ? chosenName.substr(0, chosenName.size() - 4) : std::string();
    return base + "(" + std::to_string(part) + ").dv4";
}
