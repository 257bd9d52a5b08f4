// CPTZCtrl: pan, tilt, zoom, focus and presets of the camera on one
// recorder channel, over the recorder's pan-tilt-zoom connection. Commands
// go out directly from the caller's thread; replies arrive as socket
// notifications on the hidden window and go to the message window as
// WM_PTZ_ACK, WM_PTZ_ERROR and WM_PTZ_INFO. No worker thread, no queue.
#pragma once

#include "framework/Framework.h"

#include "solvik/shared/MsgAssembler.h"
#include "solvik/PtzProtocol.h"

class CPTZCtrl : public CWnd {
public:
    CPTZCtrl();
    ~CPTZCtrl() override;

    void SetMsgHandler(HWND window) { m_hMsgWnd = window; }

    // 1 when the connect is under way, 0 on any failure.
    int open_ptz(int channel, const char* user, const char* password, const char* address, int port);
    // Logs out; the connection stays open. 1 when sent (or no socket).
    int close_ptz();
    int ptz_info(uint16_t value);
    int move(req_eptz_act_move_t* record);
    int encode_msg(uint8_t* buffer, int& length, const req_eptz_act_move_t* record);
    void goto_preset(uint16_t preset);
    void auc_control(uint16_t first, uint16_t second);

    LRESULT OnSocketMsg(WPARAM socket, LPARAM event);
    void OnConnected();
    void OnReceived();
    void OnClosed();
    afx_msg void OnTimer(UINT_PTR id);
    void errorHandler(uint16_t code, int post = 1);
    void ackHandler(uint16_t code, int post = 1);

    BOOL IsConnected() const { return m_bConnected; }

protected:
    bool SendBytes(const uint8_t* data, int length);
    void CloseSocket();

    SOCKET m_hSocket = 0;
    BOOL m_bConnected = FALSE;
    char m_szAddress[32] = {};
    char m_szUser[16] = {};
    char m_szPassword[16] = {};
    int m_nChannel = 0;
    int m_nPort = 0;
    HWND m_hMsgWnd = nullptr;
    CMsgAssembler m_assembler{kMaxPtzMsgBody};

    DECLARE_MESSAGE_MAP()
};
