// The registration-server client over UDP port 6839. One list request names
// the group identifier and asks for 100 records from a start index; the
// server answers with a head datagram and one datagram per record (a record
// may also come in pieces). After each batch the client asks for the next
// 100 until the announced total is reached. Every recorder goes to the
// owner as an NLX_NODE. Runs on the owner's user-interface thread.
#pragma once

#include "framework/Framework.h"
#include "orbisk/NlxProtocol.h"

#include <cstdint>

class CNLXUdpSocket : public CSocket {
public:
    static constexpr int kBufferSize = 670;
    static constexpr int kPendingLimit = 5;

    CNLXUdpSocket();
    ~CNLXUdpSocket() override;

    void Init(CWnd* owner);
    // Starts a list: asks the server for the first batch of the group. A
    // list still under way (a datagram of it lost) is given up. False when
    // the send failed (a send of 0 bytes also closes the socket).
    bool ReqListMsg(const char* serverAddress, const char* identifier);
    // The server's port, 6839 (tests use their own).
    void SetServerPort(uint16_t port) { m_nServerPort = port; }

    void OnReceive(int errorCode) override;
    BOOL OnMessagePending() override;

    // Address text to the address value, MAC text to the six MAC bytes.
    static void ConvertNode(NLX_NODE* node);

    void ResetRecvState();
    void ResetListState();

    uint32_t ListStartIndex() const { return static_cast<uint32_t>(m_nStartIndex); }

protected:
    // The site explorer's form posts the heap node to the owner's window as
    // WM_RET_NLX_MSG; the receiver frees it.
    virtual void HandOver(NLX_NODE* node);

private:
    // Asks the server asked last for the batch at the list's start index.
    bool SendListRequest();
    void OnHead();
    void OnRecord();
    // Moves the bytes after the first `used` to the buffer's start.
    void Consume(int used);

    CString m_strServerAddress;
    CString m_strServerHost;  // the server's dotted address: only its datagrams (from its port) count
    CString m_strIdentifier;
    CString m_strSenderAddress;
    CWnd* m_pOwner = nullptr;
    int m_nPending = 0;
    uint16_t m_nServerPort = kNlxUdpPort;

    // Receive state.
    int m_nExpected = kNlxHeadSize;  // size of the unit awaited: head or record
    int m_nState = 0;                // 0 head, 1 record
    int m_nFilled = 0;
    uint8_t m_buffer[kBufferSize] = {};
    uint8_t m_nMask = 0;

    // List state.
    bool m_bFirstBatch = true;
    bool m_bMore = false;
    int m_nStartIndex = 0;
    int m_nTotal = 0;
    int m_nBatchSize = static_cast<int>(kNlxUdpBatch);
    int m_nRemaining = 0;
    int m_nBatchRecords = 0;
};
