// The tool bar beside the video area: save and print the selected pane's
// picture, and start an archive export or an authenticity check, each on
// a thread of its own; only one of the two runs at a time, and logging
// out ends it.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/HDDManageCtrl.h"
#include "moravel/windows/PlaybackPanelDlg.h"

#include <cstdint>
#include <memory>

class CVideoPanesDlg;

class CToolBarDlg : public CPlaybackPanelDlg {
public:
    enum { IDD = 139 };
    static constexpr int kSaveId = 1052;
    static constexpr int kPrintId = 1053;
    static constexpr int kCheckId = 1055;
    static constexpr int kArchiveId = 1056;

    CToolBarDlg() : CPlaybackPanelDlg(IDD) {}
    ~CToolBarDlg() override;

    // Save and print need both flags; authenticity and archive the second.
    // Without the second a running job is ended.
    void EnableButtons(bool pictures, bool jobs);

    // The running job, or null (what tests look at).
    std::shared_ptr<tagJobLink> Job() const { return job; }
    UINT ShownImage(int id) const;
    CString TipOf(int id);

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The main window's video area, or null.
    virtual CVideoPanesDlg* Panes();
    // What the job reads of the main window, copied now; false without a
    // main window.
    virtual bool TakeJobSource(tagJobSource& source);
    virtual CHDDManageCtrl* MakeJob(const tagJobSource& source, std::shared_ptr<tagJobLink> link, int mode);
    virtual void ShowMessage(UINT textId);

    afx_msg void OnSave();
    afx_msg void OnPrint();
    afx_msg void OnCheck();
    afx_msg void OnArchive();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);

    void PressJob(int mode);
    void EndJob();

    std::shared_ptr<tagJobLink> job;
    CWnd* tipTargets[4] = {};
    CToolTipCtrl tooltip;
    CBitmapButton saveButton;
    CBitmapButton printButton;
    CBitmapButton checkButton;
    CBitmapButton archiveButton;
    UINT shownImages[4] = {};

    DECLARE_MESSAGE_MAP()
};
