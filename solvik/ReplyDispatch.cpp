/*
 * Routes one complete message from the recorder to the owner, as a posted message or a callback. A
 * CReplyDispatch is built for each message; UNMARSHALL_MSG stores the header, body pointer and
 * length, which the handlers then read from the members, and picks the live or the playback
 * switch. Frame messages go on to DecodeFrameMessage, with CFrameDelivery receiving the blocks. A
 * false result means that a body could not be decoded or a block not be made; a refusal by the
 * recorder is reported to the owner and returns true.
 */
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
            // The callback takes over the block; nothing is released here afterwards.
            m_owner.Callback(code, block);
            return;
        }
        if (!m_owner.Post(WM_DVR_FRAME, code, reinterpret_cast<intptr_t>(block))) {
            // Nobody received the block, so it is freed here. A batch list needs its own function
            // because each entry's data is a separate block that releasing the list alone would
            // leave behind.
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

}  // namespace

CReplyDispatch::CReplyDispatch(FrameClient client, const tagBlockHeap& heap, IOwnerSink& owner)
    : m_client(client), m_heap(heap), m_owner(owner)
{
}

bool CReplyDispatch::UNMARSHALL_MSG(const tagNetMsgHeader& header, const uint8_t* body, size_t length)
{
    m_header = header;
    m_pBody = body;
    m_nLength = length;
    return m_client == FrameClient::Live ? UnmarshallLive() : UnmarshallPlayback();
}

void CReplyDispatch::AckHandler(uint16_t code, intptr_t value)
{
    // The owner is marked as logged in before the message is posted, so the state is already set
    // when the message is handled.
    if (m_client == FrameClient::Live && code == ReplyOf(REQ_LIVE_LOGIN))
        m_owner.SetLoggedIn();
    m_owner.Post(WM_NET_ACK, code, value);
}

void CReplyDispatch::AckOrError()
{
    // An acknowledgement carries the command, an error only the status.
    if (m_header.status == 0)
        AckHandler(m_header.command);
    else
        m_owner.Post(WM_NET_ERROR, m_header.status, 0);
}

uint32_t CReplyDispatch::ReplyWord() const
{
    uint32_t value = 0;
    CByteReader reader(m_pBody, m_nLength);
    // The result is not checked, so a body too short for the word does not make the message fail.
    reader.GetU32(value);
    return value;
}

bool CReplyDispatch::FrameHandler()
{
    CFrameDelivery delivery(m_owner, m_heap, m_client == FrameClient::Playback);
    return DecodeFrameMessage(m_client, m_header.status, m_pBody, m_nLength, m_heap, delivery);
}

bool CReplyDispatch::UnmarshallLive()
{
    switch (m_header.command) {
    case ReplyOf(REQ_LIVE_LOGIN):
    case ReplyOf(0x2007):
    case ReplyOf(REQ_ADD_SERVICE):
    case ReplyOf(REQ_MODIFY_SERVICE):
        AckOrError();
        return true;
    // Swallowed: the live client posts nothing for a logout, while the playback client
    // acknowledges it.
    case ReplyOf(REQ_LIVE_LOGOUT):
        return true;
    case ReplyOf(REQ_RELAY):
        // Reported whatever the status; a refusal may come without the word.
        AckHandler(m_header.command, static_cast<intptr_t>(ReplyWord()));
        return true;
    case ReplyOf(0x2009):
        m_owner.Post(WM_NET_NOTICE, 0, static_cast<intptr_t>(ReplyWord()));
        return true;
    // Frames arrive under REQ_FRAME itself, not under its ReplyOf code.
    case REQ_FRAME:
        return FrameHandler();
    default:
        // An unknown command is reported with its status, even a status of 0, and does not count
        // as a decoding failure.
        m_owner.Post(WM_NET_ERROR, m_header.status, 0);
        return true;
    }
}

bool CReplyDispatch::RetLogin()
{
    if (m_header.status != 0) {
        // The value -1 marks a refusal and cannot be mistaken for a success, whose dst is an
        // unsigned 16-bit number: status 5 is posted as (5, -1), zone 60 with dst 1 as (60, 1).
        m_owner.Post(WM_PB_LOGIN, m_header.status, -1);
        return true;
    }
    uint16_t zone = 0, dst = 0;
    if (!DecodeLoginReply(m_pBody, m_nLength, zone, dst))
        return false;
    m_owner.SetLoggedIn();
    m_owner.Post(WM_PB_LOGIN, zone, dst);
    return true;
}

