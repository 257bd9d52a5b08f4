/*
 * Reads and writes the channel-name file and matches its records to a recorder. One field walk,
 * WalkChNameRecord, serves both directions, so decoding and encoding cannot drift apart in field
 * order. Decoding also ends every text field with a zero, which lets later code treat them as C
 * strings.
 */
#include "moravel/windows/ChNameRecord.h"

#include <cstring>

#include "protocol/FieldWalk.h"

namespace {

// A record's field order, walked for reading and for writing
// (protocol/FieldWalk.h); its words are little-endian.
template <class Io, class Record>
void WalkChNameRecord(Io& io, Record& record)
{
    // The order and sizes must follow the packed struct, because EncodeChNameFile sizes its buffer
    // by sizeof(tagChNameRecord).
    io.Bytes(record.szSerial, sizeof(record.szSerial));
    io.Bytes(record.Mac, sizeof(record.Mac));
    io.Bytes(record.szAddress, sizeof(record.szAddress));
    io.U32(record.nPort);
    io.U32(record.bDialOut);
    io.Bytes(record.szPhone, sizeof(record.szPhone));
    io.Bytes(record.szNames, sizeof(record.szNames));
    io.U32(record.nLink);
}

bool DecodeRecord(CByteReader& r, tagChNameRecord& record)
{
    if (!ReadFields(r, ByteOrder::kLittle, record, WalkChNameRecord))
        return false;
    // Reset so that a stale value from the file does not reach the caller.
    record.nLink = 0;  // the writer's list link means nothing here
    // Texts of the file end within their fields, whatever the writer did.
    record.szSerial[sizeof(record.szSerial) - 1] = '\0';
    record.szAddress[sizeof(record.szAddress) - 1] = '\0';
    record.szPhone[sizeof(record.szPhone) - 1] = '\0';
    for (auto& name : record.szNames)
        name[kChNameSize - 1] = '\0';
    return true;
}

// An address of only zeros says nothing about identity and must not match another one like it.
bool IsMacZero(const uint8_t mac[6])
{
    for (int i = 0; i < 6; ++i)
        if (mac[i] != 0)
            return false;
    return true;
}

template <size_t N>
bool SameText(const char (&a)[N], const char (&b)[N])
{
    // The comparison stops at the first zero, so leftover bytes behind a text do not count. Case
    // matters.
    return strncmp(a, b, N) == 0;
}

}  // namespace

bool DecodeChNameFile(const void* data, size_t size, std::vector<tagChNameRecord>& records)
{
    records.clear();
    CByteReader r(data, size);
    const uint8_t* magic = r.Take(kChNameMagicSize);
    uint32_t count = 0;
    r.GetLE32(count);
    // One test after both reads covers short data, and memcmp runs only when the whole header was
    // there.
    if (!r.ok() || memcmp(magic, kChNameMagic, kChNameMagicSize) != 0)
        return false;
    // The count is signed: FFFFFFFF reads as -1 and yields an empty list with success.
    int32_t announced = static_cast<int32_t>(count);
    if (announced <= 0)
        return true;
    // Never trust the count for the allocation: the bytes present bound it.
    size_t present = r.remaining() / sizeof(tagChNameRecord);
    // With 2000 bytes left and a million records announced, room for only 2000 / 684 = 2 is
    // reserved.
    records.reserve(static_cast<size_t>(announced) < present ? announced : present);
    for (int32_t i = 0; i < announced; ++i) {
        tagChNameRecord record;
        if (!DecodeRecord(r, record))
            break;
        records.push_back(record);
    }
    return true;
}

std::vector<uint8_t> EncodeChNameFile(const std::vector<tagChNameRecord>& records)
{
    // The size is exact, for example 22 + 3 * 684 = 2074 bytes for three records.
    std::vector<uint8_t> out(kChNameHeaderSize + records.size() * sizeof(tagChNameRecord));
    CByteWriter w(out.data(), out.size());
    w.PutBytes(kChNameMagic, kChNameMagicSize);
    w.PutLE32(static_cast<uint32_t>(records.size()));
    for (const tagChNameRecord& record : records)
        WriteFields(w, ByteOrder::kLittle, record, WalkChNameRecord);
    return out;
}

bool ChNameMatches(const tagChNameRecord& record, const tagChNameRecord& key)
{
    // A differing serial does not rule the record out; the later tests still run. Testing one side
    // for empty is enough, as equal texts are empty together.
    if (record.szSerial[0] != '\0' && SameText(record.szSerial, key.szSerial))
        return true;
    if (!IsMacZero(record.Mac) && memcmp(record.Mac, key.Mac, sizeof(record.Mac)) == 0)
        return true;
    // A dial-out key is decided by the telephone number alone; address and port are not looked at.
    if (key.bDialOut != 0)
        return record.bDialOut != 0 && SameText(record.szPhone, key.szPhone);
    // A dial-out record does not match a network key, even if address and port agree.
    if (record.bDialOut != 0)
        return false;
    return SameText(record.szAddress, key.szAddress) && record.nPort == key.nPort;
}
