// Asks a recorder for its service ports: one blocking TCP exchange of the
// settings protocol on the recorder's settings port. The blocking calls
// keep the window alive and give up after 300 pumped messages or 3 seconds.
#pragma once

#include "framework/Framework.h"
#include "protocol/CfgProtocol.h"

#include <cstdint>

class CItemInfo;

class CPortQuerySocket : public CSocket {
public:
    static constexpr UINT IDS_CONNECTION_CLOSED = 62014;
    static constexpr int kBufferSize = 1024;

    CPortQuerySocket();
    ~CPortQuerySocket() override;

    // True when the reply's status is 0: its two u32 are the live and
    // playback ports (service ports), or the single-port flag and port
    // (firewall).
    bool QueryServicePorts(tagCfgReply* reply, uint16_t port, const char* address, const char user16[16],
                           const char password16[16]);
    bool QueryFirewall(tagCfgReply* reply, uint16_t port, const char* address, const char user16[16],
                       const char password16[16]);

    BOOL OnMessagePending() override;

protected:
    // "Ligação fechada." / "Socket error!" in a message box.
    virtual void ReportClosed();
    virtual void ReportSocketError();

private:
    bool Query(uint16_t code, tagCfgReply* reply, uint16_t port, const char* address, const char user16[16],
               const char password16[16]);
    // Receives exactly n bytes; reports and fails on a close or an error.
    bool ReceiveExactly(uint8_t* to, int n);

    bool m_bFirstChunk = true;
    int m_nPendingCount = 0;
    int m_nPendingLimit = 300;
    int m_nSecondsLimit = 3;
    DWORD m_dwStartTime = 0;  // of the first pumped message of the current call
    CString m_strText;
};

// "%d.%d.%d.%d", most significant octet first.
CString FormatDottedAddress(uint32_t address);

// The dialogs' port query of a recorder: the firewall query at its address
// text and settings port first; single-port mode sets all three ports to
// the one port, otherwise the service-port query sets the live and the
// playback port. False when the query that decides fails.
bool QueryItemPorts(CItemInfo& item, const char user16[16], const char password16[16]);
