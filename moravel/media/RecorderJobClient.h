// The job client of the playback program: the recorder client, logged in
// without the slow-link time-outs, with the shared local archive server
// for an archive file.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/JobClient.h"
#include "solvik/DVrPBNetCtrl.h"

class CRecorderJobClient : public IJobClient {
public:
    explicit CRecorderJobClient(const tagMsgHandlerInfo& owner);

    BOOL Login(UserInfoParm* user, const char* address, int port) override;
    void ReqRegionSize(int32_t from, int32_t to) override;
    void PBPlayCtrl(tagPBCtrlParm* parm) override;
    void ReqLog(int32_t from, int32_t to) override;

private:
    CDVrPBNetCtrl m_client;
};

const tagJobConnection& RecorderJobConnection();
