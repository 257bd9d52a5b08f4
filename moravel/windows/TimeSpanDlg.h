// The time-span panel: five buttons choose how many seconds the media
// range panel's view spans (15 minutes to a week); a label shows the From
// and To times of the view.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/SkinLabel.h"

#include <cstdint>
#include <mutex>

class CTimeSpanDlg : public CDialog {
public:
    static constexpr int kSpanCount = 5;
    static const uint32_t kSpans[kSpanCount];

    CTimeSpanDlg();
    ~CTimeSpanDlg() override;

    BOOL Create(CWnd* parent);

    // Any thread: from another than the panel's own they are posted.
    void SelectSpan(uint32_t seconds);
    void ShowRange(int32_t from, int32_t to);
    void SetActive(bool on);

    uint32_t CurrentSpan() const { return currentSpan; }
    bool IsActive() const { return active; }
    CSkinLabel& RangeLabel() { return rangeLabel; }
    // The normal image a span button shows now.
    UINT ShownImage(int index) const { return index >= 0 && index < kSpanCount ? shownImages[index] : 0; }
    // The range text for [from, to] clipped to the recorded range.
    static CString RangeText(int32_t from, int32_t to);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnPanelCall(WPARAM call, LPARAM value);

    void ApplySelectSpan(uint32_t seconds);
    void ApplyActive(bool on);
    void ShowButton(int index, bool pressed);
    bool OnOwnThread() const;

    uint32_t currentSpan = 0;
    bool active = false;
    CBitmapButton spanButtons[kSpanCount];
    CSkinLabel rangeLabel;
    UINT shownImages[kSpanCount] = {};
    // The last range the network thread gave, until the panel shows it.
    std::mutex pendingLock;
    int32_t pendingFrom = 0, pendingTo = 0;

    DECLARE_MESSAGE_MAP()
};
