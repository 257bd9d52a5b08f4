// CDVrPBNetCtrl: the playback client of one recorder (or of a program's own
// archive server): login, version, disk status, content list, log search,
// region size, play control, deletion of a time range, and the recorded
// frames that follow. Built like the live client; the results go to the
// owner as WM_PB_* messages with heap records that the receiver frees.
#pragma once

#include "framework/Framework.h"

#include "solvik/DVrNetClient.h"
#include "solvik/FrameBlock.h"

class CDVrPBNetCtrl : public CDVrNetClient {
public:
    explicit CDVrPBNetCtrl(tagMsgHandlerInfo owner);
    CDVrPBNetCtrl();  // no window, no owner
    ~CDVrPBNetCtrl() override;

    // True when the connect is under way and the login queued; the result
    // arrives as WM_PB_LOGIN.
    BOOL Login(UserInfoParm* user, const char* address, int port, int slowLink);
    // Each queues its request only while connected and logged in.
    void ReqVersion();
    void ReqHddStatus();
    void ReqContentList();
    void ReqLog(int32_t from, int32_t to);
    void ReqRegionSize(int32_t from, int32_t to);
    void DelFilesTime(int32_t from, int32_t to);
    // Copies the record and its channel bytes; refused beyond
    // kMaxPlayChannels channels.
    void PBPlayCtrl(tagPBCtrlParm* parm);

protected:
    void QueueSimple(uint16_t command);
    void QueueRange(uint16_t command, int32_t from, int32_t to);

    DECLARE_MESSAGE_MAP()
};
