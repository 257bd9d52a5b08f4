// CDateTimeCtrl: a date or time picker.
#pragma once

#include "framework/data/OleDateTime.h"
#include "framework/data/Time.h"
#include "framework/window/Wnd.h"

class CMonthCalCtrl;

class CDateTimeCtrl : public CWnd {
    DECLARE_DYNAMIC(CDateTimeCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // GDT_VALID, or GDT_NONE when the control's check box is cleared.
    DWORD GetTime(LPSYSTEMTIME pTimeDest) const { return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(pTimeDest))); }
    DWORD GetTime(CTime& timeDest) const;
    // A null time clears the check box (DTS_SHOWNONE).
    BOOL SetTime(const SYSTEMTIME* pTimeNew) { return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, pTimeNew ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(pTimeNew))); }
    BOOL SetTime(const CTime* pTimeNew);
    DWORD GetTime(COleDateTime& timeDest) const;
    // A null or invalid date clears the check box (DTS_SHOWNONE).
    BOOL SetTime(const COleDateTime& timeNew);
    BOOL SetFormat(LPCSTR pstrFormat) { return static_cast<BOOL>(SendMessage(DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(pstrFormat))); }
    DWORD GetRange(LPSYSTEMTIME pRange) const { return static_cast<DWORD>(SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(pRange))); }
    BOOL SetRange(DWORD flags, const SYSTEMTIME* pRange) { return static_cast<BOOL>(SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(pRange))); }
    COLORREF SetMonthCalColor(int iColor, COLORREF ref) { return static_cast<COLORREF>(SendMessage(DTM_SETMCCOLOR, static_cast<WPARAM>(iColor), static_cast<LPARAM>(ref))); }
    CMonthCalCtrl* GetMonthCalCtrl() const;
};
