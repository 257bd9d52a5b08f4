/*
 * Passes each job request straight on to the contained playback client and supplies the two
 * factories from which a check job makes its client and server.
 */
#include "framework/Framework.h"

#include "brimlet/ArchiveJobClient.h"

#include "brimlet/ArchiveServer.h"

namespace brimlet {

CArchiveJobClient::CArchiveJobClient(const tagMsgHandlerInfo& owner) : m_client(owner) {}

BOOL CArchiveJobClient::Login(UserInfoParm* user, const char* address, int port)
{
    return m_client.Login(user, address, port);
}

void CArchiveJobClient::ReqRegionSize(int32_t from, int32_t to)
{
    m_client.ReqRegionSize(from, to);
}

void CArchiveJobClient::PBPlayCtrl(tagPBCtrlParm* parm)
{
    m_client.PBPlayCtrl(parm);
}

// Each factory returns a new object that the caller owns. The table itself is static, so callers
// may keep its address, as the check form does.
const tagJobConnection& ArchiveJobConnection()
{
    static const tagJobConnection connection = {
        [](const tagMsgHandlerInfo& owner) -> IJobClient* { return new CArchiveJobClient(owner); },
        []() -> ::CArchiveServer* { return new CArchiveServer(); },
    };
    return connection;
}

}  // namespace brimlet
