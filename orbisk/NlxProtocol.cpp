#include "orbisk/NlxProtocol.h"

#include "orbisk/SiteFileFormat.h"

#include "protocol/ByteReader.h"
#include "protocol/DeviceUtil.h"
#include "protocol/WireFormat.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// A text into its zero-padded field of n bytes, as far as it fits.
void PutText(uint8_t* buffer, int& offset, const char* text, size_t n)
{
    const size_t len = strnlen(text, n);
    std::memcpy(buffer + offset, text, len);
    std::memset(buffer + offset + len, 0, n - len);
    offset += static_cast<int>(n);
}

// A fixed field into a node text, which always keeps its final zero.
template <size_t N, size_t M>
void CopyText(char (&to)[N], const char (&from)[M])
{
    const size_t n = (N - 1 < M ? N - 1 : M);
    std::memcpy(to, from, strnlen(from, n));
    to[N - 1] = 0;
}

template <size_t N>
void CopyTextZ(char (&to)[N], const char* from)
{
    if (from)
        std::memcpy(to, from, strnlen(from, N - 1));
    to[N - 1] = 0;
}

bool Filled(const char* field, size_t n) { return n > 0 && field[0] != 0; }

}  // namespace

void MaskNlxMessage(uint8_t* message, size_t size, uint8_t mask)
{
    for (size_t i = 0; i < size; ++i)
        if (i != kNlxMaskOffset)
            message[i] ^= mask;
    if (size > kNlxMaskOffset)
        message[kNlxMaskOffset] = mask;
}

void XorNlxBytes(uint8_t* data, size_t size, uint8_t mask)
{
    for (size_t i = 0; i < size; ++i)
        data[i] ^= mask;
}

uint32_t NlxFieldBits(const tagNlxRecord& r)
{
    uint32_t bits = 0;
    if (Filled(r.identifier, sizeof(r.identifier)))
        bits |= NLX_FIELD_IDENTIFIER;
    if (Filled(r.serial, sizeof(r.serial)))
        bits |= NLX_FIELD_SERIAL;
    if (Filled(r.macText, sizeof(r.macText)))
        bits |= NLX_FIELD_MAC;
    if (Filled(r.searchText2, sizeof(r.searchText2)))
        bits |= NLX_FIELD_TEXT2;
    if (Filled(r.searchText1, sizeof(r.searchText1)))
        bits |= NLX_FIELD_TEXT1;
    return bits;
}

int BuildNlxRequest(uint8_t* out, size_t size, NlxTransport transport, uint32_t modelWord, const tagNlxRecord& r,
                    uint32_t startIndex, uint32_t count, uint8_t mask)
{
    const int body = transport == NlxTransport::Ftp ? kNlxFtpBodySize : kNlxUdpBodySize;
    const int total = kNlxHeadSize + body;
    if (size < static_cast<size_t>(total))
        return 0;
    int at = 0;
    PutLE32(out, at, kNlxMark);
    PutLE32(out, at, modelWord);
    PutLE32(out, at, kNlxMark);
    PutU8(out, at, kNlxKindSearch);
    PutU8(out, at, 0);  // mask, written by the masking
    PutZeros(out, at, 2);
    PutLE32(out, at, NlxFieldBits(r));
    PutLE32(out, at, static_cast<uint32_t>(body));
    PutLE32(out, at, 0);  // total
    PutLE32(out, at, startIndex);
    PutLE32(out, at, count);
    PutLE32(out, at, 0);

    PutText(out, at, r.identifier, sizeof(r.identifier));
    PutText(out, at, r.model, sizeof(r.model));
    PutText(out, at, r.textC, sizeof(r.textC));
    PutText(out, at, r.name, sizeof(r.name));
    PutText(out, at, r.serial, sizeof(r.serial));
    PutText(out, at, r.macText, sizeof(r.macText));
    PutText(out, at, r.addressText, sizeof(r.addressText));
    PutLE32(out, at, r.word1);
    PutLE32(out, at, r.word2);
    PutLE32(out, at, r.word3);
    if (transport == NlxTransport::Ftp)
        PutLE32(out, at, r.word4);  // the UDP body carries the search texts here
    PutText(out, at, r.searchText1, sizeof(r.searchText1));
    PutText(out, at, r.searchText2, sizeof(r.searchText2));

    MaskNlxMessage(out, static_cast<size_t>(at), mask);
    return at;
}

