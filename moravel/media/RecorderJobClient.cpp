/*
 * Passes each job call straight on to the wrapped recorder client; only Login hands a result back.
 */
#include "framework/Framework.h"

#include "moravel/media/RecorderJobClient.h"

CRecorderJobClient::CRecorderJobClient(const tagMsgHandlerInfo& owner) : m_client(owner) {}

BOOL CRecorderJobClient::Login(UserInfoParm* user, const char* address, int port)
{
    return m_client.Login(user, address, port, 0);
}

void CRecorderJobClient::ReqRegionSize(int32_t from, int32_t to)
{
    m_client.ReqRegionSize(from, to);
}

void CRecorderJobClient::PBPlayCtrl(tagPBCtrlParm* parm)
{
    m_client.PBPlayCtrl(parm);
}

void CRecorderJobClient::ReqLog(int32_t from, int32_t to)
{
    m_client.ReqLog(from, to);
}

const tagJobConnection& RecorderJobConnection()
{
    // Built on the first call and shared by every later one. Each factory call makes a new object
    // that nothing here keeps or deletes.
    static const tagJobConnection connection = {
        [](const tagMsgHandlerInfo& owner) -> IJobClient* { return new CRecorderJobClient(owner); },
        []() { return new CArchiveServer(); },
    };
    return connection;
}
