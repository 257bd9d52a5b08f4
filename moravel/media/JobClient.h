// The playback connection of a job dialog, as the dialog uses it: a client
// of its own and, for an archive file, a local archive server of its own.
// The playback program's jobs connect with the recorder client and the
// shared server (CRecorderJobClient); the archive player's check with its
// built-in client and its own server. A dialog is given the pair as a
// tagJobConnection and never names the classes behind it.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/ArchiveServer.h"
#include "solvik/DVrNetClient.h"

#include <cstdint>

class IJobClient {
public:
    virtual ~IJobClient() = default;
    // True when the connect is under way and the login queued; the answer
    // arrives as WM_PB_LOGIN.
    virtual BOOL Login(UserInfoParm* user, const char* address, int port) = 0;
    // Each queues its request only while connected and logged in.
    virtual void ReqRegionSize(int32_t from, int32_t to) = 0;
    virtual void PBPlayCtrl(tagPBCtrlParm* parm) = 0;
    // A client whose peer keeps no log ignores it.
    virtual void ReqLog(int32_t from, int32_t to) = 0;
};

struct tagJobConnection {
    // A new client that reports to the owner record.
    IJobClient* (*makeClient)(const tagMsgHandlerInfo& owner);
    // A new local server, not started.
    CArchiveServer* (*makeServer)();
};
