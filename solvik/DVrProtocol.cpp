/*
 * Encodes requests into wire messages and decodes reply bodies into heap records. A request is
 * built by a New function, sized by a Length function, written by a Marshall function and released
 * by a Free function; its command code selects the part of the body used at each step, so it must
 * not change in between. The Put calls are given no capacity, so the computed lengths guard the
 * buffer and must match what is written. Replies are read through CByteReader into blocks from the
 * caller's heap, which must also release them.
 */
#include "solvik/DVrProtocol.h"

#include "solvik/FrameBlock.h"
#include "protocol/ByteReader.h"
#include "protocol/Md4.h"
#include "protocol/WireFormat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Blocks come back zeroed, which the decoders count on for pointers and counts they have not set
// yet. A request for 0 bytes asks for 1, because calloc may return null for 0 and that would read
// as a failure.
void* CrtAlloc(size_t bytes) { return std::calloc(1, bytes ? bytes : 1); }
void CrtRelease(void* block) { std::free(block); }

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8 and 0 stays 0.
int PaddedCount(uint32_t channels) { return static_cast<int>((channels + 3) & ~3u); }

bool IsServiceCode(uint16_t command)
{
    return command == REQ_ADD_SERVICE || command == REQ_MODIFY_SERVICE || command == REQ_DELETE_SERVICE;
}

void PutDigests(uint8_t* buffer, int& offset, const UserInfoParm& user)
{
    // The fields need not be terminated: a 16-character name fills one.
    PutFieldDigests(buffer, offset, user.user, user.password);
}

}  // namespace

const tagBlockHeap& CrtBlockHeap()
{
    static const tagBlockHeap heap = {CrtAlloc, CrtRelease};
    return heap;
}

// The zeroed block leaves pointers in the body null until they are set, so the Free functions can
// take a half-built request. Null comes back when memory runs out.
tagDVrReqMsg* NewReqMsg(uint16_t command, uint16_t status)
{
    auto* request = static_cast<tagDVrReqMsg*>(std::calloc(1, sizeof(tagDVrReqMsg)));
    if (request) {
        request->command = command;
        request->status = status;
    }
    return request;
}

// Gives the size of the encoded message, header included. 0 means the request cannot be sent: it
// is null, has a command unknown here or is a frame without its block.
int LiveMsgLength(const tagDVrReqMsg* request)
{
    if (!request)
        return 0;
    switch (request->command) {
    case REQ_LIVE_LOGIN:
    case REQ_LIVE_VERSION:
    case REQ_LIVE_CONTENTS:
        return kNetMsgHeaderSize + 2 * kDigestSize;
    case REQ_LIVE_LOGOUT:
    case REQ_KEEPALIVE:
        return kNetMsgHeaderSize;
    case REQ_RELAY:
        return kNetMsgHeaderSize + 4;
    case REQ_ADD_SERVICE:
    case REQ_MODIFY_SERVICE:
    case REQ_DELETE_SERVICE: {
        // The arithmetic is 64-bit because count may be huge: 0x40000000 entries of 4 bytes would
        // wrap to 0 in 32 bits. A total past the int range is reported as 0x7FFFFFFF, which the
        // capacity test then refuses.
        const uint64_t entry = 4 + (request->body.service.serviceType == FRAME_VIDEO ? kVideoParmSize : 0);
        const uint64_t total = kNetMsgHeaderSize + 4 + entry * request->body.service.count;
        return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
    }
    case REQ_FRAME:
        if (!request->body.audio)
            return 0;
        return static_cast<int>(kNetMsgHeaderSize + kFrameBodyHead + kEtcRecordHead +
                                std::min<uint64_t>(request->body.audio->length, 0x7FFF0000));
    case REQ_FRAME_ACK:
        return kNetMsgHeaderSize + 2;
    default:
        return 0;
    }
}

