#include "moravel/media/ArchiveFormat.h"

#include <cstring>

#include "moravel/windows/ByteOrder.h"
#include "protocol/ByteReader.h"
#include "protocol/Md4.h"

uint16_t MakeStreamKey(int kind, int flagBit, int channel)
{
    return static_cast<uint16_t>(((kind & 0x3F) << 10) | ((flagBit & 1) << 9) | (channel & 0xFF));
}

void EncodeArchiveHeader(const tagARCHIVEHEADER& h, uint8_t out[kArchiveHeaderSize])
{
    std::memset(out, 0, kArchiveHeaderSize);
    PackLE32(h.magic, out + 0);
    PackLE16(h.version, out + 4);
    PackLE16(h.reserved6, out + 6);
    PackLE32(h.byteOrder, out + 8);
    std::memcpy(out + 12, h.guid, 16);
    PackLE16(h.timeZoneIndex, out + 32);
    PackLE16(h.dstFlag, out + 34);
    PackLE32(h.firstVideoTime, out + 36);
    PackLE32(h.lastVideoTime, out + 40);
    PackLE64Full(h.totalSize, out + 48);
    PackLE64Full(h.streamKeyOffset, out + 56);
    PackLE64Full(h.indexOffset, out + 64);
    PackLE64Full(h.dataOffset, out + 72);
    PackLE64Full(h.logOffset, out + 80);
    PackLE64Full(h.contentOffset, out + 88);
    PackLE32(h.streamKeyCount, out + 96);
    PackLE32(h.indexCount, out + 100);
    PackLE32(h.logSize, out + 104);
    PackLE32(h.contentCount, out + 108);
    std::memcpy(out + 112, h.passwordDigest, 16);
    PackLE32(h.nfsTime, out + 128);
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
    std::memset(out, 0, kArchiveIndexSize);
    out[2] = e.attrA;
    out[3] = e.attrB;
    out[4] = e.keyFrame;
    out[5] = e.gop;
    if (bigEndian) {
        PackBE16(e.streamKey, out + 0);
        PackBE32(e.seconds, out + 8);
        PackBE32(e.micros, out + 12);
        PackBE32(e.headerWord, out + 16);
        PackBE32(e.size, out + 20);
        PackBE64(e.offset, out + 32);
    } else {
        PackLE16(e.streamKey, out + 0);
        PackLE32(e.seconds, out + 8);
        PackLE32(e.micros, out + 12);
        PackLE32(e.headerWord, out + 16);
        PackLE32(e.size, out + 20);
        PackLE64Full(e.offset, out + 32);
    }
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
        uint32_t hi = 0, lo = 0;
        r.GetU32(e.seconds);
        r.GetU32(e.micros);
        r.GetU32(e.headerWord);
        r.GetU32(e.size);
        r.Skip(8);
        r.GetU32(hi);
        r.GetU32(lo);
        e.offset = (uint64_t(hi) << 32) | lo;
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

void EncodeLogRecord(const tagLOGRECORD& v, uint8_t out[kLogRecordSize])
{
    PackBE32(v.seconds, out + 0);
    PackBE16(v.millis, out + 4);
    PackBE16(v.extraLength, out + 6);
    out[8] = v.reserved;
    out[9] = v.category;
    PackBE16(v.channel, out + 10);
    PackBE32(v.eventCode, out + 12);
}

bool GetVideoControlByte(const uint8_t* payload, size_t size, uint8_t& out)
{
    if (!payload || size < 4)
        return false;
    const bool tagged = UnpackLE32(payload) != 0xFFFFFFFF;
    const size_t at = tagged ? 24 : 16;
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
        // An empty slot is padding: 16 bytes, whatever its other fields hold.
        const bool empty = UnpackBE32(data + read) == kEmptyLogSlot;
        const uint32_t extra = empty ? 0 : UnpackBE16(data + read + 6);
        const uint32_t length = kLogRecordSize + extra;
        if (length > size - read)
            break;  // crosses the end of the run
        const uint32_t code = UnpackBE32(data + read + 12);
        const uint32_t group = code >> 8;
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
