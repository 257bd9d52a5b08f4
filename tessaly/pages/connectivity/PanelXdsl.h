// CPanelXdsl: the "xDSL" tab of the Connectivity page: the account of the
// recorder's xDSL line (user name and a masked password) and the line's
// state as the recorder reports it.
#pragma once

#include "tessaly/pages/connectivity/ConnectivityPanel.h"

#include "protocol/CfgProtocol.h"

class CPanelXdsl : public CConnectivityPanel {
public:
    enum { IDD = IDD_PANEL_XDSL };
    // What the operator can type into either edit.
    static constexpr int kTypedChars = 63;

    CPanelXdsl();
    ~CPanelXdsl() override;

    // Keeps the record and shows it.
    void SetXdsl(tagXdslParm parm);
    // The record held with the two texts of the edits; kept; true when it
    // differs from the record held before.
    bool GetXdsl(tagXdslParm* out);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    tagXdslParm m_held{};
};
