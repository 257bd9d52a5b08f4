// The authenticity check of the playback program: a job dialog that
// replays a chosen range of chosen channels unpaced and lists every video
// frame whose integrity tag does not check. The tag finds damage, not
// forgery: it is a checksum that anyone who alters a picture can write
// again. Frames recorded without a tag pass unverified.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/JobDlg.h"
#include "moravel/windows/ProgressBar.h"

#include <cstdint>

class CAuthenticityDlg : public CJobDlg {
public:
    enum { IDD = 149 };
    enum class CheckEnd { None, Complete, Stopped, Stalled };
    static constexpr UINT kIcon = 152;
    static constexpr int kChannelBoxes = 4;
    static constexpr int kListId = 1092;

    CAuthenticityDlg(const tagJobSource& source, CHDDManageCtrl* thread);

    bool IsChecking() const { return m_bChecking; }
    bool RangeHasData() const { return rangeHasData; }
    CheckEnd LastEnd() const { return m_lastEnd; }
    const tagPBCtrlParm& Request() const { return m_request; }
    int Failures() const { return m_nFailures; }
    CProgressBar& Progress() { return progress; }
    CListCtrl& List() { return resultList; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool RangeFrozen() const override { return m_bChecking; }

    afx_msg void OnStart();
    afx_msg void OnChannelBox(UINT id);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClose();
    afx_msg LRESULT OnData(WPARAM kind, LPARAM block);
    afx_msg LRESULT OnError(WPARAM status, LPARAM detail);
    afx_msg LRESULT OnLogin(WPARAM zone, LPARAM dst);
    afx_msg LRESULT OnRegionSize(WPARAM second, LPARAM first);
    afx_msg LRESULT OnPosition(WPARAM second, LPARAM position);

    void StartCheck();
    void StopCheck();
    void Disconnect();
    // True when the check has come to its end.
    bool CheckFrame(const tagJobFrameHeader& frame, const uint8_t* data);
    void ListFailure(const tagJobFrameHeader& frame);
    void ShowProgress(double t);

    CListCtrl resultList;
    CProgressBar progress;
    int channelChecks[kChannelBoxes] = {};
    uint8_t m_channelBytes[kChannelBoxes] = {0xFF, 0xFF, 0xFF, 0xFF};

    bool m_bChecking = false;
    bool m_bIncomplete = false;
    bool m_bStalled = false;
    bool rangeHasData = false;
    CheckEnd m_lastEnd = CheckEnd::None;

    tagPBCtrlParm m_request = {};
    int m_nFailures = 0;
    CCheckProgress m_shown;

    DECLARE_MESSAGE_MAP()
};
