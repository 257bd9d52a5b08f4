// CQN7OnNetCtrl: the live client of a network camera. A hidden window
// ("QN7OnNetCtrl") holds one stream connection (port 8001 by default):
// it starts and changes the stream, receives frames into a ring of six
// slots and reports frames, acknowledgements and errors to the owner named
// in the start record, by messages posted to a window or a thread.
//
// Alone, every request is encoded and sent at once on the calling thread;
// inside CNetThread (after setMsgQueue) requests are queued and the net
// thread sends them. The window's thread receives and posts. Besides the
// stream it offers blocking calls that each use a connection of their own
// and a non-blocking version query on a second socket.
//
// A frame slot is lent with WM_DVR_FRAME and written again six frames
// later; the camera sends the next frame only after reqNextFrame, so the
// owner asks for it once it is done with the slot.
#pragma once

#include "framework/Framework.h"

#include "jandro/CamProtocol.h"
#include "jandro/CamReceiver.h"

#include <atomic>
#include <memory>

namespace jandro {

class CMessageQueue;

class CQN7OnNetCtrl : public CWnd {
    DECLARE_DYNAMIC(CQN7OnNetCtrl)
public:
    CQN7OnNetCtrl();
    ~CQN7OnNetCtrl() override;

    void setMsgQueue(CMessageQueue* queue) { m_pQueue = queue; }

    // 1 when the connect is under way; 0 when the port is 0, the address is
    // unusable or the connect cannot start.
    int startService(tagReqServiceParm parm);
    int startService(tagReqServiceParm parm, int port);
    int reqNextFrame();
    int sendAck(uint16_t command);
    // 0 when not connected; else the record is kept as the pending change
    // (it replaces the stream settings on the camera's acknowledgement).
    int changeService(tagReqChangeParm parm);
    int reqDout(uint32_t value);
    int reqInstallInfo();
    void reqPtzInfo(uint32_t value);
    // Sends the stop request at once (never queued) and closes the stream.
    int stopService();

    BOOL isConnected() const { return m_bConnected.load(); }
    SOCKET getOnlineSocket() const { return m_hSocket.load(); }
    void setProcessingFlag(int flag) { m_nProcessing = flag; }
    void LOG(const char*) {}
    void printSocketError() {}
    uint16_t GetLastNetError() const { return m_nLastError.load(); }

    // Blocking calls, each over a connection of its own; port 0 means 8001.
    int getServerVersion(tagONLINEVERSION2* out, UserInfoParm user, const char* address, int port = kDefaultCamPort);
    int getCHInfoSet(tagCHINFOSET* out, UserInfoParm user, const char* address, int port = kDefaultCamPort);
    // 0 when the camera took the new password, 0xF308 when it refused it,
    // 0xF401 or 0xF403 when the exchange failed.
    int changePassword(tagReqPasswordParm parm, const char* address, int port = kDefaultCamPort);
    // The version through the window: WM_CAM_VERSION is posted when the
    // reply has filled `out`, which must live until then.
    int getServerVersionByNonBlocking(tagONLINEVERSION2* out, UserInfoParm user, const char* address, int port);

    // Keeps the code, closes the stream for the codes that end a session,
    // and posts WM_NET_ERROR.
    void errorHandler(uint16_t code);
    void ackHandler(uint16_t command);

    afx_msg LRESULT OnSocketMsg(WPARAM socket, LPARAM event);
    afx_msg LRESULT OnTimeOut(WPARAM, LPARAM);

protected:
    void PostNcDestroy() override;

    void Post(UINT message, WPARAM w, LPARAM l);
    int connectToServer(const char* address, int port);
    SOCKET connectInfoServer(const char* address, int port, DWORD timeoutMs, DWORD watchdogMs);
    // Connects for a blocking request that carries the user; the caller's
    // copy of the user is wiped whether or not it connected. 0 without a
    // connection (the request is then left as it was).
    SOCKET beginUserRequest(UserInfoParm& user, const char* address, int port, DWORD watchdogMs, uint16_t command,
                            tagOnLineMsgType& request);
    int SendRequest(const tagOnLineMsgType& request, bool reportShortSend);
    void OnConnected(bool versionSocket);
    void OnReceived(bool versionSocket);
    // The next message of a receive buffer, once it is whole (the receive
    // steps of the protocol: the header, then the whole message).
    CCamReceiver::Next READ_HEADER(CCamReceiver& receiver, tagNetMsgHeader& header, const uint8_t*& body);
    // Dispatches a whole message; false when no further message of that
    // socket is to be read (a version reply ends version mode).
    bool READ_PARM(const tagNetMsgHeader& header, const uint8_t* body, bool versionSocket);
    void OnClosed(bool versionSocket);
    void UNMARSHALL_MSG(const tagNetMsgHeader& header, const uint8_t* body, bool versionSocket);
    void frameHandler(const tagNetMsgHeader& header, const uint8_t* body);
    void CloseStream();
    void CloseVersion();

    std::atomic<uint32_t> m_nOwnerKind{0};
    std::atomic<uint32_t> m_nOwner{0};
    std::atomic<uint16_t> m_nLastError{0};
    std::atomic<bool> m_bConnected{false};
    std::atomic<SOCKET> m_hSocket{0};
    std::atomic<SOCKET> m_hVersionSocket{0};
    bool m_bVersionMode = false;
    tagONLINEVERSION2* m_pVersionResult = nullptr;
    CMessageQueue* m_pQueue = nullptr;
    tagOnLineFrame* m_pFrames = nullptr;  // kFrameSlots slots
    int m_nNextFrame = 0;
    int m_nProcessing = 0;
    char m_szAddress[32] = {};
    int m_nPort = 0;
    // The caller's thread writes these, the window's thread reads them.
    CCriticalSection m_parmLock;
    tagReqServiceParm m_startParm = {};
    tagReqChangeParm m_changeParm = {};
    tagOnLineMsgType m_versionRequest = {};
    std::unique_ptr<CCamReceiver> m_pReceiver;
    std::unique_ptr<CCamReceiver> m_pVersionReceiver;

    DECLARE_MESSAGE_MAP()
};

}  // namespace jandro
