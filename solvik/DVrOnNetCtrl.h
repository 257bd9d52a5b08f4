// CDVrOnNetCtrl: the live client of one recorder. It logs in, asks for
// video, audio, text and log streams, switches relay outputs, keeps the
// connection alive and hands every received frame to its owner. Its two
// static calls read a recorder's version and content list on the caller's
// thread, each over a short blocking connection of its own.
#pragma once

#include "framework/Framework.h"

#include "solvik/DVrInfo.h"
#include "solvik/DVrNetClient.h"
#include "solvik/FrameBlock.h"

class CDVrOnNetCtrl : public CDVrNetClient {
public:
    explicit CDVrOnNetCtrl(tagMsgHandlerInfo owner);
    CDVrOnNetCtrl();  // no window, no owner
    ~CDVrOnNetCtrl() override;

    // True when the connect is under way and the login queued; the result
    // arrives as WM_NET_ACK 0x2116 or WM_NET_ERROR.
    BOOL Login(UserInfoParm* user, const char* address, int port, int slowLink);
    BOOL AddService(tagReqServiceParm* parm);
    BOOL ModifyService(tagReqServiceParm* parm);
    BOOL DeleteService(tagReqServiceParm* parm);
    BOOL SetServiceMsg(uint16_t command, tagReqServiceParm* parm);
    BOOL RelayService(uint32_t relayBits);
    // Copies the block; false when not connected or it holds more data than
    // one request carries (kMaxUpstreamAudio).
    BOOL SendAudioFrame(tagETCFRAME* frame);
    // Acknowledges the last frame so that the recorder sends the next one.
    BOOL ReqNextFrame();

    static int GetServerVersion(const char* address, tagDVrInfo* info);
    static int GetContentList(const char* address, tagDVrInfo* info);
    static BOOL BlockConnect(SOCKET& s, const char* address, int port, int slowLink);
    static void BlockDisConnect(SOCKET& s);
    static int SockBlockRead(SOCKET s, uint8_t* buffer, int n);

protected:
    DECLARE_MESSAGE_MAP()
};
