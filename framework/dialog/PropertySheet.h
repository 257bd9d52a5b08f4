// CPropertySheet: the system's property sheet with tabs over pages
// (CPropertyPage). Created modeless (Create), also as a child window of a
// view: then its own OK, Cancel, Apply and Help buttons are hidden, and the
// pages carry their own. A page's window is made the first time its tab is
// selected.
#pragma once

#include <vector>

#include "framework/window/Wnd.h"

class CPropertyPage;
class CTabCtrl;

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet();
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    // What the sheet is made from; flags set here before Create are kept.
    PROPSHEETHEADERA m_psh = {};

    // The pages belong to the caller and must outlive their use here.
    void AddPage(CPropertyPage* pPage);
    int GetPageCount() const;
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(CPropertyPage* pPage) const;

    // Before the window exists: the page it will open on.
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);

    // The sheet's tab control: its own object when one subclassed it.
    CTabCtrl* GetTabControl() const;
    // TRUE (the default): as many rows of tabs as the captions need;
    // FALSE: one row that scrolls. Takes effect at creation.
    void EnableStackedTabs(BOOL bStacked);
    void SetTitle(LPCSTR lpszText, UINT nStyle = 0);

    // Modeless. dwStyle -1: a captioned pop-up window; a child sheet
    // (WS_CHILD) needs a parent. The first page is made and activated here.
    virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = static_cast<DWORD>(-1), DWORD dwExStyle = 0);
    // Runs when the system has laid the sheet out and made its first page.
    virtual BOOL OnInitDialog();

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CommonConstruct(CWnd* pParentWnd, UINT iSelectPage);

    std::vector<CPropertyPage*> m_pages;
    CString m_strCaption;
    CWnd* m_pParentWnd = nullptr;
    BOOL m_bStacked = TRUE;
    BOOL m_bModeless = FALSE;
    DWORD m_dwCreateStyle = 0;
    DWORD m_dwCreateExStyle = 0;

    friend int CALLBACK AfxPropSheetCallback(HWND, UINT, LPARAM);
};

int CALLBACK AfxPropSheetCallback(HWND hWnd, UINT message, LPARAM lParam);
