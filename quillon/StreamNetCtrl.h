// What the live program's log and text streams share: a hidden window that
// owns a recorder client of its own, logs in with the recorder's live
// credentials, asks for one service and hands every frame from the
// client's thread to its own window, where the kind's handler works on
// it. Ends of the stream are told to the owner (the event panel).
#pragma once

#include "framework/Framework.h"

#include "solvik/DVrInfo.h"
#include "solvik/DVrOnNetCtrl.h"
#include "solvik/FrameBlock.h"

#include <memory>

// To the owner of a log or text stream.
constexpr UINT WM_LIVE_EVENT = WM_USER + 405;       // lParam a new tagEVENTITEM the receiver owns
constexpr UINT WM_LIVE_TEXT = WM_USER + 407;        // wParam 0 new / 1 replay, lParam a tagTEXTITEM
constexpr UINT WM_LIVE_RELAYSTATE = WM_USER + 206;  // wParam row, lParam relay bits (bit n: relay n + 1 on)
// WM_NET_ERROR to the owner: wParam 1 log stream, 2 text stream; lParam row.
constexpr WPARAM kLogStreamEnded = 1;
constexpr WPARAM kTextStreamEnded = 2;

// To a stream's window: the lookup of its recorder's name has ended.
constexpr UINT WM_STREAM_ADDRESS = WM_USER + 411;

enum class StreamAddress { kReady, kPending, kUnreachable };
// The dotted address by which a stream reaches a recorder: an Ethernet
// recorder's address text resolved, a dial-up recorder's text as stored
// (16 characters at most). Never waits for a resolver (CHostNames): while
// the name is being looked up the answer is kPending and `notify` gets
// WM_STREAM_ADDRESS when the lookup ends. kUnreachable when the recorder
// cannot be reached (a negative connection, a name that does not resolve).
StreamAddress ResolveStreamAddress(const tagDVrInfo& record, char (&address)[16], HWND notify);

class CStreamNetCtrl : public CWnd {
public:
    ~CStreamNetCtrl() override;

    // Logs in to the recorder of the record for the stream's service; false
    // when the recorder offers no such service, cannot be reached or the
    // login is not queued.
    BOOL Connect(const tagDVrInfo* record, int row);
    bool IsConnected() const { return m_bConnected; }
    int Row() const { return m_nRow; }

    // The client's deliveries, passed on to this window (client's thread).
    static void CALLBACK StreamCallback(DWORD_PTR user, DWORD code, void* frame);

protected:
    CStreamNetCtrl(CWnd* owner, uint32_t serviceType, WPARAM endCode, const char* windowName);

    // A block of the stream's kind (user-interface thread); the block is
    // the handler's to free.
    virtual void OnStreamFrame(tagETCFRAME* frame) = 0;
    virtual void OnServiceReply(WPARAM reply, LPARAM value) { (void)reply, (void)value; }
    void ReportEnd();
    static void FreeFrame(void* frame);

    // Logs in at m_szAddress; false when the login is not queued.
    bool Login();
    afx_msg LRESULT OnNetAck(WPARAM reply, LPARAM value);
    afx_msg LRESULT OnNetError(WPARAM code, LPARAM value);
    afx_msg LRESULT OnFrameMessage(WPARAM code, LPARAM frame);
    afx_msg LRESULT OnStreamAddress(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    int m_nRow = -1;
    int m_nConnection = 0;
    char m_szHost[sizeof(tagDVrInfo::address)] = {};  // the name being looked up
    bool m_bAwaitingAddress = false;
    int m_nPort = 80;
    char m_szAddress[16] = {};
    uint16_t m_nContent = 0;
    UserInfoParm m_user = {};
    tagReqServiceItem m_serviceItem = {};
    tagReqServiceParm m_service = {};
    bool m_bConnected = false;
    CWnd* m_pOwner;
    std::unique_ptr<CDVrOnNetCtrl> m_pClient;
    const uint32_t m_nServiceType;
    const WPARAM m_nEndCode;
};
