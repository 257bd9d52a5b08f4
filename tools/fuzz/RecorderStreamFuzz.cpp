// The recorder stream as a client receives it: bytes in cuts through the
// message assembler, each complete message (copied to a block of exactly its
// body's size) to the dispatcher of the live client, the playback client,
// the archive player's playback client or the pan-tilt-zoom client, and
// every block or record they hand to the owner freed through the project's
// own free functions, so that a leak or a short block shows.
//
// Input: the cut length byte, a mode byte (bits 0-1 the client, bit 2 the
// owner takes frames by callback, bit 3 every other post fails), the stream.
#include "FuzzSupport.h"

#include "brimlet/PBProtocol.h"
#include "solvik/DVrProtocol.h"
#include "solvik/FrameBlock.h"
#include "solvik/shared/MsgAssembler.h"
#include "solvik/ReplyDispatch.h"

#include <algorithm>

namespace {

enum class Client { Live, Playback, ArchivePlayer, Ptz };

class COwner : public IOwnerSink {
public:
    COwner(Client client, uint8_t mode) : m_client(client), m_nMode(mode) {}

    bool Post(unsigned message, uintptr_t w, intptr_t l) override
    {
        ++m_nPosts;
        if ((m_nMode & 8) && (m_nPosts & 1))
            return false;  // the dispatcher keeps what it could not hand over
        Take(message, w, reinterpret_cast<void*>(l));
        return true;
    }
    bool HasCallback() const override { return (m_nMode & 4) != 0; }
    void Callback(uint16_t code, void* block) override { TakeFrame(code, block); }
    void SetLoggedIn() override {}

    // Records the blocks of the current message carried.
    int Records() const { return m_nRecords; }
    void StartMessage() { m_nRecords = 0; }

private:
    void Take(unsigned message, uintptr_t w, void* block)
    {
        const tagBlockHeap& heap = CrtBlockHeap();
        if (!block)
            return;
        switch (message) {
        case WM_DVR_FRAME:
            TakeFrame(static_cast<uint16_t>(w), block);
            break;
        case WM_PB_VERSION:
            FuzzTouch(block, sizeof(tagPBVersion));
            heap.release(block);
            break;
        case WM_PB_HDDSTATUS:
            FuzzTouch(block, sizeof(tagPBHddStatus));
            heap.release(block);
            break;
        case WM_PB_CONTENTS:
            if (m_client == Client::ArchivePlayer) {
                auto* list = static_cast<brimlet::tagPBContentList*>(block);
                TouchItems(list->items, list->count);
                brimlet::FreeContentList(list, heap);
            } else {
                auto* list = static_cast<tagPBContentList*>(block);
                TouchItems(list->items, list->count);
                FreeContentList(list, heap);
            }
            break;
        default:
            break;  // no other message carries a block
        }
    }

    void TakeFrame(uint16_t code, void* block)
    {
        const tagBlockHeap& heap = CrtBlockHeap();
        if (!block)
            return;  // a frame status
        switch (code) {
        case FRAME_GOP: {
            // A batch is one list for all its records; a batch announcing
            // none is a list holding only its end entry.
            auto* list = static_cast<tagMPEG4FRAME*>(block);
            for (const tagMPEG4FRAME* entry = list; entry->data; ++entry)
                ++m_nRecords;
            FreeMpeg4List(list, heap);
            break;
        }
        case FRAME_VIDEO: {
            auto* frame = static_cast<tagVIDEOFRAME*>(block);
            FUZZ_CHECK(frame->kind == FRAME_VIDEO && frame->length <= kMaxVideoData);
            ++m_nRecords;
            FuzzTouch(frame->data, frame->length);
            heap.release(frame);
            break;
        }
        case FRAME_AUDIO:
        case FRAME_TEXT:
        case FRAME_LOG: {
            auto* frame = static_cast<tagETCFRAME*>(block);
            FUZZ_CHECK(frame->kind == code && frame->length <= kMaxEtcData);
            ++m_nRecords;
            FuzzTouch(frame->data, frame->length);
            heap.release(frame);
            break;
        }
        default:
            FUZZ_CHECK(!"a block of a kind nobody frees");
        }
    }

    static void TouchItems(const tagContentItem* items, uint16_t count)
    {
        for (uint16_t i = 0; i < count; ++i) {
            FUZZ_CHECK((items[i].length == 0) == (items[i].data == nullptr));
            FuzzTouch(items[i].data, items[i].length);
        }
    }

    Client m_client;
    uint8_t m_nMode;
    int m_nPosts = 0;
    int m_nRecords = 0;
};

// One message; false ends the connection.
bool Dispatch(Client client, const tagNetMsgHeader& header, const uint8_t* body, COwner& owner)
{
    const tagBlockHeap& heap = CrtBlockHeap();
    switch (client) {
    case Client::Live:
        return DispatchLiveMessage(header, body, header.length, heap, owner);
    case Client::Playback:
        return DispatchPBMessage(header, body, header.length, heap, owner);
    case Client::ArchivePlayer:
        return brimlet::DispatchPBMessage(header, body, header.length, heap, owner);
    case Client::Ptz:
        if (header.command == ReplyOf(REQ_PTZ_INFO)) {
            tagPtzInfo* info = DecodePtzInfo(body, header.length, heap);
            FUZZ_CHECK(info != nullptr);
            FuzzTouch(info->entries1, info->count1 * sizeof(tagPtzInfoEntry1));
            FuzzTouch(info->entries2, info->count2 * sizeof(tagPtzInfoEntry2));
            FreePtzInfo(info, heap);
        }
        return true;
    }
    return false;
}

uint32_t MaxBody(Client client)
{
    return client == Client::Ptz ? kMaxPtzMsgBody : kMaxNetMsgBody;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput in(data, size);
    const size_t cut = size_t(in.Byte()) * 16 + 1;
    const uint8_t mode = in.Byte();
    const Client client = static_cast<Client>(mode & 3);
    const uint8_t* stream = in.here();
    const size_t length = in.remaining();

    CMsgAssembler assembler(MaxBody(client));
    COwner owner(client, mode);
    size_t at = 0;
    while (at < length) {
        const size_t n = std::min({cut, length - at, assembler.FreeRoom()});
        FUZZ_CHECK(n > 0);  // a healthy assembler always has room for the next receive
        std::memcpy(assembler.FreeSpace(), stream + at, n);
        assembler.Commit(n);
        at += n;
        for (;;) {
            tagNetMsgHeader header;
            const uint8_t* body = nullptr;
            const CMsgAssembler::Next next = assembler.NextMessage(header, body);
            if (next == CMsgAssembler::Next::NeedMore)
                break;
            if (next != CMsgAssembler::Next::Message)
                return 0;  // the client drops the connection
            FUZZ_CHECK(header.length <= MaxBody(client));
            CExactCopy exact(body, header.length);
            owner.StartMessage();
            if (!Dispatch(client, header, exact.data(), owner))
                return 0;
            // Every record handed over stands for a record of its own in the body.
            FUZZ_CHECK(owner.Records() == 0 ||
                       kFrameBodyHead + uint64_t(owner.Records()) * kEtcRecordHead <= header.length);
        }
    }
    return 0;
}
