/*
 * Puts this program's variants in front of the shared playback codec. The functions here handle
 * the password change and the two replies that are read differently, and hand other messages to
 * the global function of the same name, which is why calls are written with :: or brimlet::. A
 * password change is built by NewPasswordChangeMsg, measured and encoded by PBMsgLength and
 * MarshallPBMsg, and wiped by FreePBMsg.
 */
#include "brimlet/PBProtocol.h"

#include "solvik/FrameBlock.h"
#include "protocol/ByteReader.h"
#include "protocol/DeviceUtil.h"
#include "protocol/Md4.h"
#include "protocol/WireFormat.h"

#include <cstring>

namespace brimlet {

namespace {

constexpr size_t kFieldSize = 16;

// The password change keeps its three 16-byte fields in the request body.
struct tagPasswordFields {
    char user[kFieldSize];
    char oldPassword[kFieldSize];
    char newPassword[kFieldSize];
};
static_assert(sizeof(tagPasswordFields) <= sizeof(tagDVrReqMsg::body), "password fields fit the request");

// The field is padded with zeros, and a null text gives an empty field. A text of 16 characters or
// more fills it completely and leaves no terminator, so readers must not treat the field as a C
// string.
void CopyField(char out[kFieldSize], const char* text)
{
    std::memset(out, 0, kFieldSize);
    if (text)
        std::strncpy(out, text, kFieldSize);
}

void PutDigest(uint8_t* buffer, int& offset, const char field[kFieldSize])
{
    // One byte longer than the field, so that a full 16-character field still ends in a zero for
    // DigestField.
    char text[kFieldSize + 1] = {};
    std::memcpy(text, field, kFieldSize);
    uint8_t digest[kDigestSize];
    // No process-wide lock: the digest keeps no shared state, and two
    // clients may encode at once.
    DigestField(text, digest);
    PutBytes(buffer, offset, digest, kDigestSize);
}

}  // namespace

tagPBHddStatus* DecodeHddStatus(const uint8_t* body, size_t length, const tagBlockHeap& heap)
{
    return DecodeHddStatusWords(body, length, heap, true);
}

tagPBContentList* DecodeContentList(const uint8_t* body, size_t length, const tagBlockHeap& heap)
{
    CByteReader reader(body, length);
    // The table words that follow the entries are optional.
    auto* list = DecodeContentHead<tagPBContentList>(reader, 0, heap);
    if (!list)
        return nullptr;
    // Stops at the last whole word: with 10 bytes left, two words are read and the last 2 bytes
    // are ignored.
    for (int i = 0; i < kContentTableWords && reader.remaining() >= 4; ++i)
        reader.GetU32(list->events[i]);
    return list;
}

void FreeContentList(tagPBContentList* list, const tagBlockHeap& heap)
{
    if (!list)
        return;
    // The entries are a separate allocation reached through the list, so they go before it.
    FreeContentItems(list->items, list->count, heap);
    heap.release(list);
}

tagDVrReqMsg* NewPasswordChangeMsg(const char* user, const char* oldPassword, const char* newPassword)
{
    tagDVrReqMsg* request = NewReqMsg(REQ_PB_PASSWORD);
    if (!request)
        return nullptr;
    tagPasswordFields fields;
    CopyField(fields.user, user);
    CopyField(fields.oldPassword, oldPassword);
    CopyField(fields.newPassword, newPassword);
    std::memcpy(request->body.raw, &fields, sizeof(fields));
    return request;
}

void FreePBMsg(tagDVrReqMsg* request)
{
    if (request && request->command == REQ_PB_PASSWORD)
        std::memset(&request->body, 0, sizeof(request->body));
    ::FreePBMsg(request);
}

int PBMsgLength(const tagDVrReqMsg* request)
{
    // Must match what MarshallPBMsg writes after the header: two digests and the scrambled field,
    // 48 bytes.
    if (request && request->command == REQ_PB_PASSWORD)
        return kNetMsgHeaderSize + 3 * 16;
    return ::PBMsgLength(request);
}

int MarshallPBMsg(uint8_t* buffer, int& offset, const tagDVrReqMsg* request, int capacity)
{
    if (!request || request->command != REQ_PB_PASSWORD)
        return ::MarshallPBMsg(buffer, offset, request, capacity);
    const int length = brimlet::PBMsgLength(request);
    // Capacity counts from the start of the buffer, not from offset. With capacity 120 and offset
    // 100 only 20 bytes remain, so the result is 0 and nothing is written.
    if (offset < 0 || length > capacity - offset)
        return 0;
    // Scrambling works in place, so it is done on a copy. The request keeps its fields unchanged
    // and can be encoded again with the same result.
    tagPasswordFields fields;
    std::memcpy(&fields, request->body.raw, sizeof(fields));
    const int start = offset;
    BeginMessage(buffer, offset, request->command, request->status);
    PutDigest(buffer, offset, fields.user);
    PutDigest(buffer, offset, fields.oldPassword);
    ScrambleField16(fields.newPassword);
    PutBytes(buffer, offset, fields.newPassword, kFieldSize);
    std::memset(&fields, 0, sizeof(fields));
    return EndMessage(buffer, start, offset);
}

std::vector<uint8_t> BuildLocalDiskStatusReply(const tagLocalDiskStatus& status)
{
    uint8_t message[kNetMsgHeaderSize + 36];
    int offset = 0;
    BeginMessage(message, offset, ReplyOf(REQ_PB_HDDSTATUS), 0);
    // Whole thousands, rounded down: 2,500,999 bytes are sent as 2500.
    PutU32(message, offset, static_cast<uint32_t>(status.fileSize / 1000));
    PutU32(message, offset, 0);
    PutU32(message, offset, status.firstTime);
    PutU32(message, offset, status.firstMicros);
    PutU32(message, offset, status.lastTime);
    PutU32(message, offset, status.lastMicros);
    PutU32(message, offset, status.startTime ? status.startTime : status.firstTime);
    PutU32(message, offset, status.entryCount);
    PutU16(message, offset, status.timeZone);
    PutU16(message, offset, status.dstFlag);
    const int n = EndMessage(message, 0, offset);
    return std::vector<uint8_t>(message, message + n);
}

void ArchiveNameFromPath(const char* path, char out[512])
{
    std::memset(out, 0, 512);
    if (!path)
        return;
    const char* name = std::strrchr(path, '\\');
    name = name ? name + 1 : path;
    size_t length = std::strlen(name);
    // Four characters are cut whatever they are: "D:\rec\gate.arc" gives "gate", and a component
    // of four characters or fewer gives an empty name. The limit of 511 keeps the final zero.
    length = length > 4 ? length - 4 : 0;
    if (length > 511)
        length = 511;
    std::memcpy(out, name, length);
}

bool DispatchPBMessage(const tagNetMsgHeader& header, const uint8_t* body, size_t length, const tagBlockHeap& heap,
                       IOwnerSink& owner)
{
    // Each decoder is paired with the release function for what it allocates; the content list
    // needs its own because its entries are a separate block.
    switch (header.command) {
    case ReplyOf(REQ_PB_HDDSTATUS):
        return DispatchRecordReply(header, body, length, heap, owner, WM_PB_HDDSTATUS, brimlet::DecodeHddStatus,
                                   ReleasePlainRecord<tagPBHddStatus>);
    case ReplyOf(REQ_PB_CONTENTS):
        return DispatchRecordReply(header, body, length, heap, owner, WM_PB_CONTENTS, brimlet::DecodeContentList,
                                   brimlet::FreeContentList);
    default:
        return ::DispatchPBMessage(header, body, length, heap, owner);
    }
}

}  // namespace brimlet
