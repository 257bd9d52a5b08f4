// The add-recorder dialog's discovery socket: broadcasts the hand-built
// discovery request and passes each answer of an accepted model to its
// owner window as a heap RES_DISCOVER_ITEM (SendMessage, lParam the
// record), which the owner frees with free().
#pragma once

#include "framework/Framework.h"
#include "protocol/DiscoveryRecords.h"

constexpr UINT WM_DISCOVER_ITEM = WM_USER + 216;

class CDiscoverySocket : public CBroadcastSocket {
public:
    // The playback and live monitoring programs' copies send their own
    // message number and compare model names without regard to case.
    explicit CDiscoverySocket(UINT message = WM_DISCOVER_ITEM, bool ignoreModelCase = false);
    ~CDiscoverySocket() override;

    void Init(CWnd* owner);
    // The recorders' discovery port, 8404: requests go to it and answers
    // count only from it. Tests run their responders on ports of their own.
    void SetDiscoveryPort(uint16_t port) { SetPort(port); }
    bool ReqDiscoveryMsg();
    void OnReceive(int errorCode) override;

    bool IsAcceptedModel(const char model[16]) const;

protected:
    // "Send Broadcast Message Fialed !!!" in a message box.
    virtual void ReportSendFailed();

private:
    CWnd* m_pOwner = nullptr;
    UINT m_nMessage;
    bool m_bIgnoreModelCase;
};
