// The audio panel: the recorders' live sound streams.
// It starts empty: the main panel and the view already make their calls
// on it, and its controls come with the panel's own work.
#pragma once

#include "framework/Framework.h"

#include "quillon/LivePanelDlg.h"

class CAudioPanelDlg : public CLivePanelDlg {
public:
    static constexpr UINT IDD = 139;
    BOOL CreatePanel(CWnd* parent) { return Create(IDD, parent); }
    // A recorder's audio streams were added (isNew) or changed.
    void RecorderAudioChanged(int row, bool isNew) { (void)row, (void)isNew; }
    // The recorder's entries go, one per audio stream it had.
    void RemoveRecorderAudio(int row, int count) { (void)row, (void)count; }

};
