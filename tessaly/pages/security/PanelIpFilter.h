// CPanelIpFilter: the "IP Filtering" tab of the Security page: a master
// switch and ten address ranges, each with its own switch. A 50 ms timer
// copies a start address the operator typed into the range's end address.
#pragma once

#include "tessaly/pages/SettingsPanel.h"

#include "protocol/CfgProtocol.h"
#include "resources/tessaly/SecurityPagesRes.h"

#include <cstdint>

class CTabbedSettingsPage;

class CPanelIpFilter : public CSettingsPanel {
public:
    enum { IDD = IDD_PANEL_IP_FILTER };
    enum { kRanges = 10 };
    static constexpr uint32_t kFilterOn = 0x80;
    // Always set in what is written.
    static constexpr uint32_t kWriteMark = 0x40;
    static constexpr UINT_PTR kFollowTimer = 1;
    static constexpr UINT kFollowPeriod = 50;

    explicit CPanelIpFilter(CTabbedSettingsPage* page);
    ~CPanelIpFilter() override;

    // Kept and shown; the follow timer (re)started.
    void SetFilter(tagIpFilterParm filter);
    // out receives the record held; after a passed range check it receives
    // the controls' filter. True when that differs from the record held.
    bool GetFilter(tagIpFilterParm* out);
    // The recorder took the filter: it is the record held from now on (a
    // filter it did not take is still to be sent at the next Apply).
    void KeepFilter(const tagIpFilterParm& filter) { m_filter = filter; }
    // The last GetFilter refused an inverted range.
    bool WasRejected() const { return m_bRejected; }

    // Range n (0 to 9): its switch, start and end controls.
    static UINT SwitchId(int n) { return IDC_IP_RANGE_FIRST + 3 * static_cast<UINT>(n); }
    static UINT StartId(int n) { return SwitchId(n) + 1; }
    static UINT EndId(int n) { return SwitchId(n) + 2; }

    // The follow timer's work: every start address that changed since it
    // was last seen is copied into its end address.
    void FollowStartAddresses();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    bool CheckRanges();
    void EnableRanges();
    void DisableRanges();
    bool IsChecked(UINT id) const;
    uint32_t Address(UINT id) const;
    void SetAddress(UINT id, uint32_t address);

    CTabbedSettingsPage* m_pPage;
    tagIpFilterParm m_filter{};
    uint32_t m_lastStart[kRanges] = {};
    bool m_bRejected = false;
    int m_nFilling = 0;
};
