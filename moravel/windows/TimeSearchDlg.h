// CTimeSearchDlg: the time search panel (calendar and time), shown in place of the login buttons and the time-span panel.
// For now an empty panel on its template; its controls come with the
// panel's own work.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/PlaybackPanelDlg.h"

#include <cstdint>

class CTimeSearchDlg : public CPlaybackPanelDlg {
public:
    enum { IDD = 145 };
    CTimeSearchDlg() : CPlaybackPanelDlg(IDD) {}

};
