// The configuration program's discovery socket, owned by the device-family
// pane: broadcasts the discovery request, probes single addresses, asks a
// recorder to change its address by its MAC, and hands every answer to the
// pane at once, inside OnReceive, on the main thread.
#pragma once

#include "framework/Framework.h"
#include "protocol/DiscoveryRecords.h"

#include <cstdint>

// What the pane takes from the discovery socket.
class CDiscoveryListener {
public:
    virtual ~CDiscoveryListener() = default;
    // Every answer 0x1101 or 0x1111; the record is lent for the call.
    virtual void ResDiscoverProc(const RES_DISCOVER_IVREL* answer) = 0;
    // An address-change reply with status 0 from the recorder asked to
    // change: its MAC, the address it was asked to take, and the address
    // the reply came from.
    virtual void StoreChangedAddress(const uint8_t mac[6], uint32_t newAddress, uint32_t sender) = 0;
};

class CMsgSocket : public CBroadcastSocket {
public:
    static constexpr UINT IDS_PASSWORD_INCORRECT = 61857;

    CMsgSocket();
    ~CMsgSocket() override;

    // Broadcasting on, the destination 255.255.255.255:8404, the owner.
    void Init(CDiscoveryListener* owner);
    // The recorders' discovery port, 8404: requests go to it and answers
    // count only from it. Tests run their responders on ports of their own.
    void SetDiscoveryPort(uint16_t port) { SetPort(port); }

    // 1 when the request went out; 0 while a dial-up line is up (nothing is
    // sent) or when the send failed.
    int ReqDiscoveryMsg();
    bool ReqUniQuestMsg(CString& address);
    // password16: the 16-byte password field; mac6: the recorder's MAC.
    // A reply (0x1102) is taken only while a change asked for in this way
    // is pending (kChangeReplyWindowMs after the request), and once.
    int ReqChngIPAddrMsg(const char* password16, const char* mac6, uint32_t newAddress);
    static constexpr DWORD kChangeReplyWindowMs = 15000;

    void OnReceive(int errorCode) override;

protected:
    // Whether a dial-up connection is up; broadcasts then stay home.
    virtual bool IsDialUpConnected();
    // A refused address change: "Password incorrect." in a message box.
    virtual void ReportPasswordIncorrect();

private:
    int SendRequest(const tagCfgRequest& req, const char* address = nullptr);

    CDiscoveryListener* m_pOwner = nullptr;
    // The address change asked for last: the recorder's MAC, its new
    // address, when it was asked; pending until its reply or the window's
    // end.
    bool m_bChangePending = false;
    uint8_t m_changeMac[6] = {};
    uint32_t m_nChangeAddress = 0;
    DWORD m_dwChangeAsked = 0;
};
