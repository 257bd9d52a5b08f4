// The disk panel: the connected recorder's disk size, free space, earliest
// and latest recorded times and a bar of how full the disk is; greyed out
// while no recorder is connected.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/DvrTime.h"
#include "moravel/windows/ProgressBar.h"
#include "moravel/windows/SkinLabel.h"

#include <cstdint>
#include <mutex>
#include <string>

// The first character of the byte unit's text, appended to every size.
extern char g_UnitChar;

class CDiskInfoDlg : public CDialog {
public:
    static constexpr COLORREF kBarColour = RGB(0x54, 0x64, 0x76);

    CDiskInfoDlg();
    ~CDiskInfoDlg() override;

    BOOL Create(CWnd* parent);

    // Any thread: from another than the panel's own they are posted (the
    // status as it is at the call is shown).
    void UpdateHddStatus();
    void SetActive(int on);

    // A size in KB as shown: "500KB", "1.00MB", "1.00GB" with unit 'B'.
    static std::string SizeText(uint32_t kb, char unit);
    // The used share in percent: 100 when less than 0.1 MB is free, at
    // least 1 otherwise; 0 for a disk of no size.
    static int UsagePercent(uint32_t sizeKb, uint32_t freeKb);
    // The panel's text for a status.
    static CString StatusText(const tagDvrStatus& status, bool diagnostics);

    int IsActive() const { return active; }
    CSkinLabel& InfoLabel() { return infoLabel; }
    CProgressBar& UsageBar() { return usageBar; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnPanelCall(WPARAM call, LPARAM value);

    void ShowStatus(const tagDvrStatus& status);
    void ApplyActive(int on);
    bool OnOwnThread() const;

    int active = 0;
    CSkinLabel infoLabel;
    CProgressBar usageBar;
    // The status as the network thread last gave it, until the panel shows it.
    std::mutex pendingLock;
    tagDvrStatus pendingStatus = {};

    DECLARE_MESSAGE_MAP()
};
