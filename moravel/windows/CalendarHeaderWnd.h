// The calendar's button bar: Prev. Year, Prev. Month, Today, Next Month,
// Next Year. A held button repeats its move after 300 ms, every 300 ms,
// and every 100 ms after eleven repeats.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/LocalTime.h"

class CCalendarWnd;

class CCalendarHeaderWnd : public CWnd {
public:
    static constexpr int kParts = 5;
    static constexpr UINT_PTR kRepeatTimer = 1;
    static constexpr int kBarHeight = 18;
    static constexpr int partHeight = 16;  // the parts' height within the bar

    BOOL Create(CCalendarWnd* calendar);
    // The parts enabled for a selected date within the range's months.
    void UpdateButtons(const tagLocalFields& selected);
    void SetRangeMonths(int firstYear, int firstMonth, int lastYear, int lastMonth);
    void EnablePart(int part, bool on);

    bool IsEnabled(int part) const { return part >= 0 && part < kParts && enabled[part]; }
    CRect PartRect(int part) const { return part >= 0 && part < kParts ? parts[part] : CRect(); }
    UINT RepeatPeriod() const { return repeatPeriod; }
    int RepeatCount() const { return repeatCount; }

    COLORREF backColor = 0, highlightColor = 0, shadowColor = 0, textColor = 0;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return TRUE; }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    BOOL PreTranslateMessage(MSG* pMsg) override;

    int PartAt(CPoint p) const;
    void StartRepeat(UINT period);

    CCalendarWnd* calendar = nullptr;
    CRect parts[kParts];
    bool enabled[kParts] = {};
    int hoverPart = -1, pressPart = -1;
    CString todayText;
    CImageList images;
    CToolTipCtrl tooltip;
    int firstYear = 0, firstMonth = 0, lastYear = 0, lastMonth = 0;
    bool repeatFirst = false;
    int repeatCount = 0;
    UINT repeatPeriod = 0;
    bool mouseOverPress = false;

    DECLARE_MESSAGE_MAP()
};
