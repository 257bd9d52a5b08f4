/*
 * Puts a small modeless note on the screen while its caller works, and lets the caller change the
 * line of text in it. CreateNote comes first, SetText then updates the line, and Finish holds the
 * calling thread while the closing text is read. The empty OnOK and OnCancel keep Enter and Escape
 * from closing the note, so ending it is up to Finish and the caller.
 */
#include "framework/Framework.h"

#include "tessaly/shell/IpChangeDlg.h"

#include "resources/tessaly/TessalyRes.h"
#include "tessaly/shell/ThemeBrushes.h"

BEGIN_MESSAGE_MAP(CIpChangeDlg, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CIpChangeDlg::CIpChangeDlg(CWnd* parent) : CDialog(IDD_IP_CHANGE, parent) {}

CIpChangeDlg::~CIpChangeDlg()
{
    if (IsWindow())
        DestroyWindow();
}

BOOL CIpChangeDlg::CreateNote()
{
    if (!Create(IDD_IP_CHANGE, nullptr))
        return FALSE;
    CRect main(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // Without a main window the screen's rectangle is used; an 800 wide main window puts the note
    // 135 pixels from its left edge.
    if (CWnd* mainWnd = AfxGetMainWnd())
        mainWnd->GetWindowRect(&main);
    const int x = main.left + (main.Width() - kWidth) / 2;
    const int y = main.top + (main.Height() - 50) / 2;
    SetWindowPos(nullptr, x, y, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CIpChangeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The text line centred vertically over the whole width.
    if (CWnd* line = GetDlgItem(IDC_IP_CHANGE_TEXT)) {
        CRect client, rect;
        GetClientRect(&client);
        line->GetWindowRect(&rect);
        const int x = (client.Width() - rect.Width()) / 2;
        const int y = (client.Height() - rect.Height()) / 2;
        line->SetWindowPos(nullptr, x, y, client.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

void CIpChangeDlg::SetText(const CString& newText)
{
    text = newText;
    // Without a window the text is just stored, and OnInitDialog does not copy it to the control,
    // so the line has to be set after CreateNote.
    if (IsWindow()) {
        SetDlgItemText(IDC_IP_CHANGE_TEXT, text);
        UpdateWindow();
    }
}

void CIpChangeDlg::Finish(const CString& finalText)
{
    SetText(finalText);
    // The outcome stays readable for a second; paint messages keep the
    // note drawn meanwhile, nothing else runs.
    const DWORD start = GetTickCount();
    // The unsigned subtraction holds across the counter's wrap: from 0xFFFFFF00 to 0x00000100 it
    // gives 512.
    while (GetTickCount() - start < kFinishShowMs) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(20);
    }
    if (IsWindow())
        ShowWindow(SW_HIDE);
}

BOOL CIpChangeDlg::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kLightBackColor);
    return TRUE;
}

HBRUSH CIpChangeDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor == CTLCOLOR_EDIT || nCtlColor == CTLCOLOR_STATIC) {
        // The background colour goes behind the letters; the returned brush fills the rest of the
        // control.
        pDC->SetBkColor(kLightBackColor);
        if (nCtlColor == CTLCOLOR_STATIC)
            pDC->SetTextColor(RGB(0, 0, 0));
        return LightBrush();
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
