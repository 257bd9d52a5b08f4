// The configuration program's settings client. Every operation is one
// exchange with the session recorder: connect to its settings port, send
// one request, receive one reply, close. An operation returns only when
// its exchange has ended, but while it waits for the recorder the window
// thread keeps running its messages (CExchangeWait): the window repaints
// and answers, and the operator may cancel the wait.
// A failure never reports where it happens: it raises the settings-error
// pair (CfgSession.h), which the configuration view shows.
#pragma once

#include "framework/Framework.h"
#include "protocol/CfgProtocol.h"

#include <cstdint>

class CCfgNetCtrl {
public:
    CCfgNetCtrl();
    virtual ~CCfgNetCtrl();

    // Time-outs of one connection's sends and receives, in seconds.
    static constexpr DWORD kTimeOut = 180;
    static constexpr DWORD kDialOutTimeOut = 300;  // over a dial-out line
    static constexpr DWORD kLongTimeOut = 600;     // one long request (SetLongTimeOut)
    // Exchange buffers: whole messages must fit.
    static constexpr int kMsgBufferSize = 20480;
    static constexpr int kLogBufferSize = 16384;
    static constexpr int kParmBufferSize = 2048;
    static constexpr int kStreamServerBufferSize = 3072;
    static constexpr int kRecvBufferSize = 524388;  // the socket's receive buffer
    // A connection that is not made within this time (or the exchange's
    // time-out, when that is shorter) is not going to be.
    static constexpr DWORD kConnectTimeOut = 10;

    void CloseSocket();
    bool AfterApply();

    // Every exchange sets the time-out of its connection afresh from the
    // session: 300 s over a dial-out line, else 180 s.
    virtual void SetTimeOut();
    DWORD GetTimeOut() const { return m_dwTimeOut; }
    // The next exchange alone waits 600 s (a request the recorder takes
    // long to answer); the one after it follows the session again.
    void SetLongTimeOut();

    void GetDeviceAddress(char* out);
    // Connects within kConnectTimeOut seconds (or the time-out, if shorter).
    bool Connect(const char* address, uint16_t port);
    int SendMsg(const char* buf, int len);
    // Receives one reply into buf (size bytes): the header, then the body
    // whose length is the low 16 bits of the header's length field.
    int RecvMsg(char* buf, int size, int headerLen = kNetMsgHeaderLength);
    bool CheckStatus(uint16_t status, bool report);

    // The general exchange of the pages: the caller fills the whole request.
    bool ReqMsg(tagCfgRequest* req, tagCfgReply* reply);
    // The exchange through a cleared buffer of bufferSize bytes, the reply
    // decoded over the request record (kCfgRecordSize bytes). ReqParm2
    // leaves the buffer uncleared. The pages' copies of these two under
    // other names differ only in their buffer sizes.
    bool ReqParm(tagCfgRequest* reqAndReply, int bufferSize = kParmBufferSize);
    bool ReqParm2(tagCfgRequest* reqAndReply, int bufferSize = kParmBufferSize);

    // Typed get requests: the fixed user, the session password, no body.
    bool ReqDeviceInfo(tagCfgReply* reply);
    bool ReqFactoryDefault(tagCfgReply* reply);
    bool ReqNetAddr(tagCfgReply* reply);
    bool ReqXdsl(tagCfgReply* reply);
    bool ReqDhcp(tagCfgReply* reply);
    bool ReqUsers(tagCfgReply* reply);
    bool ReqCameraList(tagCfgReply* reply);
    bool ReqHddInfo(tagCfgReply* reply);
    bool ReqIpFilter(tagCfgReply* reply);
    bool ReqServicePorts(tagCfgReply* reply);
    bool ReqFirewall(tagCfgReply* reply);
    bool ReqTimeOffset(tagCfgReply* reply);
    bool ReqDst(tagCfgReply* reply);
    bool ReqStreamServer(tagCfgReply* reply);  // heap blocks: FreeCfgReply

protected:
    static constexpr int kNetMsgHeaderLength = 8;

    // One exchange through buffer: steps 2 to 8 of every request. The
    // reply is decoded into reply; report says whether a status raises
    // the error pair.
    bool Exchange(const tagCfgRequest& req, uint8_t* buffer, int size, tagCfgReply& reply, bool report);
    bool ReqTyped(uint16_t code, tagCfgReply* reply, int bufferSize = kParmBufferSize);
    bool ReqParmBuffer(tagCfgRequest* reqAndReply, int bufferSize, bool clear);
    void RaiseError(uint16_t status);
    // Waits for the socket's next event (up to ms); the result of
    // CExchangeWait::Wait. The events that came are in *events, with the
    // connect's error in *connectError.
    int WaitForSocket(DWORD ms, long* events = nullptr, int* connectError = nullptr);
    void CloseConnection();

    SOCKET m_hSocket;
    WSAEVENT m_hEvent = WSA_INVALID_EVENT;  // the socket's events, while one is open
    uint8_t* m_pBuffer;  // the running ReqMsg's buffer
    DWORD m_dwTimeOut;   // seconds
    bool m_bLongTimeOut = false;  // the next exchange takes kLongTimeOut
    bool m_bFirstChunk;  // the reply header has not arrived yet
    int m_nReceived;     // bytes of the last reply received
    CString m_strText;
};