int PBMsgLength(const tagDVrReqMsg* request)
{
    if (!request)
        return 0;
    switch (request->command) {
    case REQ_PB_LOGIN:
        return kNetMsgHeaderSize + 2 * kDigestSize;
    case REQ_PB_VERSION:
    case REQ_PB_LOGOUT:
    case REQ_PB_HDDSTATUS:
    case REQ_PB_CONTENTS:
    case REQ_PB_KEEPALIVE:
        return kNetMsgHeaderSize;
    case REQ_PB_DELETE:
    case REQ_PB_LOG:
    case REQ_PB_REGIONSIZE:
        return kNetMsgHeaderSize + 8;
    case REQ_PB_PLAYCTRL: {
        // Six words, the channel count and the padded channel bytes: 5 channels add 24 + 4 + 8 =
        // 36 bytes to the header. The count is capped before padding because PaddedCount returns
        // an int.
        const uint64_t total = kNetMsgHeaderSize + 6 * 4 + 4 + static_cast<uint64_t>(PaddedCount(
                                                                     request->body.play.channelCount > 0x7FFFFFF0
                                                                         ? 0x7FFFFFF0
                                                                         : request->body.play.channelCount));
        return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
    }
    default:
        return 0;
    }
}

// Appends the message at offset and moves offset past it. It returns 0, with offset unchanged,
// when the request cannot be encoded or does not fit the space left.
int MarshallLiveMsg(uint8_t* buffer, int& offset, const tagDVrReqMsg* request, int capacity)
{
    const int length = LiveMsgLength(request);
    if (length == 0 || offset < 0 || length > capacity - offset)
        return 0;
    const int start = offset;
    BeginMessage(buffer, offset, request->command, request->status);
    switch (request->command) {
    case REQ_LIVE_LOGIN:
    case REQ_LIVE_VERSION:
    case REQ_LIVE_CONTENTS:
        PutDigests(buffer, offset, request->body.user);
        break;
    case REQ_RELAY:
        PutU32(buffer, offset, request->body.relayBits);
        break;
    case REQ_ADD_SERVICE:
    case REQ_MODIFY_SERVICE:
    case REQ_DELETE_SERVICE: {
        const auto& service = request->body.service;
        PutU32(buffer, offset, service.count);
        for (uint32_t i = 0; i < service.count; ++i) {
            const tagReqServiceItem& item = service.items[i];
            PutU16(buffer, offset, item.content);
            PutU16(buffer, offset, item.parmLength);
            if (service.serviceType == FRAME_VIDEO) {
                // An item without parameters goes out as zeros. The 4 bytes and two words written
                // here must add up to kVideoParmSize, the size that LiveMsgLength reserved.
                tagReqVideoParm parm = {};
                if (item.parm)
                    parm = *item.parm;
                PutBytes(buffer, offset, parm.bytes, 4);
                PutU32(buffer, offset, parm.word1);
                PutU32(buffer, offset, parm.word2);
            }
        }
        break;
    }
    case REQ_FRAME:
        if (EncodeUpstreamAudio(buffer, offset, *request->body.audio, capacity - offset) == 0) {
            // The header is already in the buffer; moving offset back discards it.
            offset = start;
            return 0;
        }
        break;
    case REQ_FRAME_ACK:
        PutU16(buffer, offset, request->body.ackCode);
        break;
    default:
        break;
    }
    return EndMessage(buffer, start, offset);
}

int MarshallPBMsg(uint8_t* buffer, int& offset, const tagDVrReqMsg* request, int capacity)
{
    const int length = PBMsgLength(request);
    if (length == 0 || offset < 0 || length > capacity - offset)
        return 0;
    const int start = offset;
    BeginMessage(buffer, offset, request->command, request->status);
    switch (request->command) {
    case REQ_PB_LOGIN:
        PutDigests(buffer, offset, request->body.user);
        break;
    case REQ_PB_DELETE:
    case REQ_PB_LOG:
    case REQ_PB_REGIONSIZE:
        PutU32(buffer, offset, request->body.range.from);
        PutU32(buffer, offset, request->body.range.to);
        break;
    case REQ_PB_PLAYCTRL: {
        const tagPBCtrlParm& play = request->body.play;
        PutU32(buffer, offset, play.command);
        PutU32(buffer, offset, play.speed);
        PutU32(buffer, offset, play.windowStart);
        PutU32(buffer, offset, play.windowEnd);
        PutU32(buffer, offset, play.position);
        PutU32(buffer, offset, play.flags);
        // The count on the wire is the padded one, so the channel block fills whole words. With 5
        // channels the count is 8, followed by the 5 channel bytes and three of 0xFF.
        const int padded = PaddedCount(play.channelCount);
        PutU32(buffer, offset, static_cast<uint32_t>(padded));
        if (play.channelCount && play.channels)
            PutBytes(buffer, offset, play.channels, static_cast<int>(play.channelCount));
        else
            PutZeros(buffer, offset, static_cast<int>(play.channelCount));
        for (int i = static_cast<int>(play.channelCount); i < padded; ++i)
            PutU8(buffer, offset, 0xFF);
        break;
    }
    default:
        break;
    }
    return EndMessage(buffer, start, offset);
}

