// A recorder's live event log: every log block becomes event records for
// the event panel and goes into the recordings of that recorder; the
// relay requests of the relay panel leave through it, and the first relay
// reply tells the panel the relays' state.
#pragma once

#include "framework/Framework.h"

#include "quillon/StreamNetCtrl.h"

class CLogNetCtrl : public CStreamNetCtrl {
public:
    explicit CLogNetCtrl(CWnd* owner);

    BOOL RelayService(uint32_t word);
    bool RelayStateReceived() const { return m_bRelayReceived; }

protected:
    void OnStreamFrame(tagETCFRAME* frame) override;
    void OnServiceReply(WPARAM reply, LPARAM value) override;

    bool m_bRelayReceived = false;
};
