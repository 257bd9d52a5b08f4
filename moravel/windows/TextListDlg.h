// CTextListDlg: the text-input list, a window of its own at the right of the screen.
// For now an empty panel on its template; its controls come with the
// panel's own work.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/PlaybackPanelDlg.h"

#include <cstdint>

class CTextListDlg : public CPlaybackPanelDlg {
public:
    enum { IDD = 144 };
    CTextListDlg() : CPlaybackPanelDlg(IDD) {}

    void Clear() {}
};
