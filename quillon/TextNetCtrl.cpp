/*
 * Copies each text frame into a text item, cut to kMaxEtcData bytes, and posts it to the owner.
 */
#include "framework/Framework.h"

#include "quillon/TextNetCtrl.h"

#include "quillon/LiveEvents.h"

CTextNetCtrl::CTextNetCtrl(CWnd* owner) : CStreamNetCtrl(owner, FRAME_TEXT, kTextStreamEnded, "CTextNetCtrl") {}

void CTextNetCtrl::OnStreamFrame(tagETCFRAME* frame)
{
    const size_t length = frame->length < kMaxEtcData ? frame->length : kMaxEtcData;
    tagTEXTITEM* item = MakeTextItem(m_nRow, frame->channel, frame->seconds, frame->subSeconds, frame->data, length);
    FreeFrame(frame);
    if (!item)
        return;
    // A successful post gives the item to the owner; otherwise it is deleted here.
    if (!m_pOwner || !m_pOwner->m_hWnd || !m_pOwner->PostMessage(WM_LIVE_TEXT, 0, reinterpret_cast<LPARAM>(item)))
        delete item;
}
