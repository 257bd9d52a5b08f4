// The media range panel: a view of span seconds of the recording with the
// event timeline over a scroll bar that covers the whole recorded range,
// and the time ruler under it. The scroll bar moves the view; play-time
// reports move the play mark and page the view; jumps centre it.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/EventTimeline.h"
#include "moravel/windows/TimeRuler.h"

#include <cstdint>

constexpr UINT WM_PB_PLAYTIME = WM_USER + 301;      // wParam tolerance (s), lParam play time
constexpr UINT WM_PB_JUMPTO = WM_USER + 302;        // lParam time; 0 or less: the cursor
constexpr UINT WM_PB_RANGERESET = WM_USER + 303;
constexpr UINT WM_PB_RANGECHANGED = WM_USER + 308;  // wParam 1 after log data, lParam span

class CTipDlg;

class CMediaRangeDlg : public CDialog {
public:
    static constexpr uint32_t kDefaultSpan = 3600;

    CMediaRangeDlg();
    ~CMediaRangeDlg() override;

    BOOL Create(CWnd* parent);

    // Network thread: the recorder's media status changed.
    void UpdateMediaRange(int32_t time, bool toEnd);
    int32_t SetSpan(uint32_t seconds);
    void SetChannels(int count, const uint8_t* list);
    void MarkPlayTime(int32_t time);
    // Network thread, before a play forward (1) or backward (17).
    void FindRecordedTime(int direction);
    // Any thread.
    void PostPlayTime(int32_t time, int tolerance);
    void PostJumpTo(int32_t time);
    void PostReset();
    void PostRangeChanged(bool logUpdate);
    // The network thread's position report disarms the filter.
    void ClearFilterArmed();

    bool IsFilterArmed() const { return filterArmed; }
    int FilterLow() const { return filterLow; }
    int FilterHigh() const { return filterHigh; }
    uint32_t Span() const { return span; }
    bool IsDragging() const { return dragging; }
    CEventTimeline& Timeline() { return timeline; }
    CTimeRuler& Ruler() { return ruler; }
    CScrollBar& ScrollBar() { return scrollBar; }
    CTipDlg* Tip() { return tip; }
    const CString& TipText() const { return tipText; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg LRESULT OnPlayTime(WPARAM tolerance, LPARAM time);
    afx_msg LRESULT OnJumpTo(WPARAM, LPARAM time);
    afx_msg LRESULT OnReset(WPARAM, LPARAM);
    afx_msg LRESULT OnRangeChanged(WPARAM logUpdate, LPARAM span);
    afx_msg LRESULT OnUpdateMessage(WPARAM toEnd, LPARAM time);

    void Layout(int w, int h);
    void SetRange(int32_t min, int32_t max);
    void SetPage(uint32_t seconds);
    void OnScrollEnd(int32_t pos);
    void MoveView(int32_t start, int32_t t);
    void ShowTip(int32_t pos);
    void ArmFilter(int32_t time);

    bool dragging = false;
    int dragPos = 0;
    bool filterArmed = false;
    uint32_t span = kDefaultSpan;
    int channelCount = 4;
    uint8_t channels[4] = {1, 2, 3, 4};
    int filterLow = 0, filterHigh = 0;
    CString tipText;
    CTipDlg* tip = nullptr;
    CTimeRuler ruler;
    CScrollBar scrollBar;
    CStatic rangeLabel;
    CEventTimeline timeline;
    bool initialised = false;

    DECLARE_MESSAGE_MAP()
};
