// The simple wrappers over comctl32's and user32's controls: creation, and
// what needs more than one message.
#include "framework/Framework.h"

// Creates each control by handing its window class name to CWnd, and converts between the
// framework's types and the structures the controls' messages take. The date controls pass
// SYSTEMTIME, so the CTime and COleDateTime overloads convert and then call the overload that
// takes the raw structure. The tooltip methods all start from FillInToolInfo, so that a tool is
// named the same way when it is added, changed and removed.
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CIPAddressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CMonthCalCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(TRACKBAR_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(UPDOWN_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(PROGRESS_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CIPAddressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_IPADDRESSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(DATETIMEPICK_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

// The destination changes only on GDT_VALID. With GDT_NONE, a picker whose check box is cleared,
// it keeps its old value, so the caller must look at the result.
DWORD CDateTimeCtrl::GetTime(CTime& timeDest) const
{
    SYSTEMTIME time = {};
    DWORD result = GetTime(&time);
    if (result == GDT_VALID)
        timeDest = CTime(time);
    return result;
}

BOOL CDateTimeCtrl::SetTime(const CTime* pTimeNew)
{
    // The cast picks the SYSTEMTIME overload; a null there sets the picker to "no date", which
    // works only with the DTS_SHOWNONE style.
    if (!pTimeNew)
        return SetTime(static_cast<const SYSTEMTIME*>(nullptr));
    SYSTEMTIME time = {};
    if (!pTimeNew->GetAsSystemTime(time))
        return FALSE;
    return SetTime(&time);
}

// Unlike the CTime overload, this one can express "no date": GDT_NONE gives a value with null
// status. Any other result but GDT_VALID leaves the destination alone.
DWORD CDateTimeCtrl::GetTime(COleDateTime& timeDest) const
{
    SYSTEMTIME time = {};
    DWORD result = GetTime(&time);
    if (result == GDT_VALID) {
        timeDest = COleDateTime(time);
    } else if (result == GDT_NONE) {
        timeDest = COleDateTime();
        // Must follow the assignment, which would otherwise replace the status.
        timeDest.SetStatus(COleDateTime::null);
    }
    return result;
}

BOOL CDateTimeCtrl::SetTime(const COleDateTime& timeNew)
{
    SYSTEMTIME time = {};
    // A null or invalid date sets the picker to "no date", where the CTime overload returns FALSE
    // for a time it cannot convert.
    if (timeNew.GetStatus() != COleDateTime::valid || !timeNew.GetAsSystemTime(time))
        return SetTime(static_cast<const SYSTEMTIME*>(nullptr));
    return SetTime(&time);
}

// The calendar exists only while it is dropped down, so this gives null at other times and the
// pointer should not be kept after it closes.
CMonthCalCtrl* CDateTimeCtrl::GetMonthCalCtrl() const
{
    HWND calendar = reinterpret_cast<HWND>(SendMessage(DTM_GETMONTHCAL));
    return calendar ? static_cast<CMonthCalCtrl*>(CWnd::FromHandle(calendar)) : nullptr;
}

BOOL CMonthCalCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(MONTHCAL_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

// The calendar accepts a range only with the MCS_MULTISELECT style, and only up to its maximum
// selection count.
BOOL CMonthCalCtrl::SetSelRange(const CTime& pMinRange, const CTime& pMaxRange)
{
    SYSTEMTIME range[2] = {};
    if (!pMinRange.GetAsSystemTime(range[0]) || !pMaxRange.GetAsSystemTime(range[1]))
        return FALSE;
    return SetSelRange(range);
}

BOOL CMonthCalCtrl::SetSelRange(const COleDateTime& pMinRange, const COleDateTime& pMaxRange)
{
    SYSTEMTIME range[2] = {};
    // The status is tested first, so only valid dates are converted; one bad end leaves the
    // calendar's selection untouched.
    if (pMinRange.GetStatus() != COleDateTime::valid || pMaxRange.GetStatus() != COleDateTime::valid ||
        !pMinRange.GetAsSystemTime(range[0]) || !pMaxRange.GetAsSystemTime(range[1]))
        return FALSE;
    return SetSelRange(range);
}

BOOL CMonthCalCtrl::GetSelRange(CTime& refMinRange, CTime& refMaxRange) const
{
    SYSTEMTIME range[2] = {};
    // On failure neither output is written.
    if (!GetSelRange(range))
        return FALSE;
    refMinRange = CTime(range[0]);
    refMaxRange = CTime(range[1]);
    return TRUE;
}

BOOL CMonthCalCtrl::GetSelRange(COleDateTime& refMinRange, COleDateTime& refMaxRange) const
{
    SYSTEMTIME range[2] = {};
    if (!GetSelRange(range))
        return FALSE;
    refMinRange = COleDateTime(range[0]);
    refMaxRange = COleDateTime(range[1]);
    return TRUE;
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    // No position or size is given because a tooltip places and sizes itself when it shows. As it
    // is a popup, the parent passed here becomes its owner.
    return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd->GetSafeHwnd(), nullptr);
}

// Builds the pair hwnd and uId by which the tooltip finds a tool. Later calls must pass the same
// window and id as AddTool did, or they address another tool.
void CToolTipCtrl::FillInToolInfo(TOOLINFOA& info, CWnd* pWnd, UINT_PTR nIDTool) const
{
    info = TOOLINFOA{};
    info.cbSize = sizeof(info);
    HWND owner = pWnd->GetSafeHwnd();
    if (nIDTool == 0) {
        // The whole window is the tool.
        info.hwnd = ::GetParent(owner) ? ::GetParent(owner) : owner;
        info.uFlags = TTF_IDISHWND;
        info.uId = reinterpret_cast<UINT_PTR>(owner);
    } else {
        info.hwnd = owner;
        info.uId = nIDTool;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    TOOLINFOA info;
    FillInToolInfo(info, pWnd, nIDTool);
    if (lpRectTool)
        info.rect = *lpRectTool;
    else if (nIDTool != 0)
        ::GetClientRect(pWnd->GetSafeHwnd(), &info.rect);
    // Lets the tooltip watch the window's mouse messages itself, so nobody has to relay them.
    info.uFlags |= TTF_SUBCLASS;
    info.lpszText = const_cast<LPSTR>(lpszText);
    info.hinst = nullptr;
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    CString text;
    text.LoadString(nIDText);
    return AddTool(pWnd, text, lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFOA info;
    FillInToolInfo(info, pWnd, nIDTool);
    SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFOA info;
    FillInToolInfo(info, pWnd, nIDTool);
    info.lpszText = const_cast<LPSTR>(lpszText);
    SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const
{
    TOOLINFOA info;
    FillInToolInfo(info, pWnd, nIDTool);
    // Zero-filled, so the result is an empty string when the tooltip writes nothing, as for an
    // unknown tool.
    char buffer[1024] = {};
    info.lpszText = buffer;
    SendMessage(TTM_GETTEXTA, sizeof(buffer), reinterpret_cast<LPARAM>(&info));
    str = buffer;
}

// Here the rectangle is required, as it is read without a null test. It is in client coordinates
// of the window.
void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect)
{
    TOOLINFOA info;
    FillInToolInfo(info, pWnd, nIDTool);
    info.rect = *lpRect;
    SendMessage(TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&info));
}
