// The text list: text input the recorder recorded with the video (from a
// cash register, say), one entry per text frame with its time, channel and
// lines, at most 1000 in time order. The operator can hold the view while
// text arrives, jump to an entry with a double click and save the entries.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/TextEntry.h"
#include "platform/report/ReportCtrl.h"
#include "solvik/FrameBlock.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

constexpr UINT WM_TEXTLIST_INSERT = WM_USER + 407;  // lParam: a tagTEXTENTRY the list takes over

// Serialises every use of the entries: insertion, deletion, saving,
// drawing, FindText and the double-click jump.
extern std::mutex g_TextListLock;

class CTextListDlg : public CDialog {
public:
    static constexpr int kMaxEntries = 1000;
    static constexpr size_t kMaxText = kMaxTextEntry;
    static constexpr UINT_PTR kBlinkTimer = 300;

    CTextListDlg();
    ~CTextListDlg() override;

    // A top-level window with the desktop as parent, hidden.
    BOOL Create();
    void Clear();
    // A copy of the text of the entry at t on channel, or of the entry
    // nearest to t within two seconds; null when none is that near.
    std::unique_ptr<char[]> FindText(double t, uint8_t channel);
    // Writes every entry to path; false when the file cannot be opened.
    bool SaveTo(const char* path, const char* recorderName);

    // A text frame made into an entry (the frame stays the caller's).
    static std::unique_ptr<tagTEXTENTRY> EntryOf(const tagETCFRAME& frame);
    static CString RowTitle(const tagTEXTENTRY& entry);

    int EntryCount();
    const tagTEXTENTRY* Entry(int index);  // under the caller's hold of g_TextListLock
    CReportCtrl& Report() { return report; }
    bool IsHeld() const { return hold; }
    bool IsBlinking() const { return blinkTimerOn; }
    UINT HoldImage() const { return holdImage; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnHold();
    afx_msg void OnSave();
    afx_msg LRESULT OnTextFrame(WPARAM, LPARAM frame);
    afx_msg LRESULT OnInsert(WPARAM, LPARAM entry);
    afx_msg void OnDrawPreview(NMHDR* header, LRESULT* result);
    afx_msg void OnRowClick(NMHDR* header, LRESULT* result);
    afx_msg void OnRowDoubleClick(NMHDR* header, LRESULT* result);

    void Layout(int w, int h);
    int RowExtraHeight(const tagTEXTENTRY& entry);
    void ShowHold(UINT image);
    void DeleteEntries();

    int32_t lastTextTime = 0;
    bool blinkTimerOn = false;
    bool blinkPhase = false;
    bool hold = false;
    std::vector<tagTEXTENTRY*> entries;  // ascending by time, at most kMaxEntries
    CReportCtrl report;
    bool created = false;
    CBrush background;
    CBitmapButton holdButton;
    CButton saveButton;
    UINT holdImage = 0;

    DECLARE_MESSAGE_MAP()
};