void FreeLiveMsg(tagDVrReqMsg* request)
{
    if (!request)
        return;
    // The items test matters when the item table could not be allocated: count is already set, and
    // the loop would walk a null table. A parm not yet allocated is null, which free accepts.
    if (IsServiceCode(request->command) && request->body.service.items) {
        for (uint32_t i = 0; i < request->body.service.count; ++i)
            std::free(request->body.service.items[i].parm);
        std::free(request->body.service.items);
    } else if (request->command == REQ_FRAME) {
        std::free(request->body.audio);
    }
    std::free(request);
}

void FreePBMsg(tagDVrReqMsg* request)
{
    if (!request)
        return;
    if (request->command == REQ_PB_PLAYCTRL && request->body.play.channelCount)
        std::free(request->body.play.channels);
    std::free(request);
}

// The link setting travels in the header's status field, cut to 16 bits: 0x10001 would go out as
// 1. The credentials are held as given and become digests when the message is encoded.
tagDVrReqMsg* NewLoginMsg(uint16_t command, const UserInfoParm& user, uint32_t slowLink)
{
    tagDVrReqMsg* request = NewReqMsg(command, static_cast<uint16_t>(slowLink & 0xFFFF));
    if (request)
        request->body.user = user;
    return request;
}

// Makes a deep copy, so the caller keeps its items and may free them after the call. Null means
// that items are missing for a non-zero count, the message would be too long or memory ran out.
tagDVrReqMsg* NewServiceMsg(uint16_t command, const tagReqServiceParm& parm)
{
    if (parm.count && !parm.items)
        return nullptr;
    tagDVrReqMsg* request = NewReqMsg(command);
    if (!request)
        return nullptr;
    request->body.service.serviceType = parm.serviceType;
    request->body.service.count = parm.count;
    // LiveMsgLength needs the type and count set above. Testing here also bounds count before it
    // sizes the table; the plain free is enough because nothing hangs on the request yet.
    if (LiveMsgLength(request) > kLiveSendBufferSize) {
        std::free(request);
        return nullptr;
    }
    if (parm.count) {
        auto* items = static_cast<tagReqServiceItem*>(std::calloc(parm.count, sizeof(tagReqServiceItem)));
        // Stored before the test and the loop so that FreeLiveMsg can find the table if a later
        // allocation fails; entries not reached yet hold null parms.
        request->body.service.items = items;
        if (!items) {
            FreeLiveMsg(request);
            return nullptr;
        }
        for (uint32_t i = 0; i < parm.count; ++i) {
            items[i].content = parm.items[i].content;
            if (parm.serviceType == FRAME_VIDEO) {
                items[i].parmLength = kVideoParmSize;
                items[i].parm = static_cast<tagReqVideoParm*>(std::calloc(1, sizeof(tagReqVideoParm)));
                if (!items[i].parm) {
                    FreeLiveMsg(request);
                    return nullptr;
                }
                if (parm.items[i].parm)
                    *items[i].parm = *parm.items[i].parm;
            }
        }
    }
    return request;
}

