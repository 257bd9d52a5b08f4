// CPage2SystemVelkoDvr: the "System Settings" settings page: nine panels on
// the page's own tab control (time, language, audio, text device, in- and
// outputs, monitor, time synchronization, beeper, miscellaneous).
#pragma once

#include "tessaly/pages/TabbedSettingsPage.h"

#include "resources/tessaly/TessalyRes.h"

#include <memory>

class CPanelLanguage;
class CPanelMonitor;
class CPanelBeeper;
class CPanelMisc;
class CPanelTimeSync;
class CPanelTextDevice;

class CPage1CamInfo;
class CPage2SystemVelkoDvr : public CTabbedSettingsPage {
    DECLARE_DYNAMIC(CPage2SystemVelkoDvr)
public:
    enum { IDD = IDD_PAGE_SYSTEM };
    enum { kTabCount = 9 };

    CPage2SystemVelkoDvr();
    ~CPage2SystemVelkoDvr() override;

    void SetConfigView(CConfigView* view) { m_pConfigView = view; }

    // The Information page, set by the view after the pages are built.
    CPage1CamInfo* m_pPageInfo = nullptr;

    // The page's read chain (on activation, and after a factory reset):
    // each read only after all earlier ones succeeded; the page's flag is
    // cleared whatever the chain gave.
    void ReadAll() override;
    // Nothing is sent while the page's flag is clear.
    bool Apply() override;

    CPanelLanguage& PanelLanguage() const;
    CPanelMonitor& PanelMonitor() const;
    CPanelBeeper& PanelBeeper() const;
    CPanelMisc& PanelMisc() const;
    CPanelTimeSync& PanelTimeSync() const;
    CPanelTextDevice& PanelTextDevice() const;

    bool ReadCameraCount();
    bool ReadTextDevice();
    bool WriteTextDevice();
    bool ReadLanguage();
    bool WriteLanguage();
    bool ReadTimeSync();
    bool WriteTimeSync();
    bool ReadMonitor();
    bool WriteMonitor();
    bool ReadBeeper();
    bool WriteBeeper();

protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    bool ReadSettings() override;
    bool WriteSettings() override;
    void InsertTabs();

private:
    bool ReadChain();

    std::unique_ptr<CSettingsPanel> m_panels[kTabCount];
};
