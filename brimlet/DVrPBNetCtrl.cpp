/*
 * Puts the archive program's requests on top of the shared network client. The constructor hands
 * the base a constant protocol table, Login starts the session, and the request methods build a
 * message and queue it. Until the client is both connected and logged in they drop the request
 * silently, so callers must wait for the login result.
 */
#include "framework/Framework.h"

#include "brimlet/DVrPBNetCtrl.h"

namespace brimlet {

namespace {

// The entries are positional and must follow the order of tagNetProtocol. The table is static, so
// it outlives every client built on it.
const tagNetProtocol kArchiveProtocol = {
    "CDVrPBNetCtrl",
    brimlet::MarshallPBMsg,
    brimlet::FreePBMsg,
    brimlet::DispatchPBMessage,
    kPBSendBufferSize,
    REQ_PB_KEEPALIVE,
    REQ_PB_LOGOUT,
    NET_ERR_SEND,
    THREAD_PRIORITY_BELOW_NORMAL,
    0,
    65536,
    false,
    kMaxNetMsgBody,
};

}  // namespace

BEGIN_MESSAGE_MAP(CDVrPBNetCtrl, CDVrNetClient)
END_MESSAGE_MAP()

CDVrPBNetCtrl::CDVrPBNetCtrl(tagMsgHandlerInfo owner) : CDVrNetClient(kArchiveProtocol, &owner) {}

CDVrPBNetCtrl::~CDVrPBNetCtrl() = default;

BOOL CDVrPBNetCtrl::Login(UserInfoParm* user, const char* address, int port)
{
    return StartLogin(REQ_PB_LOGIN, user, address, port, 0);
}

void CDVrPBNetCtrl::ReqVersion()
{
    if (m_bConnected && m_bLoggedIn)
        Queue(NewReqMsg(REQ_PB_VERSION));
}

void CDVrPBNetCtrl::ReqHddStatus()
{
    if (m_bConnected && m_bLoggedIn)
        Queue(NewReqMsg(REQ_PB_HDDSTATUS));
}

void CDVrPBNetCtrl::ReqContentList()
{
    if (m_bConnected && m_bLoggedIn)
        Queue(NewReqMsg(REQ_PB_CONTENTS));
}

void CDVrPBNetCtrl::ReqRegionSize(int32_t from, int32_t to)
{
    if (!m_bConnected || !m_bLoggedIn)
        return;
    tagDVrReqMsg* request = NewReqMsg(REQ_PB_REGIONSIZE);
    if (request) {
        // The casts keep the bit pattern: -1 is sent as 0xFFFFFFFF.
        request->body.range.from = static_cast<uint32_t>(from);
        request->body.range.to = static_cast<uint32_t>(to);
    }
    Queue(request);
}

void CDVrPBNetCtrl::PBPlayCtrl(tagPBCtrlParm* parm)
{
    // A null parm is ignored, because the message is built from what it points to.
    if (m_bConnected && m_bLoggedIn && parm)
        Queue(NewPlayCtrlMsg(*parm));
}

}  // namespace brimlet