bool ReadNlxHead(const uint8_t* data, size_t size, tagNlxHead& out)
{
    std::memset(&out, 0, sizeof(out));
    if (size < static_cast<size_t>(kNlxHeadSize))
        return false;
    uint8_t head[kNlxHeadSize];
    std::memcpy(head, data, sizeof(head));
    const uint8_t mask = head[kNlxMaskOffset];
    XorNlxBytes(head, sizeof(head), mask);
    head[kNlxMaskOffset] = mask;

    CByteReader r(head, sizeof(head));
    r.GetLE32(out.startMark);
    r.GetLE32(out.modelWord);
    r.GetLE32(out.secondMark);
    r.GetU8(out.kind);
    r.GetU8(out.mask);
    r.Skip(2);
    r.GetLE32(out.fieldBits);
    r.GetLE32(out.bodyLength);
    r.GetLE32(out.total);
    r.GetLE32(out.startIndex);
    r.GetLE32(out.count);
    return r.ok();
}

bool ReadNlxRecord(const uint8_t* data, size_t size, uint8_t mask, tagNlxRecord& out)
{
    std::memset(&out, 0, sizeof(out));
    if (size < static_cast<size_t>(kNlxRecordSize))
        return false;
    uint8_t record[kNlxRecordSize];
    std::memcpy(record, data, sizeof(record));
    XorNlxBytes(record, sizeof(record), mask);

    CByteReader r(record, sizeof(record));
    r.GetBytes(out.identifier, sizeof(out.identifier));
    r.GetBytes(out.model, sizeof(out.model));
    r.GetBytes(out.textC, sizeof(out.textC));
    r.GetBytes(out.name, sizeof(out.name));
    r.GetBytes(out.serial, sizeof(out.serial));
    r.GetBytes(out.macText, sizeof(out.macText));
    r.GetBytes(out.addressText, sizeof(out.addressText));
    r.GetLE32(out.word1);
    r.GetLE32(out.word2);
    r.GetLE32(out.word3);
    r.GetLE32(out.word4);
    r.GetBytes(out.searchText1, sizeof(out.searchText1));
    return r.ok();
}

void MakeNlxNodeFtp(const tagNlxRecord& record, const char* serverAddress, NLX_NODE& out)
{
    std::memset(&out, 0, sizeof(out));
    CopyTextZ(out.serverAddress, serverAddress);
    CopyText(out.identifier, record.identifier);
    CopyText(out.model, record.model);
    CopyText(out.name, record.name);
    CopyText(out.serial, record.serial);
    CopyText(out.macText, record.macText);
    for (char& c : out.macText)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    CopyText(out.addressText, record.addressText);
}

void MakeNlxNodeUdp(const tagNlxRecord& record, const char* senderAddress, NLX_NODE& out)
{
    std::memset(&out, 0, sizeof(out));
    CopyTextZ(out.serverAddress, senderAddress);
    CopyText(out.identifier, record.identifier);
    CopyText(out.model, record.model);
    CopyText(out.name, record.name);
    CopyText(out.serial, record.serial);
    CopyText(out.macText, record.macText);
    CopyText(out.addressText, record.addressText);
    out.word1 = record.word1;
}

void ConvertNlxNode(NLX_NODE& node)
{
    node.addressText[sizeof(node.addressText) - 1] = 0;
    node.macText[sizeof(node.macText) - 1] = 0;
    node.address = ParseDottedNumbers(node.addressText);
    for (char& c : node.macText)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A part that does not parse leaves it and the rest 0.
    ParseMacText(node.macText, sizeof node.macText, node.mac);
}

uint8_t NlxMaskFromTime(uint64_t ticks)
{
    uint8_t mask = static_cast<uint8_t>(ticks ^ (ticks >> 8) ^ (ticks >> 16) ^ (ticks >> 24));
    return mask ? mask : 0x6B;
}
