/*
 * Converts between the registration protocol's structures and their masked bytes. One template
 * walk per layout serves reading and writing alike, so the two directions share a single field
 * order. BuildNlxRequest walks with a writer and masks last, while the readers unmask a copy first
 * and walk that. On receipt the head must be read before its records, because its mask byte is
 * what ReadNlxRecord needs. A record then becomes an NLX_NODE through one of the two Make
 * functions, and ConvertNlxNode adds the numeric address and MAC.
 */
#include "orbisk/NlxProtocol.h"

#include "orbisk/SiteFileFormat.h"

#include "protocol/FieldWalk.h"
#include "protocol/DeviceUtil.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// The head's and a record's field orders, walked for reading and for
// writing (protocol/FieldWalk.h); words are little-endian.
template <class Io, class Head>
void WalkNlxHead(Io& io, Head& h)
{
    // The three words and the kind take bytes 0 to 12, which puts the mask at byte 13, where
    // kNlxMaskOffset expects it. Fields and skips add up to 40 bytes, so a changed width moves all
    // that follows.
    io.U32(h.startMark);
    io.U32(h.modelWord);
    io.U32(h.secondMark);
    io.U8(h.kind);
    io.U8(h.mask);
    io.Skip(2);
    io.U32(h.fieldBits);
    io.U32(h.bodyLength);
    io.U32(h.total);
    io.U32(h.startIndex);
    io.U32(h.count);
    io.Skip(4);
}

// A record as an answer carries it (up to search text 1), as an FTP
// request carries it (all of it) or as a UDP request does (no fourth word:
// the search texts follow the third).
enum class NlxRecordForm { Answer, FtpRequest, UdpRequest };

// The seven texts take 548 bytes and the first three words 12, giving 560. An answer adds word 4
// and search text 1 for 580, an FTP request also search text 2 for 596, and a UDP request just the
// two search texts for 592.
template <class Io, class Record>
void WalkNlxRecord(Io& io, Record& r, NlxRecordForm form)
{
    io.Text(r.identifier, sizeof r.identifier);
    io.Text(r.model, sizeof r.model);
    io.Text(r.textC, sizeof r.textC);
    io.Text(r.name, sizeof r.name);
    io.Text(r.serial, sizeof r.serial);
    io.Text(r.macText, sizeof r.macText);
    io.Text(r.addressText, sizeof r.addressText);
    io.U32(r.word1);
    io.U32(r.word2);
    io.U32(r.word3);
    if (form != NlxRecordForm::UdpRequest)
        io.U32(r.word4);
    io.Text(r.searchText1, sizeof r.searchText1);
    if (form != NlxRecordForm::Answer)
        io.Text(r.searchText2, sizeof r.searchText2);
}

// A fixed field into a node text, which always keeps its final zero.
template <size_t N, size_t M>
void CopyText(char (&to)[N], const char (&from)[M])
{
    // At most N - 1 characters are copied and the gap up to the last byte is not cleared, so the
    // target must be zeroed beforehand, as both Make functions do. A 32-byte serial with no zero
    // byte keeps its first 31 characters.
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
    // A field counts as filled when its first character is not zero. Identifier and MAC text
    // together give 0x01 | 0x20 = 0x21.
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
    tagNlxHead head = {};
    head.startMark = kNlxMark;
    head.modelWord = modelWord;
    head.secondMark = kNlxMark;
    head.kind = kNlxKindSearch;
    head.mask = 0;  // written by the masking
    head.fieldBits = NlxFieldBits(r);
    head.bodyLength = static_cast<uint32_t>(body);
    head.startIndex = startIndex;
    head.count = count;

    CByteWriter w(out, static_cast<size_t>(total));
    CFieldWriter io(w, ByteOrder::kLittle);
    WalkNlxHead(io, head);
    WalkNlxRecord(io, r, transport == NlxTransport::Ftp ? NlxRecordForm::FtpRequest : NlxRecordForm::UdpRequest);
    // Catches a walk that no longer agrees with the size constants: 636 bytes for FTP, 632 for
    // UDP.
    if (!w.ok() || w.offset() != static_cast<size_t>(total))
        return 0;
    MaskNlxMessage(out, w.offset(), mask);
    return total;
}

bool ReadNlxHead(const uint8_t* data, size_t size, tagNlxHead& out)
{
    std::memset(&out, 0, sizeof(out));
    if (size < static_cast<size_t>(kNlxHeadSize))
        return false;
    uint8_t head[kNlxHeadSize];
    std::memcpy(head, data, sizeof(head));
    const uint8_t mask = head[kNlxMaskOffset];
    // This also turns byte 13 into 0, since it is combined with itself, so the mask is put back
    // before the walk reads it into out.mask.
    XorNlxBytes(head, sizeof(head), mask);
    head[kNlxMaskOffset] = mask;

    CByteReader r(head, sizeof(head));
    CFieldReader io(r, ByteOrder::kLittle);
    WalkNlxHead(io, out);
    return r.ok();
}

bool ReadNlxRecord(const uint8_t* data, size_t size, uint8_t mask, tagNlxRecord& out)
{
    std::memset(&out, 0, sizeof(out));
    if (size < static_cast<size_t>(kNlxRecordSize))
        return false;
    uint8_t record[kNlxRecordSize];
    std::memcpy(record, data, sizeof(record));
    // A record carries no mask of its own; the caller passes the one from the head. Working on a
    // copy leaves the receive buffer masked.
    XorNlxBytes(record, sizeof(record), mask);

    CByteReader r(record, sizeof(record));
    CFieldReader io(r, ByteOrder::kLittle);
    WalkNlxRecord(io, out, NlxRecordForm::Answer);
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
    // Folds the low 32 bits into one byte: 0x01020304 gives 0x04. Equal bytes such as 0x01010101
    // cancel to 0, which would leave a message unmasked, so 0x6B stands in.
    uint8_t mask = static_cast<uint8_t>(ticks ^ (ticks >> 8) ^ (ticks >> 16) ^ (ticks >> 24));
    return mask ? mask : 0x6B;
}
