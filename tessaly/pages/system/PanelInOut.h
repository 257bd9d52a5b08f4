// CPanelInOut: the "In- and Outputs" tab of the System Settings page:
// whether each alarm input and each relay output is normally open or
// normally closed (two one-row grids), and how long a relay stays switched.
#pragma once

#include "tessaly/pages/SettingsPanel.h"
#include "tessaly/pages/grid/GridCtrl.h"

#include "protocol/CfgProtocol.h"
#include "resources/tessaly/TessalyRes.h"

class CPanelInOut : public CSettingsPanel {
public:
    enum { IDD = IDD_PANEL_IN_OUT };
    enum { kGridId = 305, kDwellItems = 30 };
    enum { kModeOpen = 1, kModeClosed = 2 };
    CPanelInOut();

    // Keeps the record (a mode 0 kept as 1) and shows it.
    void SetInOut(tagInOutParm parm);
    // The record from the grids and the list; true when it differs from
    // the kept copy, which stays as read.
    bool GetInOut(tagInOutParm* out);

    // Inputs and outputs shown: 4, or 16 for the sixteen-channel classes.
    int Columns() const { return m_nColumns; }
    CGridCtrl& InputGrid() { return m_inputs; }
    CGridCtrl& OutputGrid() { return m_outputs; }
    CComboBox& DwellList() { return m_dwell; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    bool SetupInputGrid();
    bool SetupOutputGrid();

private:
    bool SetupGrid(CGridCtrl& grid, int top);
    void ShowModes(CGridCtrl& grid, uint8_t* modes);
    void TakeModes(CGridCtrl& grid, const uint8_t* kept, uint8_t* out) const;

    CGridCtrl m_inputs;
    CGridCtrl m_outputs;
    CComboBox m_dwell;
    CString m_strOpen;
    CString m_strClosed;
    int m_nColumns = 4;
    tagInOutParm m_kept{};
};
