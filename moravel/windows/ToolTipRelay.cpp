/*
 * Points a dialog's mouse move at the first listed control under the pointer, relays it to the
 * tooltip and then restores the message, because the caller goes on to process the same MSG.
 */
#include "framework/Framework.h"

#include "moravel/windows/ToolTipRelay.h"

void RelayToolTipEvent(MSG* msg, CWnd* dialog, CWnd* const* targets, int count, CToolTipCtrl& tooltip)
{
    if (!msg || !dialog || !tooltip.m_hWnd)
        return;
    const HWND window = msg->hwnd;
    const LPARAM point = msg->lParam;
    if (msg->message == WM_MOUSEMOVE && msg->hwnd == dialog->m_hWnd) {
        // The casts keep the sign, as client coordinates can be negative while the mouse is
        // captured.
        POINT p = {static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
        for (int i = 0; i < count; ++i) {
            CWnd* target = targets[i];
            if (!target || !target->m_hWnd)
                continue;
            CRect r;
            target->GetWindowRect(&r);
            dialog->ScreenToClient(&r);
            if (!r.PtInRect(p))
                continue;
            // A move at (100, 10) over a control whose corner is (88, 4) becomes (12, 6).
            POINT inside = {p.x - r.left, p.y - r.top};
            msg->hwnd = target->m_hWnd;
            msg->lParam = MAKELPARAM(inside.x, inside.y);
            break;
        }
    }
    tooltip.RelayEvent(msg);
    tooltip.Activate(TRUE);
    msg->hwnd = window;
    msg->lParam = point;
}
