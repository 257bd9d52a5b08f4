// The archive player's job client: its built-in playback client, with the
// program's own local archive server on the open archive.
#pragma once

#include "framework/Framework.h"

#include "brimlet/DVrPBNetCtrl.h"
#include "moravel/media/JobClient.h"

namespace brimlet {

class CArchiveJobClient : public IJobClient {
public:
    explicit CArchiveJobClient(const tagMsgHandlerInfo& owner);

    BOOL Login(UserInfoParm* user, const char* address, int port) override;
    void ReqRegionSize(int32_t from, int32_t to) override;
    void PBPlayCtrl(tagPBCtrlParm* parm) override;
    // The built-in client has no log search.
    void ReqLog(int32_t, int32_t) override {}

private:
    CDVrPBNetCtrl m_client;
};

const tagJobConnection& ArchiveJobConnection();

}  // namespace brimlet