tagDVrReqMsg* NewPlayCtrlMsg(const tagPBCtrlParm& parm)
{
    if (parm.channelCount > static_cast<uint32_t>(kMaxPlayChannels) || (parm.channelCount && !parm.channels))
        return nullptr;
    tagDVrReqMsg* request = NewReqMsg(REQ_PB_PLAYCTRL);
    if (!request)
        return nullptr;
    request->body.play = parm;
    // The assignment above also copied the caller's pointer. Clearing it keeps FreePBMsg from
    // freeing memory that the caller owns.
    request->body.play.channels = nullptr;
    if (parm.channelCount) {
        auto* copy = static_cast<uint8_t*>(std::calloc(PaddedCount(parm.channelCount), 1));
        if (!copy) {
            std::free(request);
            return nullptr;
        }
        std::memcpy(copy, parm.channels, parm.channelCount);
        request->body.play.channels = copy;
    }
    return request;
}

// ---- replies --------------------------------------------------------------

bool DecodeLoginReply(const uint8_t* body, size_t length, uint16_t& timeZone, uint16_t& dstFlag)
{
    // The outputs are written only after both words are in, so a short body leaves them alone.
    // Bytes after the first four are ignored.
    CByteReader reader(body, length);
    uint16_t zone = 0, dst = 0;
    reader.GetU16(zone);
    reader.GetU16(dst);
    if (!reader.ok())
        return false;
    timeZone = zone;
    dstFlag = dst;
    return true;
}

tagPBVersion* DecodePBVersion(const uint8_t* body, size_t length, const tagBlockHeap& heap)
{
    CByteReader reader(body, length);
    tagPBVersion version = {};
    reader.GetBytes(version.text1, sizeof(version.text1));
    reader.GetBytes(version.text2, sizeof(version.text2));
    if (!reader.ok())
        return nullptr;
    return CopyToHeap(version, heap);
}

tagPBHddStatus* DecodeHddStatus(const uint8_t* body, size_t length, const tagBlockHeap& heap)
{
    return DecodeHddStatusWords(body, length, heap, false);
}

// Reads 28 bytes, or 36 when micros adds a word after firstTime and another after lastTime;
// without micros those two fields stay 0. The calls must keep the wire order.
tagPBHddStatus* DecodeHddStatusWords(const uint8_t* body, size_t length, const tagBlockHeap& heap, bool micros)
{
    CByteReader reader(body, length);
    tagPBHddStatus status = {};
    reader.GetU32(status.diskSize);
    reader.GetU32(status.freeSpace);
    reader.GetU32(status.firstTime);
    if (micros)
        reader.GetU32(status.firstTimeUs);
    reader.GetU32(status.lastTime);
    if (micros)
        reader.GetU32(status.lastTimeUs);
    reader.GetU32(status.startTime);
    reader.GetU32(status.recordCount);
    reader.GetU16(status.timeZone);
    reader.GetU16(status.dstFlag);
    if (!reader.ok())
        return nullptr;
    return CopyToHeap(status, heap);
}

tagPBContentList* DecodeContentList(const uint8_t* body, size_t length, const tagBlockHeap& heap)
{
    CByteReader reader(body, length);
    // The 128 bytes of event codes follow the items.
    auto* list = DecodeContentHead<tagPBContentList>(reader, kEventCodeCount * 4, heap);
    if (!list)
        return nullptr;
    for (uint32_t& code : list->events)
        reader.GetU32(code);
    if (!reader.ok()) {
        FreeContentList(list, heap);
        return nullptr;
    }
    return list;
}

// Reads count items, each a word, a data length and that many bytes. A count of 0 succeeds with
// items null; on failure whatever was allocated here is released and items stays null.
bool DecodeContentItems(CByteReader& reader, uint16_t count, const tagBlockHeap& heap, tagContentItem*& items)
{
    items = nullptr;
    if (!count)
        return true;
    auto* entries = static_cast<tagContentItem*>(heap.alloc(sizeof(tagContentItem) * count));
    if (!entries)
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        tagContentItem& item = entries[i];
        uint16_t word = 0, dataLength = 0;
        reader.GetU16(word);
        reader.GetU16(dataLength);
        const uint8_t* data = reader.Take(dataLength);
        if (!reader.ok()) {
            // Passing i limits the release to entries already complete: a failure at i = 2 frees
            // the data of entries 0 and 1, then the table.
            FreeContentItems(entries, i, heap);
            return false;
        }
        item.word = word;
        item.kind = GroupKind(word);
        item.flag = GroupFlag(word);
        item.channel = GroupChannel(word);
        item.length = dataLength;
        // An item without data keeps the pointer its block came with, so the heap must return
        // zeroed memory for the later release to work.
        if (dataLength) {
            item.data = static_cast<uint8_t*>(heap.alloc(dataLength));
            if (!item.data) {
                FreeContentItems(entries, i, heap);
                return false;
            }
            std::memcpy(item.data, data, dataLength);
        }
    }
    items = entries;
    return true;
}