bool CReplyDispatch::RetVersion()
{
    // The release function has to fit what the decoder builds: a plain record here and for the
    // disk status, while the content list brings its own FreeContentList.
    return DispatchRecordReply(m_header, m_pBody, m_nLength, m_heap, m_owner, WM_PB_VERSION, DecodePBVersion,
                               ReleasePlainRecord<tagPBVersion>);
}

bool CReplyDispatch::RetHddStatus()
{
    return DispatchRecordReply(m_header, m_pBody, m_nLength, m_heap, m_owner, WM_PB_HDDSTATUS, DecodeHddStatus,
                               ReleasePlainRecord<tagPBHddStatus>);
}

bool CReplyDispatch::RetContentList()
{
    return DispatchRecordReply(m_header, m_pBody, m_nLength, m_heap, m_owner, WM_PB_CONTENTS, DecodeContentList,
                               FreeContentList);
}

bool CReplyDispatch::RetRegionSize()
{
    if (m_header.status != 0) {
        m_owner.Post(WM_PB_REGIONSIZE, m_header.status, 0);
        return true;
    }
    uint32_t first = 0, second = 0;
    if (!DecodeTwoWords(m_pBody, m_nLength, first, second))
        return false;
    // The second word goes first: a body holding 7 and 9 is posted as (9, 7). The position reply
    // below uses the same order.
    m_owner.Post(WM_PB_REGIONSIZE, second, static_cast<intptr_t>(first));
    return true;
}

bool CReplyDispatch::UnmarshallPlayback()
{
    switch (m_header.command) {
    case ReplyOf(REQ_PB_LOGIN):
        return RetLogin();
    case ReplyOf(REQ_PB_VERSION):
        return RetVersion();
    case ReplyOf(REQ_PB_HDDSTATUS):
        return RetHddStatus();
    case ReplyOf(REQ_PB_CONTENTS):
        return RetContentList();
    case ReplyOf(REQ_PB_LOG):
        // This error also carries the reply code, so the owner can tell a log request without data
        // from other errors, which carry 0 there.
        if (m_header.status == ST_NO_DATA)
            m_owner.Post(WM_NET_ERROR, ST_NO_DATA, ReplyOf(REQ_PB_LOG));
        else
            AckOrError();
        return true;
    case ReplyOf(REQ_PB_PLAYCTRL): {
        // ST_POSITION is not an error although it is a nonzero status: it announces a body of two
        // words with the play position.
        if (m_header.status != ST_POSITION) {
            AckOrError();
            return true;
        }
        uint32_t position = 0, second = 0;
        if (!DecodeTwoWords(m_pBody, m_nLength, position, second))
            return false;
        m_owner.Post(WM_PB_POSITION, second, static_cast<intptr_t>(position));
        return true;
    }
    case ReplyOf(0x4006):
    case ReplyOf(REQ_PB_DELETE):
    case ReplyOf(REQ_PB_LOGOUT):
        AckOrError();
        return true;
    case ReplyOf(REQ_PB_REGIONSIZE):
        return RetRegionSize();
    case REQ_FRAME:
        return FrameHandler();
    default:
        m_owner.Post(WM_NET_ERROR, m_header.status, 0);
        return true;
    }
}

bool DispatchLiveMessage(const tagNetMsgHeader& header, const uint8_t* body, size_t length,
                         const tagBlockHeap& heap, IOwnerSink& owner)
{
    // A new dispatcher for each message keeps no state from one to the next; the login state is
    // set on the owner.
    CReplyDispatch dispatch(FrameClient::Live, heap, owner);
    return dispatch.UNMARSHALL_MSG(header, body, length);
}

bool DispatchPBMessage(const tagNetMsgHeader& header, const uint8_t* body, size_t length,
                       const tagBlockHeap& heap, IOwnerSink& owner)
{
    CReplyDispatch dispatch(FrameClient::Playback, heap, owner);
    return dispatch.UNMARSHALL_MSG(header, body, length);
}
