/*
 * Converts the archive's header, index entries, log records and word lists between host-order
 * structs and their bytes on disk, and checks a decoded header against the file's size. Each
 * record type has one walk template that names its fields in disk order; its encoder and decoder
 * both run that walk, so a field added or moved there changes both directions at once. The
 * functions keep no state and do no file access: callers pass in buffers and, for index entries
 * and word lists, the byte order. The rest filters log blocks in place, digests passwords, finds a
 * video payload's control byte and names split parts.
 */
#include "moravel/media/ArchiveFormat.h"

#include <cstring>

#include "moravel/media/FrameTag.h"
#include "protocol/FieldWalk.h"
#include "protocol/Md4.h"

namespace {

// The records' field orders, walked for reading and for writing
// (protocol/FieldWalk.h). The header is little-endian; an index entry is in
// the file's byte order; a log record is big-endian.
template <class Io, class Header>
void WalkArchiveHeader(Io& io, Header& h)
{
    io.U32(h.magic);
    io.U16(h.version);
    io.U16(h.reserved6);
    io.U32(h.byteOrder);
    io.Bytes(h.guid, sizeof h.guid);
    io.Skip(sizeof h.zero28);
    io.U16(h.timeZoneIndex);
    io.U16(h.dstFlag);
    io.U32(h.firstVideoTime);
    io.U32(h.lastVideoTime);
    io.Skip(sizeof h.zero44);
    io.U64(h.totalSize);
    io.U64(h.streamKeyOffset);
    io.U64(h.indexOffset);
    io.U64(h.dataOffset);
    io.U64(h.logOffset);
    io.U64(h.contentOffset);
    io.U32(h.streamKeyCount);
    io.U32(h.indexCount);
    io.U32(h.logSize);
    io.U32(h.contentCount);
    io.Bytes(h.passwordDigest, sizeof h.passwordDigest);
    io.U32(h.nfsTime);
    io.Skip(sizeof h.zero132);
}

// The widths fix the layout: streamKey and the four single bytes take 6 bytes, so zero6 starts at
// byte 6, and offset fills the last 8 of the 40 bytes. Reordering or resizing a field makes
// existing archives unreadable.
template <class Io, class Entry>
void WalkArchiveIndex(Io& io, Entry& e)
{
    io.U16(e.streamKey);
    io.U8(e.attrA);
    io.U8(e.attrB);
    io.U8(e.keyFrame);
    io.U8(e.gop);
    io.Skip(sizeof e.zero6);
    io.U32(e.seconds);
    io.U32(e.micros);
    io.U32(e.headerWord);
    io.U32(e.size);
    io.Skip(sizeof e.zero24);
    io.U64(e.offset);
}

// The fields add up to 4 + 2 + 2 + 1 + 1 + 2 + 4 = 16 bytes; extraLength counts further bytes that
// follow the record and are not walked here.
template <class Io, class Record>
void WalkLogRecord(Io& io, Record& v)
{
    io.U32(v.seconds);
    io.U16(v.millis);
    io.U16(v.extraLength);
    io.U8(v.reserved);
    io.U8(v.category);
    io.U16(v.channel);
    io.U32(v.eventCode);
}

}  // namespace

// Kind fills bits 10 to 15, the flag bit 9 and the channel bits 0 to 7, while bit 8 stays 0. Kind
// 1, flag 1, channel 5 gives 0x400 + 0x200 + 5 = 0x605. Higher bits are cut off, so channel 256
// yields the same key as channel 0.
uint16_t MakeStreamKey(int kind, int flagBit, int channel)
{
    return static_cast<uint16_t>(((kind & 0x3F) << 10) | ((flagBit & 1) << 9) | (channel & 0xFF));
}

void EncodeArchiveHeader(const tagARCHIVEHEADER& h, uint8_t out[kArchiveHeaderSize])
{
    CByteWriter w(out, kArchiveHeaderSize);
    WriteFields(w, ByteOrder::kLittle, h, WalkArchiveHeader);
}

bool DecodeArchiveHeader(const uint8_t* data, size_t size, tagARCHIVEHEADER& h)
{
    CByteReader r(data, size);
    return ReadFields(r, ByteOrder::kLittle, h, WalkArchiveHeader);
}

