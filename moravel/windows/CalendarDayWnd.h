// The calendar's title bar: the month and year over the weekday names,
// starting with the locale's first day of the week.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/LocalTime.h"

class CCalendarDayWnd : public CWnd {
public:
    BOOL Create(CWnd* parent, int firstDayOfWeek);
    void SetDate(const tagLocalFields& d);
    // The month and year as shown.
    CString TitleText() const;

    tagLocalFields date = {1970, 1, 1, 0, 0, 0};
    int firstDayOfWeek = 0;
    CRect weekdayRects[7];

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return TRUE; }
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
