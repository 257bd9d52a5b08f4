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
class CPanelDateTime;
class CPanelAudio;
class CPanelInOut;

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
    CPanelDateTime& PanelDateTime() const;
    CPanelAudio& PanelAudio() const;
    CPanelInOut& PanelInOut() const;

    // The page's buttons (Apply 1271, Cancel 1272, the hidden OK 1273).
    void OnApplyButton() { OnApplyBtn(); }
    void OnCancelButton() { OnPageCancel(); }
    void OnOkButton() { OnPageOk(); }

    bool ReadCameraCount();
    // The zone table's daylight-saving flags and the zone list (withList),
    // then the recorder's zone. A zone index above 75 fails the read.
    bool ReadTimeZone(bool withList);
    // Only a changed zone, after the operator agreed to the warning.
    bool WriteTimeZone();
    bool ReadDateTime();
    bool WriteDateTime();
    bool ReadAudio();
    // One request per channel, on every Apply.
    bool WriteAudio();
    bool ReadInOut();
    bool WriteInOut();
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
    // Sends the request made and notes the tab's settings as applied.
    bool Sent(UINT tabCaption);

protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    bool ReadSettings() override;
    bool WriteSettings() override;
    void InsertTabs();
    // The Time tab reads the time zone again each time it is chosen.
    void OnTabChange(int tab) override;

private:
    bool ReadChain();

    std::unique_ptr<CSettingsPanel> m_panels[kTabCount];
};
