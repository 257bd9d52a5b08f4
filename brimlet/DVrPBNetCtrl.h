// The archive playback program's built-in playback client: the recorder
// library's client with the program's own protocol table. Its differences,
// all here and in PBProtocol: no slow-link argument (time-outs are always
// 180000 ms), the whole 36-byte disk status, a content table of up to 64
// words, and no log search or deletion (the encoder still knows both).
#pragma once

#include "framework/Framework.h"

#include "brimlet/PBProtocol.h"
#include "solvik/DVrNetClient.h"

namespace brimlet {

class CDVrPBNetCtrl : public CDVrNetClient {
public:
    explicit CDVrPBNetCtrl(tagMsgHandlerInfo owner);
    ~CDVrPBNetCtrl() override;

    // Connects to the address (dotted text) and queues the login 0x4001;
    // the result arrives as WM_PB_LOGIN.
    BOOL Login(UserInfoParm* user, const char* address, int port);
    // Each queues its request only while connected and logged in.
    void ReqVersion();
    void ReqHddStatus();
    void ReqContentList();
    void ReqRegionSize(int32_t from, int32_t to);
    void PBPlayCtrl(tagPBCtrlParm* parm);

protected:
    DECLARE_MESSAGE_MAP()
};

}  // namespace brimlet
