// The site explorer's discovery socket, exported to the programs that embed
// its dialogs. It broadcasts the discovery request, probes single
// addresses, and sends every answer to its owner dialog's window as
// WM_RES_DISCOVER (wParam the RES_DISCOVER_IVREL, lent for the call).
#pragma once

#include "framework/Framework.h"
#include "tessaly/shell/protocol/DiscoveryRecords.h"

#include <cstdint>

class CMsgSocket : public CAsyncSocket {
public:
    CMsgSocket();
    ~CMsgSocket() override;

    // Broadcasting on, the destination 255.255.255.255:8404, the owner.
    void Init(CWnd* owner);
    // The address the broadcasts go to (tests use a loopback address).
    void SetDestination(const char* address);
    // The recorders' discovery port, 8404: requests go to it and answers
    // count only from it. Tests run their responders on ports of their own.
    void SetDiscoveryPort(uint16_t port) { m_nDiscoveryPort = port; }

    // 1 when the request went out, else 0.
    int ReqDiscoveryMsg();
    bool ReqUniQuestMsg(CString& address);
    int ReqChngIPAddrMsg(char* password16, char* mac6, unsigned newAddress);

    void OnReceive(int errorCode) override;

private:
    // A socket closed by a failed send is made again, so that one bad send
    // does not end discovery for the rest of the run.
    bool EnsureSocket();
    int SendRequest(const tagCfgRequest& req, const char* address);

    CWnd* m_pOwner = nullptr;
    CString m_strDestination;
    uint16_t m_nDiscoveryPort = kDiscoveryPort;
};
