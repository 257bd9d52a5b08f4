// CToolBarDlg: the tool bar beside the video area (save, print, authenticity, archive).
// For now an empty panel on its template; its controls come with the
// panel's own work.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/PlaybackPanelDlg.h"

#include <cstdint>

class CToolBarDlg : public CPlaybackPanelDlg {
public:
    enum { IDD = 139 };
    CToolBarDlg() : CPlaybackPanelDlg(IDD) {}

    // Save and print need both flags; authenticity and archive the second.
    void EnableButtons(bool pictures, bool jobs) { (void)pictures; (void)jobs; }
};
