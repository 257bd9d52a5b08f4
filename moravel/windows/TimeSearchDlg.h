// The time search panel: a calendar of the recorded days, a time picker
// and "Go", which jumps the media range panel to the day and time chosen.
// The calendar and the picker show the recorder's local wall-clock time
// whatever the PC's time zone.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/CalendarWnd.h"

#include <cstdint>

class CTimeSearchDlg : public CDialog {
public:
    static constexpr COLORREF kPanelColour = RGB(79, 117, 222);

    CTimeSearchDlg();
    ~CTimeSearchDlg() override;

    BOOL Create(CWnd* parent);

    // Network thread: posted to the panel.
    void SetMediaRange(bool keep);
    void SetSearchTime(int32_t t);

    // Recorder time to the PC value the calendar and the picker show, and
    // back: the recorder's wall clock (DvrWallClock, the time line's
    // conversion) in the PC value's local fields. "Go" and a chosen day use
    // the same conversion back (DvrTimeOfWallClock).
    static int64_t ToPcValue(int64_t t);
    static int64_t ToRecorderTime(int64_t p);

    CCalendarWnd& Calendar() { return calendar; }
    // The picker's value as a PC time value.
    int64_t PickerValue();
    void SetPickerValue(int64_t p);
    // The picker's fields as a wall-clock reading (seconds whose UTC fields
    // they are), and back: no PC time zone in between.
    int64_t PickerWallClock();
    void SetPickerWallClock(int64_t w);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg LRESULT OnDateSelected(WPARAM, LPARAM value);
    afx_msg void OnGo();
    afx_msg LRESULT OnPanelCall(WPARAM call, LPARAM value);

    void ApplyMediaRange(bool keep);
    void ApplySearchTime(int32_t t);

    CBrush backBrush;
    bool initialised = false;
    CCalendarWnd calendar;
    CBitmapButton goButton;
    CDateTimeCtrl timePicker;

    DECLARE_MESSAGE_MAP()
};

// The PC's standard offset from UTC in seconds (daylight saving not
// included), read when the panel's window is created.
extern int pcStandardOffset;
