// CPTZCtrl: pan, tilt, zoom, presets and auxiliary outputs of a network
// camera over its pan-tilt-zoom connection. Not the recorder library's
// class of this name: the camera's preset and auxiliary commands, no
// keep-alive, no information request. Commands go out at once from the
// caller's thread; replies arrive through the hidden window ("QN7PtzCtrl")
// and go to the message window as WM_PTZ_ACK and WM_PTZ_ERROR.
#pragma once

#include "framework/Framework.h"

#include "solvik/shared/MsgAssembler.h"
#include "solvik/shared/PtzWire.h"

#include <cstdint>

namespace jandro {

constexpr uint16_t REQ_CAM_PTZ_PRESET = 0x2018;
constexpr uint16_t REQ_CAM_PTZ_AUX = 0x2019;
constexpr uint16_t CAM_PTZ_IGNORED_REPLY = 0xE890;  // the camera's unsolicited notice
constexpr uint16_t kPresetGoto = 0;
constexpr uint16_t kPresetSet = 1;
constexpr uint16_t kPresetClear = 2;
constexpr uint16_t kAuxOn = 0x0101;
constexpr uint16_t kAuxOff = 0x0100;

// A six-byte command: u16 channel and two u16 values. Returns its length.
int EncodeCamPtzCommand(uint8_t* buffer, uint16_t command, uint16_t channel, uint16_t first, uint16_t second);

class CPTZCtrl : public CWnd {
    DECLARE_DYNAMIC(CPTZCtrl)
public:
    CPTZCtrl();
    ~CPTZCtrl() override;

    void SetMsgHandler(HWND window) { m_hMsgWnd = window; }

    // 1 when the connect is under way, 0 on any failure.
    int open_ptz(int channel, const char* user, const char* password, const char* address, int port);
    // Logs out; the connection stays open. 1 when sent (or no socket).
    int close_ptz();
    int move(req_eptz_act_move_t* record);
    int encode_msg(uint8_t* buffer, int& length, const req_eptz_act_move_t* record);
    void goto_preset(uint16_t preset);
    void set_preset(int preset);
    void clear_preset(int preset);
    void aux_control(uint16_t number, uint8_t on);

    afx_msg LRESULT OnSocketMsg(WPARAM socket, LPARAM event);
    void OnConnected();
    void OnReceived();
    void OnClosed();
    void errorHandler(uint16_t code);
    void ackHandler(uint16_t command);

    BOOL IsConnected() const { return m_bConnected; }

protected:
    void PostNcDestroy() override;
    bool SendBytes(const uint8_t* data, int length);
    void SendCommand(uint16_t command, uint16_t first, uint16_t second);
    void CloseSocket();

    SOCKET m_hSocket = 0;
    BOOL m_bConnected = FALSE;
    HWND m_hMsgWnd = nullptr;
    char m_szAddress[32] = {};
    char m_szUser[16] = {};
    char m_szPassword[16] = {};
    int m_nChannel = 0;
    int m_nPort = 0;
    // Replies arrive in receives of up to 128 bytes and may cut a header
    // or a body anywhere: they are assembled as the recorder client does.
    CMsgAssembler m_assembler{kMaxPtzMsgBody};

    DECLARE_MESSAGE_MAP()
};

}  // namespace jandro
