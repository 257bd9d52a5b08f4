// CPrintInfo: one print run of a view: the print dialog (and through it
// the printer and the pages asked for), the page being printed and the
// part of it to draw on.
#pragma once

#include "framework/dialog/PrintDialog.h"
#include "framework/gdi/Rect.h"

// The page count of a view that does not know it: printing goes on while
// the view's OnPrepareDC lets it (by default, one page).
#define AFX_PRINT_PAGES_UNKNOWN 0xFFFF

class CPrintInfo {
public:
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    void SetMinPage(UINT nMinPage) { m_pPD->m_pd.nMinPage = static_cast<WORD>(nMinPage); }
    void SetMaxPage(UINT nMaxPage) { m_pPD->m_pd.nMaxPage = static_cast<WORD>(nMaxPage); }
    UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
    UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
    // The pages the operator asked for: a range, else all of them.
    UINT GetFromPage() const;
    UINT GetToPage() const;

    CPrintDialog* m_pPD;              // owned; m_pd.hDC is the printer's DC once chosen
    BOOL m_bDirect = FALSE;           // print on the program's printer without asking
    BOOL m_bPreview = FALSE;          // no print preview here
    BOOL m_bContinuePrinting = TRUE;  // cleared by OnPrepareDC to end the run
    UINT m_nCurPage = 1;
    CRect m_rectDraw;                 // the page's printable area, logical units
    LPVOID m_lpUserData = nullptr;    // the view's own
};
