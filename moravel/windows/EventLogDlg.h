// The event log panel: the recorder's events around the shown window,
// parsed from the log blocks the network thread loads, kept in the event
// list and shown as rows filtered by the channels shown and an event type.
// A double click on a row plays that moment on that channel.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/EventList.h"
#include "moravel/media/LogRecord.h"
#include "moravel/windows/LogListCtrl.h"
#include "solvik/FrameBlock.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

constexpr UINT WM_EVLOG_ITEM = WM_USER + 405;     // lParam: a tagEVENTITEM the dialog takes over
constexpr UINT WM_EVLOG_CLEAR = WM_USER + 406;
constexpr UINT WM_EVLOG_REBUILD = WM_USER + 408;

class CEventLogDlg : public CDialog {
public:
    static constexpr int kKeepOutside = 5000;  // items kept before and after the shown window
    enum Filter { kAll, kMotion, kInputAlarm, kText };

    CEventLogDlg();
    ~CEventLogDlg() override;

    BOOL Create(CWnd* parent);

    // Network thread. Takes the block over; true for the last block of a
    // log answer, with the times of the first and last items loaded.
    bool LoadLogBlock(tagETCFRAME* block, int32_t& first, int32_t& last);
    void SetWindow(int32_t from, int32_t to);
    void PostClear();
    void PostRebuild();
    // Window thread.
    void SetChannels(int count, const uint8_t* list);
    void Reset();

    // The row's description for an item; false when the item has no row.
    static bool Describe(const tagEVENTITEM& item, char* out, size_t size);

    CEventList& Events() { return events; }
    CLogListCtrl& List() { return list; }
    int RowCount() const { return rowCount; }
    int GetFilter() const { return filter; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnFilterChanged();
    afx_msg void OnRowDoubleClick(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnItem(WPARAM, LPARAM item);
    afx_msg LRESULT OnClear(WPARAM, LPARAM);
    afx_msg LRESULT OnRebuild(WPARAM, LPARAM);
    afx_msg LRESULT OnIgnored(WPARAM, LPARAM) { return 0; }
    afx_msg void OnContextMenu(CWnd*, CPoint) {}

    void Layout(int w, int h);
    void FreeRows();

    CLogListCtrl list;
    CComboBox filterCombo;
    CStatic filterLabel;
    CBrush background;
    bool initialised = false;
    int rowCount = 0;
    int sequence = 0;
    CEventList events;
    int channelCount = 4;
    uint8_t channels[4] = {1, 2, 3, 4};
    std::mutex windowLock;  // the window the network thread sets
    int32_t windowFrom = 0, windowTo = 0;
    int filter = kAll;
    int32_t loadedFirst = 0, loadedLast = 0;
    std::vector<std::unique_ptr<tagLOGROW>> rows;
    // Network thread: the record times of the answer being loaded.
    double answerFirst = 0, answerLast = 0;
    bool answerSeen = false;

    DECLARE_MESSAGE_MAP()
};

// The trace of received blocks: its counter runs for the whole program.
extern int g_nLogTraceBlocks;
