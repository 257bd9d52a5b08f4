/*
 * Turns log blocks from a recorder into event records for the owner window and copies each block
 * into that recorder's recordings. Service replies drive a small handshake: word 0 is sent on each
 * service reply until the first relay reply arrives, whose value is posted to the owner once.
 */
#include "framework/Framework.h"

#include "quillon/LogNetCtrl.h"

#include "quillon/LiveEvents.h"
#include "quillon/LiveMainWnd.h"
#include "quillon/MultiViewDlg.h"

namespace {

constexpr WPARAM kReplyService = 0x2113;
constexpr WPARAM kReplyRelay = 0x2108;

}  // namespace

CLogNetCtrl::CLogNetCtrl(CWnd* owner) : CStreamNetCtrl(owner, FRAME_LOG, kLogStreamEnded, "CLogNetCtrl") {}

BOOL CLogNetCtrl::RelayService(uint32_t word)
{
    return m_pClient ? m_pClient->RelayService(word) : FALSE;
}

void CLogNetCtrl::OnServiceReply(WPARAM reply, LPARAM value)
{
    if (reply == kReplyService) {
        if (!m_bRelayReceived)
            RelayService(0);
    } else if (reply == kReplyRelay && !m_bRelayReceived) {
        m_bRelayReceived = true;
        if (m_pOwner && m_pOwner->m_hWnd)
            m_pOwner->PostMessage(WM_LIVE_RELAYSTATE, m_nRow, static_cast<LPARAM>(static_cast<uint32_t>(value)));
    }
}

void CLogNetCtrl::OnStreamFrame(tagETCFRAME* frame)
{
    // The length comes with the frame, so it is capped at the size of the data array.
    const size_t length = frame->length < kMaxEtcData ? frame->length : kMaxEtcData;
    // Every record of the block is an event of its own.
    std::vector<tagEVENTITEM*> events = MakeLogEvents(frame->data, length, m_nRow);
    if (g_pMainPanel && g_pMainPanel->View())
        g_pMainPanel->View()->AppendToRecordings(m_nRow, 0, *frame);
    FreeFrame(frame);
    // A posted event belongs to the receiving window; one that cannot be posted is deleted here.
    for (tagEVENTITEM* event : events)
        if (!m_pOwner || !m_pOwner->m_hWnd || !m_pOwner->PostMessage(WM_LIVE_EVENT, 0, reinterpret_cast<LPARAM>(event)))
            delete event;
}
