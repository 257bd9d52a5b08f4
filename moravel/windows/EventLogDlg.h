// CEventLogDlg: the recorder's event log, shown in place of the panels at the right.
// For now an empty panel on its template; its controls come with the
// panel's own work.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/PlaybackPanelDlg.h"

#include <cstdint>

class CEventLogDlg : public CPlaybackPanelDlg {
public:
    enum { IDD = 143 };
    CEventLogDlg() : CPlaybackPanelDlg(IDD) {}

    void SetChannels(int count, const uint8_t* channels) { (void)count; (void)channels; }
    void Reset() {}
};
