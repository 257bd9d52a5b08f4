/*
 * Turns the end of an in-place edit into a synchronous notice for the editor's owner, then asks
 * the editor to close.
 */
#include "framework/Framework.h"

#include "tessaly/pages/grid/GridNotify.h"

void SendCellEditEnd(CWnd* pEditor, int nRow, int nCol, UINT nExitKey)
{
    CString text;
    pEditor->GetWindowText(text);

    tagCellEditEnd end;
    end.hdr.hwndFrom = pEditor->m_hWnd;
    end.hdr.idFrom = static_cast<UINT_PTR>(pEditor->GetDlgCtrlID());
    end.hdr.code = GN_ENDEDIT;
    end.item.mask = CA_TEXT | CA_PARAM;
    end.item.row = nRow;
    end.item.col = nCol;
    end.item.text = text;
    end.item.lParam = static_cast<LPARAM>(nExitKey);

    CWnd* receiver = pEditor->GetOwner();
    if (!receiver)
        receiver = pEditor->GetParent();
    if (receiver && ::IsWindow(receiver->m_hWnd))
        receiver->SendMessage(WM_NOTIFY, end.hdr.idFrom, reinterpret_cast<LPARAM>(&end));
    // The receiver has run by now and may have destroyed the editor's window, so the handle is
    // tested again before posting.
    if (::IsWindow(pEditor->m_hWnd))
        pEditor->PostMessage(WM_CLOSE, 0, 0);
}
