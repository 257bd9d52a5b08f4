// The site explorer's discovery socket, exported to the programs that embed
// its dialogs. It broadcasts the discovery request, probes single
// addresses, and sends every answer to its owner dialog's window as
// WM_RES_DISCOVER (wParam the RES_DISCOVER_IVREL, lent for the call).
#pragma once

#include "framework/Framework.h"
#include "protocol/DiscoveryRecords.h"

#include <cstdint>

class CMsgSocket : public CBroadcastSocket {
public:
    CMsgSocket();
    ~CMsgSocket() override;

    // Broadcasting on, the destination 255.255.255.255:8404, the owner.
    void Init(CWnd* owner);
    // The recorders' discovery port, 8404: requests go to it and answers
    // count only from it. Tests run their responders on ports of their own.
    void SetDiscoveryPort(uint16_t port) { SetPort(port); }

    // 1 when the request went out, else 0.
    int ReqDiscoveryMsg();
    bool ReqUniQuestMsg(CString& address);
    int ReqChngIPAddrMsg(char* password16, char* mac6, unsigned newAddress);

    void OnReceive(int errorCode) override;

private:
    int SendRequest(const tagCfgRequest& req, const char* address = nullptr);

    CWnd* m_pOwner = nullptr;
};
