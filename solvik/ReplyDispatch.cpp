#include "solvik/ReplyDispatch.h"

#include "solvik/DVrProtocol.h"
#include "protocol/ByteReader.h"

namespace {

// Frame deliveries of one client: a block goes to the callback when the
// owner gave one, else it is posted; a status per the client's rule.
class CFrameDelivery : public IFrameSink {
public:
    CFrameDelivery(IOwnerSink& owner, const tagBlockHeap& heap, bool playback)
        : m_owner(owner), m_heap(heap), m_bPlayback(playback)
    {
    }

    void OnFrame(uint16_t code, void* block) override
    {
        if (m_owner.HasCallback()) {
            m_owner.Callback(code, block);
            return;
        }
        if (!m_owner.Post(WM_DVR_FRAME, code, reinterpret_cast<intptr_t>(block))) {
            if (code == FRAME_GOP)
                FreeMpeg4List(static_cast<tagMPEG4FRAME*>(block), m_heap);
            else
                m_heap.release(block);
        }
    }

    void OnFrameStatus(uint16_t status) override
    {
        const bool callback = m_owner.HasCallback();
        if (callback)
            m_owner.Callback(status, nullptr);
        // The playback client also posts what it gave the callback.
        if (!callback || m_bPlayback)
            m_owner.Post(WM_DVR_FRAME, status, 0);
    }

private:
    IOwnerSink& m_owner;
    const tagBlockHeap& m_heap;
    bool m_bPlayback;
};

void AckOrError(IOwnerSink& owner, const tagNetMsgHeader& header)
{
    if (header.status == 0)
        owner.Post(WM_NET_ACK, header.command, 0);
    else
        owner.Post(WM_NET_ERROR, header.status, 0);
}

}  // namespace

bool DispatchLiveMessage(const tagNetMsgHeader& header, const uint8_t* body, size_t length,
                         const tagBlockHeap& heap, IOwnerSink& owner)
{
    switch (header.command) {
    case ReplyOf(REQ_LIVE_LOGIN):
        if (header.status == 0)
            owner.SetLoggedIn();
        AckOrError(owner, header);
        return true;
    case ReplyOf(REQ_LIVE_LOGOUT):
        return true;
    case ReplyOf(0x2007):
    case ReplyOf(REQ_ADD_SERVICE):
    case ReplyOf(REQ_MODIFY_SERVICE):
        AckOrError(owner, header);
        return true;
    case ReplyOf(REQ_RELAY):
    case ReplyOf(0x2009): {
        uint32_t value = 0;
        CByteReader reader(body, length);
        if (!reader.GetU32(value))
            return false;
        if (header.command == ReplyOf(REQ_RELAY))
            owner.Post(WM_NET_ACK, header.command, static_cast<intptr_t>(value));
        else
            owner.Post(WM_NET_NOTICE, 0, static_cast<intptr_t>(value));
        return true;
    }
    case REQ_FRAME: {
        CFrameDelivery delivery(owner, heap, false);
        return DecodeFrameMessage(FrameClient::Live, header.status, body, length, heap, delivery);
    }
    default:
        owner.Post(WM_NET_ERROR, header.status, 0);
        return true;
    }
}

bool DispatchPBMessage(const tagNetMsgHeader& header, const uint8_t* body, size_t length,
                       const tagBlockHeap& heap, IOwnerSink& owner)
{
    switch (header.command) {
    case ReplyOf(REQ_PB_LOGIN): {
        if (header.status != 0) {
            owner.Post(WM_PB_LOGIN, header.status, -1);
            return true;
        }
        uint16_t zone = 0, dst = 0;
        if (!DecodeLoginReply(body, length, zone, dst))
            return false;
        owner.SetLoggedIn();
        owner.Post(WM_PB_LOGIN, zone, dst);
        return true;
    }
    case ReplyOf(REQ_PB_VERSION):
        return DispatchRecordReply(header, body, length, heap, owner, WM_PB_VERSION, DecodePBVersion,
                                   ReleasePlainRecord<tagPBVersion>);
    case ReplyOf(REQ_PB_HDDSTATUS):
        return DispatchRecordReply(header, body, length, heap, owner, WM_PB_HDDSTATUS, DecodeHddStatus,
                                   ReleasePlainRecord<tagPBHddStatus>);
    case ReplyOf(REQ_PB_CONTENTS):
        return DispatchRecordReply(header, body, length, heap, owner, WM_PB_CONTENTS, DecodeContentList,
                                   FreeContentList);
    case ReplyOf(REQ_PB_LOG):
        if (header.status == ST_NO_DATA)
            owner.Post(WM_NET_ERROR, ST_NO_DATA, ReplyOf(REQ_PB_LOG));
        else
            AckOrError(owner, header);
        return true;
    case ReplyOf(REQ_PB_PLAYCTRL): {
        if (header.status != ST_POSITION) {
            AckOrError(owner, header);
            return true;
        }
        uint32_t position = 0, second = 0;
        if (!DecodeTwoWords(body, length, position, second))
            return false;
        owner.Post(WM_PB_POSITION, second, static_cast<intptr_t>(position));
        return true;
    }
    case ReplyOf(0x4006):
    case ReplyOf(REQ_PB_DELETE):
    case ReplyOf(REQ_PB_LOGOUT):
        AckOrError(owner, header);
        return true;
    case ReplyOf(REQ_PB_REGIONSIZE): {
        if (header.status != 0) {
            owner.Post(WM_PB_REGIONSIZE, header.status, 0);
            return true;
        }
        uint32_t first = 0, second = 0;
        if (!DecodeTwoWords(body, length, first, second))
            return false;
        owner.Post(WM_PB_REGIONSIZE, second, static_cast<intptr_t>(first));
        return true;
    }
    case REQ_FRAME: {
        CFrameDelivery delivery(owner, heap, true);
        return DecodeFrameMessage(FrameClient::Playback, header.status, body, length, heap, delivery);
    }
    default:
        owner.Post(WM_NET_ERROR, header.status, 0);
        return true;
    }
}