bool DecodeTwoWords(const uint8_t* body, size_t length, uint32_t& first, uint32_t& second)
{
    CByteReader reader(body, length);
    uint32_t a = 0, b = 0;
    reader.GetU32(a);
    reader.GetU32(b);
    if (!reader.ok())
        return false;
    first = a;
    second = b;
    return true;
}

// Returns null only when memory runs out. An empty or short body still gives a record, with the
// counts cut to what the body holds; fields not reached rely on the heap returning zeroed blocks.
tagPtzInfo* DecodePtzInfo(const uint8_t* body, size_t length, const tagBlockHeap& heap)
{
    auto* info = static_cast<tagPtzInfo*>(heap.alloc(sizeof(tagPtzInfo)));
    if (!info)
        return nullptr;
    CByteReader reader(body, length);
    // Each table keeps the entries the body holds, whatever its count
    // announces; a body that ends inside the first table holds no second.
    uint8_t announced = 0;
    if (reader.GetU8(announced) && announced) {
        info->count1 = static_cast<uint8_t>(std::min<size_t>(announced, reader.remaining() / kPtzInfoEntry1Size));
        if (info->count1) {
            info->entries1 = static_cast<tagPtzInfoEntry1*>(heap.alloc(sizeof(tagPtzInfoEntry1) * info->count1));
            if (!info->entries1) {
                FreePtzInfo(info, heap);
                return nullptr;
            }
        }
        for (int i = 0; i < info->count1; ++i) {
            reader.GetBytes(info->entries1[i].name, sizeof(info->entries1[i].name));
            reader.GetU8(info->entries1[i].value);
        }
        // With 10 entries announced and room for 4, count1 is 4 and the bytes left belong to an
        // unfinished entry; reading on would take them for the second table's count.
        if (info->count1 < announced)
            return info;
    }
    if (reader.GetU8(announced) && announced) {
        info->count2 = static_cast<uint8_t>(std::min<size_t>(announced, reader.remaining() / kPtzInfoEntry2Size));
        if (info->count2) {
            info->entries2 = static_cast<tagPtzInfoEntry2*>(heap.alloc(sizeof(tagPtzInfoEntry2) * info->count2));
            if (!info->entries2) {
                FreePtzInfo(info, heap);
                return nullptr;
            }
        }
        for (int i = 0; i < info->count2; ++i) {
            reader.GetBytes(info->entries2[i].name, sizeof(info->entries2[i].name));
            reader.GetU8(info->entries2[i].value);
            reader.GetU32(info->entries2[i].extra);
        }
    }
    return info;
}

// The count must not reach past the entries whose data pointer is set or null, so a decoder that
// fails midway passes the number finished.
void FreeContentItems(tagContentItem* items, uint16_t count, const tagBlockHeap& heap)
{
    if (!items)
        return;
    for (uint16_t i = 0; i < count; ++i)
        heap.release(items[i].data);
    heap.release(items);
}

void FreeContentList(tagPBContentList* list, const tagBlockHeap& heap)
{
    if (!list)
        return;
    FreeContentItems(list->items, list->count, heap);
    heap.release(list);
}

void FreePtzInfo(tagPtzInfo* info, const tagBlockHeap& heap)
{
    if (!info)
        return;
    // Either table may be null when it was empty or not reached, so the heap's release must accept
    // null.
    heap.release(info->entries1);
    heap.release(info->entries2);
    heap.release(info);
}
