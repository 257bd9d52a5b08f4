// CPage9SecurityVelko: the "Security" settings page: the local passwords and
// key lock, the user accounts and the IP filter on three panels of the
// page's own tab control. The page owns every request; the panels show,
// check and collect their values and say whether anything is to be sent.
#pragma once

#include "tessaly/pages/TabbedSettingsPage.h"

#include "resources/tessaly/SecurityPagesRes.h"
#include "resources/tessaly/TessalyRes.h"

#include <memory>

class CPanelLocalPasswords;
class CPanelUsers;
class CPanelIpFilter;

class CPage9SecurityVelko : public CTabbedSettingsPage {
    DECLARE_DYNAMIC(CPage9SecurityVelko)
public:
    enum { IDD = IDD_PAGE_SECURITY };
    enum { kTabLocalPasswords = 0, kTabUsers = 1, kTabIpFilter = 2, kTabCount = 3 };

    CPage9SecurityVelko();
    ~CPage9SecurityVelko() override;

    void SetConfigView(CConfigView* view) { m_pConfigView = view; }

    CPanelLocalPasswords& PanelLocalPasswords() const { return *m_localPasswords; }
    CPanelUsers& PanelUsers() const { return *m_users; }
    CPanelIpFilter& PanelIpFilter() const { return *m_ipFilter; }

    // The write chain: true only when every write went through and no
    // panel refused the operator's input; the page stays modified otherwise.
    bool OnApplyButton();
    bool Apply() override { return OnApplyButton(); }

    bool ReadLocalPasswords();
    bool ReadIpFilter();
    bool ReadUsers();
    bool WriteLocalPasswords();
    bool WriteIpFilter();
    bool WriteUsers();

protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    bool ReadSettings() override;
    bool WriteSettings() override;
    void InsertTabs();

private:
    std::unique_ptr<CPanelLocalPasswords> m_localPasswords;
    std::unique_ptr<CPanelUsers> m_users;
    std::unique_ptr<CPanelIpFilter> m_ipFilter;
};
