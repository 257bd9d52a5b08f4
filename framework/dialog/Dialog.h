// CDialog: a dialog box from a template in the resource handle's module,
// modal (DoModal runs the framework's own loop, so PreTranslateMessage works
// as in any window) or modeless (Create). Dialog messages (Tab, Enter, Esc)
// are handled by IsDialogMessage in PreTranslateMessage.
#pragma once

#include "framework/window/Wnd.h"

class CDataExchange;

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modeless: the dialog shows when its template says WS_VISIBLE.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    BOOL CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd = nullptr);

    // Modal: returns the value given to EndDialog, or -1 when the dialog
    // could not be made.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();

    // Moves data between the controls and the members (TRUE: controls to
    // members, with validation). FALSE when a value was refused; the user
    // has been told and the control has the focus.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT lpRect) const;

    UINT m_nIDHelp = 0;
    LPCSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);

    // The template's handle in the resource module, or null.
    HGLOBAL LoadTemplate(LPCSTR lpszTemplateName, HINSTANCE* module) const;
    BOOL CreateFromTemplate(LPCDLGTEMPLATEA lpDialogTemplate, HWND hWndParent, HINSTANCE module);
    BOOL RunModalLoop();

    BOOL m_bModal = FALSE;
    BOOL m_bInModalLoop = FALSE;
    int m_nModalResult = -1;

    DECLARE_MESSAGE_MAP()
    afx_msg void OnOkCommand() { OnOK(); }
    afx_msg void OnCancelCommand() { OnCancel(); }

    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
};

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