namespace {

// True when [offset, offset + count * unit) lies within the file.
bool SectionFits(uint64_t offset, uint64_t count, uint64_t unit, uint64_t fileSize)
{
    if (offset > fileSize)
        return false;
    // Dividing the remaining space avoids count * unit, which could overflow. With 100 bytes left
    // and a unit of 40, a count of 2 fits and 3 does not.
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
    // The log must be a whole number of record slots, since it is measured and read in those
    // units.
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
    WriteFields(w, bigEndian ? ByteOrder::kBig : ByteOrder::kLittle, e, WalkArchiveIndex);
}

bool DecodeArchiveIndex(const uint8_t* data, size_t size, bool bigEndian, tagARCHIVEINDEX& out)
{
    CByteReader r(data, size);
    return ReadFields(r, bigEndian ? ByteOrder::kBig : ByteOrder::kLittle, out, WalkArchiveIndex);
}

bool DecodeLogRecord(const uint8_t* data, size_t size, tagLOGRECORD& out)
{
    CByteReader r(data, size);
    return ReadFields(r, ByteOrder::kBig, out, WalkLogRecord);
}

bool IsEmptyLogSlot(const uint8_t* slot, size_t size)
{
    tagLOGRECORD record;
    return DecodeLogRecord(slot, size, record) && record.seconds == kEmptyLogSlot;
}

void EncodeLogRecord(const tagLOGRECORD& v, uint8_t out[kLogRecordSize])
{
    CByteWriter w(out, kLogRecordSize);
    WriteFields(w, ByteOrder::kBig, v, WalkLogRecord);
}

namespace {

template <class Word>
void AppendWords(const std::vector<Word>& words, bool bigEndian, std::vector<uint8_t>& out)
{
    CByteWriter w = AppendWriter(out, words.size() * sizeof(Word));
    CFieldWriter io(w, bigEndian ? ByteOrder::kBig : ByteOrder::kLittle);
    for (Word word : words) {
        if constexpr (sizeof(Word) == 2)
            io.U16(word);
        else
            io.U32(word);
    }
}

template <class Word>
bool DecodeWords(const uint8_t* data, size_t size, size_t count, bool bigEndian, std::vector<Word>& out)
{
    // Checked before the vector is allocated, so a count larger than the data could hold never
    // sizes it: 7 bytes hold at most three 16-bit words.
    if (count > size / sizeof(Word))
        return false;
    CByteReader r(data, size);
    CFieldReader io(r, bigEndian ? ByteOrder::kBig : ByteOrder::kLittle);
    std::vector<Word> words(count);
    for (Word& word : words) {
        if constexpr (sizeof(Word) == 2)
            io.U16(word);
        else
            io.U32(word);
    }
    if (!r.ok())
        return false;
    // The caller's vector is replaced only once every word has been read; on failure it keeps its
    // old contents.
    out.swap(words);
    return true;
}

}  // namespace

void AppendStreamKeys(const std::vector<uint16_t>& keys, bool bigEndian, std::vector<uint8_t>& out)
{
    AppendWords(keys, bigEndian, out);
}

void AppendContentWords(const std::vector<uint32_t>& words, bool bigEndian, std::vector<uint8_t>& out)
{
    AppendWords(words, bigEndian, out);
}

bool DecodeStreamKeys(const uint8_t* data, size_t size, size_t count, bool bigEndian, std::vector<uint16_t>& out)
{
    return DecodeWords(data, size, count, bigEndian, out);
}

bool DecodeContentWords(const uint8_t* data, size_t size, size_t count, bool bigEndian, std::vector<uint32_t>& out)
{
    return DecodeWords(data, size, count, bigEndian, out);
}

bool GetVideoControlByte(const uint8_t* payload, size_t size, uint8_t& out)
{
    if (!payload || size < 4)
        return false;
    // A frame tag moves the control byte 8 bytes further on, so a tagged payload needs at least 25
    // bytes and an untagged one 17.
    const size_t at = HasFrameTag(payload, size) ? 24 : 16;
    if (size <= at)
        return false;
    out = payload[at];
    return true;
}

// Compacts the kept records to the front of the buffer and returns their total length; bytes
// beyond that are leftovers. If the second of three 16-byte records is dropped, the third moves
// from 32 to 16 and the result is 32.
uint32_t FilterLogRecords(uint8_t* data, uint32_t size)
{
    uint32_t read = 0;
    uint32_t kept = 0;
    while (size - read >= kLogRecordSize) {
        tagLOGRECORD record;
        DecodeLogRecord(data + read, size - read, record);
        const bool empty = IsEmptyLogSlot(data + read, size - read);
        // An empty slot's extraLength is ignored, so the walk advances by exactly one slot;
        // another record's extra bytes are kept or dropped together with it.
        const uint32_t length = kLogRecordSize + (empty ? 0 : record.extraLength);
        if (length > size - read)
            break;  // crosses the end of the run
        const uint32_t group = record.eventCode >> 8;
        // Groups 0x40 to 0x5F are dropped. That covers frame-rate codes for rates 0 to 31: rate 25
        // is coded 0x5900, which is group 0x59.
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
    // No password is stored as the digest of a null password, so protection is detected by
    // comparing with that digest, not by a separate flag.
    uint8_t none[16];
    ArchivePasswordDigest(nullptr, none);
    return std::memcmp(digest, none, 16) != 0;
}

std::string MakeSplitPartName(const std::string& chosenName, int part)
{
    // The last four characters go, whatever they are: "cam.dv4" with part 2 becomes "cam(2).dv4".
    // A shorter name leaves an empty base, giving "(2).dv4".
    std::string base = chosenName.size() >= 4 ? chosenName.substr(0, chosenName.size() - 4) : std::string();
    return base + "(" + std::to_string(part) + ").dv4";
}
