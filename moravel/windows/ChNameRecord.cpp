#include "moravel/windows/ChNameRecord.h"

#include <cstring>

#include "protocol/ByteReader.h"

namespace {

void PutLE32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutRaw(std::vector<uint8_t>& out, const void* data, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

bool DecodeRecord(CByteReader& r, tagChNameRecord& record)
{
    uint32_t port, dialOut;
    memset(&record, 0, sizeof(record));
    r.GetBytes(record.szSerial, sizeof(record.szSerial));
    r.GetBytes(record.Mac, sizeof(record.Mac));
    r.GetBytes(record.szAddress, sizeof(record.szAddress));
    r.GetLE32(port);
    r.GetLE32(dialOut);
    r.GetBytes(record.szPhone, sizeof(record.szPhone));
    r.GetBytes(record.szNames, sizeof(record.szNames));
    r.Skip(sizeof(record.nLink));
    if (!r.ok())
        return false;
    record.nPort = static_cast<int32_t>(port);
    record.bDialOut = static_cast<int32_t>(dialOut);
    // Texts of the file end within their fields, whatever the writer did.
    record.szSerial[sizeof(record.szSerial) - 1] = '\0';
    record.szAddress[sizeof(record.szAddress) - 1] = '\0';
    record.szPhone[sizeof(record.szPhone) - 1] = '\0';
    for (auto& name : record.szNames)
        name[kChNameSize - 1] = '\0';
    return true;
}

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
    if (!r.ok() || memcmp(magic, kChNameMagic, kChNameMagicSize) != 0)
        return false;
    int32_t announced = static_cast<int32_t>(count);
    if (announced <= 0)
        return true;
    // Never trust the count for the allocation: the bytes present bound it.
    size_t present = r.remaining() / sizeof(tagChNameRecord);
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
    std::vector<uint8_t> out;
    out.reserve(kChNameHeaderSize + records.size() * sizeof(tagChNameRecord));
    PutRaw(out, kChNameMagic, kChNameMagicSize);
    PutLE32(out, static_cast<uint32_t>(records.size()));
    for (const tagChNameRecord& record : records) {
        PutRaw(out, record.szSerial, sizeof(record.szSerial));
        PutRaw(out, record.Mac, sizeof(record.Mac));
        PutRaw(out, record.szAddress, sizeof(record.szAddress));
        PutLE32(out, static_cast<uint32_t>(record.nPort));
        PutLE32(out, static_cast<uint32_t>(record.bDialOut));
        PutRaw(out, record.szPhone, sizeof(record.szPhone));
        PutRaw(out, record.szNames, sizeof(record.szNames));
        PutLE32(out, record.nLink);
    }
    return out;
}

bool ChNameMatches(const tagChNameRecord& record, const tagChNameRecord& key)
{
    if (record.szSerial[0] != '\0' && SameText(record.szSerial, key.szSerial))
        return true;
    if (!IsMacZero(record.Mac) && memcmp(record.Mac, key.Mac, sizeof(record.Mac)) == 0)
        return true;
    if (key.bDialOut != 0)
        return record.bDialOut != 0 && SameText(record.szPhone, key.szPhone);
    if (record.bDialOut != 0)
        return false;
    return SameText(record.szAddress, key.szAddress) && record.nPort == key.nPort;
}
