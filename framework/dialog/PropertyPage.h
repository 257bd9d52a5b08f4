// CPropertyPage: one page of a property sheet, a dialog from a template
// whose window the sheet makes the first time the page becomes active. The
// sheet tells the page when it becomes active (OnSetActive), when it is left
// (OnKillActive, whose FALSE keeps it), when its values are applied
// (OnApply) and when the sheet is cancelled (OnReset).
#pragma once

#include "framework/dialog/Dialog.h"

class CPropertySheet;

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage();
    // The tab shows the template's caption unless nIDCaption names a string.
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    explicit CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption = 0);
    void Construct(UINT nIDTemplate, UINT nIDCaption = 0);
    ~CPropertyPage() override;

    // What the sheet is given for this page; the framework fills it.
    PROPSHEETPAGEA m_psp = {};

    // Tells the sheet that the page holds changes (the sheet's Apply button
    // is enabled while any page does) or no longer does.
    void SetModified(BOOL bChanged = TRUE);
    // The sheet's Cancel button reads "Close" from now on.
    void CancelToClose();
    // Sends PSM_QUERYSIBLINGS to the other pages; the first nonzero answer.
    LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam);

    // TRUE lets the page become active; the default refreshes the controls
    // from the members on every activation after the first.
    virtual BOOL OnSetActive();
    // FALSE keeps the page active; the default takes the control values
    // into the members with validation.
    virtual BOOL OnKillActive();
    // FALSE keeps the sheet from closing and the page active; the default
    // calls OnOK.
    virtual BOOL OnApply();
    // The sheet was cancelled; the default calls OnCancel.
    virtual void OnReset();
    // FALSE refuses the sheet's Cancel.
    virtual BOOL OnQueryCancel();
    // A page neither ends nor closes by these: they mark what was applied
    // or discarded and do nothing by default.
    void OnOK() override;
    void OnCancel() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    // Fills m_psp for the sheet; FALSE when the template is not found.
    BOOL PreparePage();

    BOOL m_bFirstSetActive = TRUE;
    CString m_strCaption;

    friend class CPropertySheet;
    friend INT_PTR CALLBACK AfxPropPageDlgProc(HWND, UINT, WPARAM, LPARAM);
    friend UINT CALLBACK AfxPropPageCallback(HWND, UINT, LPPROPSHEETPAGEA);
};

INT_PTR CALLBACK AfxPropPageDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
UINT CALLBACK AfxPropPageCallback(HWND hWnd, UINT message, LPPROPSHEETPAGEA pPage);
