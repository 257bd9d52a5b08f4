// CPage10HddDvrVelko: the "Disk Manager" settings page. Three lists whose
// selected index travels as one byte each: the recording mode when the disk
// is full (0x0342/0x0343 byte 0), the disk-full warning level (byte 1,
// index n for 5 x (n + 1) per cent) and the days of blocked playback
// (0x0322/0x0323). Reads on activation, writes block playback and then the
// disk mode from Apply.
#pragma once

#include "tessaly/pages/SettingsPage.h"

#include "resources/tessaly/TessalyRes.h"

#include <cstdint>

class CPage10HddDvrVelko : public CSettingsPage {
    DECLARE_DYNAMIC(CPage10HddDvrVelko)
public:
    enum { IDD = IDD_PAGE_DISK };

    CPage10HddDvrVelko();
    ~CPage10HddDvrVelko() override;

    void SetConfigView(CConfigView* view) { m_pConfigView = view; }

    CSpinButtonCtrl m_warningSpin;  // hidden, buddy of the hidden edit
    CComboBox m_warningList;
    int m_nBlockIndex = -1;   // list 1694
    int m_nRecordMode = -1;   // list 1799
    int m_nWarningValue = 5;  // hidden edit 1760, 5 to 95

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    bool ReadSettings() override;
    bool WriteSettings() override;
    void OnLeaving() override;
    // The controls from the members; a list whose index lies beyond it
    // shows no selection.
    void ShowMembers();

    // The bytes the recorder reported last: an index outside its list
    // selects nothing and goes back unchanged when Apply sends the list.
    uint8_t m_nBlockRead = 0;
    uint8_t m_nRecordModeRead = 0;
    uint8_t m_nWarningRead = 0;
};
