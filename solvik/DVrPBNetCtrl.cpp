/*
 * Turns playback calls into queued requests. Past the login, a call checks that the client is
 * connected and logged in, builds its request and gives it to Queue for the worker thread to send.
 * These calls return nothing, so a request dropped for lack of a login or of memory goes
 * unreported.
 */
#include "framework/Framework.h"

#include "solvik/DVrPBNetCtrl.h"

namespace {

// The values are positional and must follow the order of tagNetProtocol. The base class keeps a
// reference to the table, so it must outlive the clients.
const tagNetProtocol kPlaybackProtocol = {
    "CDVrPBNetCtrl",
    MarshallPBMsg,
    FreePBMsg,
    DispatchPBMessage,
    kPBSendBufferSize,
    REQ_PB_KEEPALIVE,
    REQ_PB_LOGOUT,
    NET_ERR_SEND,
    THREAD_PRIORITY_BELOW_NORMAL,
    0,  // the send buffer is left as the system has it
    65536,
    false,
    kMaxNetMsgBody,
};

}  // namespace

BEGIN_MESSAGE_MAP(CDVrPBNetCtrl, CDVrNetClient)
END_MESSAGE_MAP()

CDVrPBNetCtrl::CDVrPBNetCtrl(tagMsgHandlerInfo owner) : CDVrNetClient(kPlaybackProtocol, &owner) {}

CDVrPBNetCtrl::CDVrPBNetCtrl() : CDVrNetClient(kPlaybackProtocol, nullptr) {}

CDVrPBNetCtrl::~CDVrPBNetCtrl() = default;

BOOL CDVrPBNetCtrl::Login(UserInfoParm* user, const char* address, int port, int slowLink)
{
    return StartLogin(REQ_PB_LOGIN, user, address, port, slowLink);
}

void CDVrPBNetCtrl::QueueSimple(uint16_t command)
{
    if (m_bConnected && m_bLoggedIn)
        Queue(NewReqMsg(command));
}

void CDVrPBNetCtrl::QueueRange(uint16_t command, int32_t from, int32_t to)
{
    if (!m_bConnected || !m_bLoggedIn)
        return;
    tagDVrReqMsg* request = NewReqMsg(command);
    if (request) {
        // The cast keeps the bits, so -1 travels as 0xFFFFFFFF. The order of the two bounds is not
        // checked.
        request->body.range.from = static_cast<uint32_t>(from);
        request->body.range.to = static_cast<uint32_t>(to);
    }
    Queue(request);
}

void CDVrPBNetCtrl::ReqVersion()
{
    QueueSimple(REQ_PB_VERSION);
}

void CDVrPBNetCtrl::ReqHddStatus()
{
    QueueSimple(REQ_PB_HDDSTATUS);
}

void CDVrPBNetCtrl::ReqContentList()
{
    QueueSimple(REQ_PB_CONTENTS);
}

void CDVrPBNetCtrl::ReqLog(int32_t from, int32_t to)
{
    QueueRange(REQ_PB_LOG, from, to);
}

void CDVrPBNetCtrl::ReqRegionSize(int32_t from, int32_t to)
{
    QueueRange(REQ_PB_REGIONSIZE, from, to);
}

void CDVrPBNetCtrl::DelFilesTime(int32_t from, int32_t to)
{
    QueueRange(REQ_PB_DELETE, from, to);
}

void CDVrPBNetCtrl::PBPlayCtrl(tagPBCtrlParm* parm)
{
    if (!m_bConnected || !m_bLoggedIn || !parm)
        return;
    Queue(NewPlayCtrlMsg(*parm));  // null beyond the channels one request carries
}
