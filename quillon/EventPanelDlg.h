// The event panel under the pictures: every event that the recorders'
// log streams report, described, timed in the recorder's zone and filtered
// by recorder and kind, and, under the filter "Text", the recorders' text
// input. It keeps ten minutes of both so that a change of filter lists
// them again, owns the log streams and carries relay requests to them.
#pragma once

#include "framework/Framework.h"

#include "platform/report/ReportCtrl.h"
#include "quillon/EventHistoryList.h"
#include "quillon/LiveEvents.h"
#include "quillon/LivePanelDlg.h"
#include "solvik/DVrInfo.h"

#include <cstdint>
#include <ctime>
#include <functional>

constexpr UINT WM_LIVE_EVENTREFRESH = WM_USER + 408;
constexpr UINT WM_LIVE_TEXTREFRESH = WM_USER + 409;

constexpr UINT IDC_EVENT_LIST = 1036;
constexpr UINT IDC_EVENT_TEXTVIEW = 1037;
constexpr UINT IDC_EVENT_PIN = 1038;
constexpr UINT IDC_EVENT_DVR = 1040;
constexpr UINT IDC_EVENT_FILTER = 1042;
constexpr UINT IDC_EVENT_PLAYBACK = 1043;

class CRecorderTable;

class CEventPanelDlg : public CLivePanelDlg {
public:
    static constexpr UINT IDD = 138;
    static constexpr int kTextFilter = 5;
    static constexpr int kMaxTextRows = 1000;

    CEventPanelDlg();
    ~CEventPanelDlg() override;
    BOOL CreatePanel(CWnd* parent) { return Create(IDD, parent); }

    // A recorder with a log joined the table (or its stream is missing):
    // its log stream starts and its name joins the recorder filter.
    void StartLogStream(int row);
    // The recorder's streams stop: its events and texts go.
    void RemoveRecorderEvents(int row);
    void RenameEntries(const char* oldName, const char* newName);

    CListCtrl& EventList() { return m_list; }
    CReportCtrl& TextView() { return m_textView; }
    CComboBox& RecorderCombo() { return m_dvrCombo; }
    CComboBox& FilterCombo() { return m_filterCombo; }
    CBitmapButton& PinButton() { return m_pin; }
    CEventHistoryList& History() { return m_history; }
    int RowCount() const { return m_nRowCount; }
    bool IsPinned() const { return m_bPinned; }
    bool IsBlinking() const { return m_bBlinking; }
    bool IsTextViewShown() const { return m_bTextView; }
    int TextCount() const;
    const char* RecorderFilter() const { return m_szRecorderFilter; }
    int SelectedChannel() const { return m_nSelectedChannel; }
    const tagDVrInfo* SelectedRecorder() const { return m_pSelectedRecorder; }
    // The clock of the history and the text list (seconds); tests move it.
    std::function<uint32_t()> m_now = [] { return static_cast<uint32_t>(std::time(nullptr)); };

protected:
    BOOL OnInitDialog() override;
    void LayoutControls(int cx, int cy);
    CRecorderTable* Table() const;
    CString RecorderName(int row) const;
    void AddEvent(tagEVENTITEM* record, bool isNew);
    void AddText(tagTEXTITEM* record, bool replay);
    void DeleteTextRow(const tagTEXTITEM* record);
    void RemoveOldestText();
    void ShowTextView();
    void ShowEventList();
    void RefreshViews();
    void StartBlinking();
    void SelectEntry(int row, uint8_t channel, double time);
    void ShowEntryChannel(int row, uint8_t channel, WPARAM changedMode);
    int PreviewHeight(int lines);
    bool IsFilteredOut(const char* name) const;

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnLiveEvent(WPARAM replay, LPARAM record);
    afx_msg LRESULT OnLiveText(WPARAM replay, LPARAM record);
    afx_msg LRESULT OnRelayState(WPARAM row, LPARAM bits);
    afx_msg LRESULT OnRelaySwitch(WPARAM bit, LPARAM row);
    afx_msg LRESULT OnStreamError(WPARAM stream, LPARAM row);
    afx_msg LRESULT OnLogEnded(WPARAM row, LPARAM);
    afx_msg LRESULT OnTextEnded(WPARAM row, LPARAM);
    afx_msg LRESULT OnEventRefresh(WPARAM, LPARAM);
    afx_msg LRESULT OnTextRefresh(WPARAM, LPARAM);
    afx_msg void OnRecorderFilter();
    afx_msg void OnKindFilter();
    afx_msg void OnPin();
    afx_msg void OnPlayback();
    afx_msg void OnListClick(NMHDR* nm, LRESULT* result);
    afx_msg void OnListDblClick(NMHDR* nm, LRESULT* result);
    afx_msg void OnTextPreview(NMHDR* nm, LRESULT* result);
    afx_msg void OnTextClick(NMHDR* nm, LRESULT* result);
    afx_msg void OnTextDblClick(NMHDR* nm, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    bool m_bInitialised = false;
    int m_nRowCount = 0;
    uint32_t m_nSequence = 0;
    CEventHistoryList m_history;
    int m_nLastShownRow = -1;
    uint8_t m_nLastShownChannel = 255;
    uint8_t m_nSelectedChannel = 255;
    tagDVrInfo* m_pSelectedRecorder = nullptr;
    char m_szRecorderFilter[32] = {};
    int m_nKindFilter = 0;
    tagTEXTITEM* m_pTextHead = nullptr;
    tagTEXTITEM* m_pTextTail = nullptr;
    bool m_bTextView = false;
    bool m_bBlinking = false;
    bool m_bBlinkPhase = false;
    bool m_bPinned = false;

    CListCtrl m_list;
    CReportCtrl m_textView;
    CComboBox m_dvrCombo;
    CComboBox m_filterCombo;
    CBitmapButton m_pin;
    CBitmapButton m_playback;
    CToolTipCtrl m_tips;
};

// "All": the recorder filter's first entry (loaded with the event panel).
extern CString g_strAll;
