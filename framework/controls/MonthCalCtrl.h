// CMonthCalCtrl: a month calendar.
#pragma once

#include "framework/data/OleDateTime.h"
#include "framework/data/Time.h"
#include "framework/window/Wnd.h"

// Wraps the Win32 month calendar messages, so dates, limits and colours live in the window, which
// must be created first. Dates cross as SYSTEMTIME, and the range calls take an array of two,
// first and last. The CTime and COleDateTime overloads offer the selected range in those types as
// well.
class CMonthCalCtrl : public CWnd {
    DECLARE_DYNAMIC(CMonthCalCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Fails on a calendar with MCS_MULTISELECT; use GetSelRange there.
    BOOL GetCurSel(LPSYSTEMTIME pDateTime) const { return static_cast<BOOL>(SendMessage(MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(pDateTime))); }
    BOOL SetCurSel(const SYSTEMTIME* pDateTime) { return static_cast<BOOL>(SendMessage(MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(pDateTime))); }
    BOOL GetToday(LPSYSTEMTIME pDateTime) const { return static_cast<BOOL>(SendMessage(MCM_GETTODAY, 0, reinterpret_cast<LPARAM>(pDateTime))); }
    void SetToday(const SYSTEMTIME* pDateTime) { SendMessage(MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(pDateTime)); }
    // The returned flags, GDTR_MIN and GDTR_MAX, tell which of the two entries holds a real limit;
    // 0 means none is set.
    DWORD GetRange(LPSYSTEMTIME pRange) const { return static_cast<DWORD>(SendMessage(MCM_GETRANGE, 0, reinterpret_cast<LPARAM>(pRange))); }
    BOOL SetRange(DWORD flags, const SYSTEMTIME* pRange) { return static_cast<BOOL>(SendMessage(MCM_SETRANGE, flags, reinterpret_cast<LPARAM>(pRange))); }
    BOOL GetSelRange(LPSYSTEMTIME pRange) const { return static_cast<BOOL>(SendMessage(MCM_GETSELRANGE, 0, reinterpret_cast<LPARAM>(pRange))); }
    BOOL SetSelRange(const SYSTEMTIME* pRange) { return static_cast<BOOL>(SendMessage(MCM_SETSELRANGE, 0, reinterpret_cast<LPARAM>(pRange))); }
    // The days selected, first and last (a calendar with MCS_MULTISELECT);
    // the times of day carry no meaning.
    BOOL SetSelRange(const CTime& pMinRange, const CTime& pMaxRange);
    BOOL SetSelRange(const COleDateTime& pMinRange, const COleDateTime& pMaxRange);
    BOOL GetSelRange(CTime& refMinRange, CTime& refMaxRange) const;
    BOOL GetSelRange(COleDateTime& refMinRange, COleDateTime& refMaxRange) const;
    BOOL SetMaxSelCount(int nMax) { return static_cast<BOOL>(SendMessage(MCM_SETMAXSELCOUNT, static_cast<WPARAM>(nMax))); }
    int GetMaxSelCount() const { return static_cast<int>(SendMessage(MCM_GETMAXSELCOUNT)); }
    BOOL GetMinReqRect(LPRECT pRect) const { return static_cast<BOOL>(SendMessage(MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(pRect))); }
    COLORREF SetColor(int nRegion, COLORREF ref) { return static_cast<COLORREF>(SendMessage(MCM_SETCOLOR, static_cast<WPARAM>(nRegion), static_cast<LPARAM>(ref))); }
    COLORREF GetColor(int nRegion) const { return static_cast<COLORREF>(SendMessage(MCM_GETCOLOR, static_cast<WPARAM>(nRegion))); }
    // pStates has one 32-bit mask per month, bit 0 being day 1, so day 5 in bold is 0x10. nMonths
    // should match what GetMonthRange returns with GMR_DAYSTATE, which also counts the partly
    // shown months.
    BOOL SetDayState(int nMonths, LPMONTHDAYSTATE pStates) { return static_cast<BOOL>(SendMessage(MCM_SETDAYSTATE, static_cast<WPARAM>(nMonths), reinterpret_cast<LPARAM>(pStates))); }
    int GetFirstDayOfWeek(BOOL* pbLocal = nullptr) const
    {
        DWORD value = static_cast<DWORD>(SendMessage(MCM_GETFIRSTDAYOFWEEK));
        // The high word is nonzero when the first day differs from the locale's own. A value of
        // 0x00010006 sets *pbLocal to 1 and returns 6, Sunday, as days count from Monday at 0.
        if (pbLocal)
            *pbLocal = HIWORD(value);
        return LOWORD(value);
    }
    // The reply describes the setting before the call: TRUE means the earlier first day differed
    // from the locale's, not that the change succeeded.
    BOOL SetFirstDayOfWeek(int iDay) { return HIWORD(SendMessage(MCM_SETFIRSTDAYOFWEEK, 0, iDay)) != 0; }
    int GetMonthRange(LPSYSTEMTIME pRange, DWORD dwFlags) const { return static_cast<int>(SendMessage(MCM_GETMONTHRANGE, dwFlags, reinterpret_cast<LPARAM>(pRange))); }
    DWORD HitTest(PMCHITTESTINFO pMCHitTest) { return static_cast<DWORD>(SendMessage(MCM_HITTEST, 0, reinterpret_cast<LPARAM>(pMCHitTest))); }
};
