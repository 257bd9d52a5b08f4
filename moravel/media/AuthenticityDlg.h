// The authenticity check: a job dialog that replays a chosen range of
// chosen channels unpaced and lists every video frame whose integrity tag
// does not check, and every frame that has no tag: nothing proves such a
// frame as recorded. The tag finds damage, not forgery: it is a checksum
// that anyone who alters a picture can write again. A check that listed a
// frame never ends as a success.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/JobDlg.h"
#include "moravel/windows/ProgressBar.h"

#include <cstdint>

// Where the check dialogs of the two programs differ, besides their texts.
struct tagCheckForm : tagJobForm {
    int listId;
    bool listUntagged;        // a frame without a tag is listed as not authentic
    bool keepRows;            // the rows of the last check stay; the next check's go in from the top
    bool warnWithoutData;     // Start on a range without data says so (else it waits for data)
    bool askAgainAfterLogin;  // the first answer about the range's size is asked once more
    bool needsChannel;        // without a chosen channel Start does nothing
};

class CAuthenticityDlg : public CJobDlg {
public:
    enum { IDD = 149 };
    // Complete: the whole range was checked and every frame passed;
    // Failed: the whole range was checked and frames were listed.
    enum class CheckEnd { None, Complete, Failed, Stopped, Stalled };
    // The texts of the check, each program's own.
    enum class Text { Start, Stop, NotAuthentic, AskStop, Completed, NotCompleted, NoData, NoColumn, ChannelColumn,
                      TimeColumn, DescriptionColumn };
    static constexpr UINT kIcon = 152;
    static constexpr int kChannelBoxes = kJobChannelBoxes;
    static constexpr int kListId = 1092;

    // The playback program's check: template 149 on the recorder client.
    static const tagCheckForm& PlaybackForm();

    CAuthenticityDlg(const tagJobSource& source, CHDDManageCtrl* thread, const tagCheckForm& form = PlaybackForm());

    bool IsChecking() const { return checking; }
    bool RangeHasData() const { return rangeHasData; }
    CheckEnd LastEnd() const { return m_lastEnd; }
    int Failures() const { return failures; }
    CProgressBar& Progress() { return progress; }
    CListCtrl& List() { return resultList; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool RangeFrozen() const override { return checking; }

    virtual CString CheckText(Text text) const;
    // The message for the client's failure; empty: none to show.
    virtual CString ErrorMessage(WPARAM status, LPARAM detail) const;
    // The time column of a failed frame.
    virtual CString FailureTime(const tagJobFrameHeader& frame) const;

    afx_msg void OnStart();
    afx_msg void OnChannelBox(UINT id);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClose();
    void HandleBlock(int kind, void* block) override;
    bool JobRunning() const override { return checking; }
    // The rows of one slice of blocks are drawn once, after the slice.
    void BeginBlocks() override {}
    void EndBlocks() override;
    void ShowListChanges();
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

    tagCheckForm m_checkForm;
    CListCtrl resultList;
    CProgressBar progress;
    int channelChecks[kChannelBoxes] = {};

    bool checking = false;
    bool incomplete = false;
    bool m_bStalled = false;
    bool rangeHasData = false;
    CheckEnd m_lastEnd = CheckEnd::None;

    int failures = 0;
    bool m_bListFrozen = false;  // rows are being added without drawing
    CCheckProgress m_shown;

    DECLARE_MESSAGE_MAP()
};
