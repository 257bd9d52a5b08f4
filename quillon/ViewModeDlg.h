// The view-mode panel above the site tree: the mode list (recorders or
// groups), the sequence button and its dwell time.
// It starts empty: the main panel and the view already make their calls
// on it, and its controls come with the panel's own work.
#pragma once

#include "framework/Framework.h"

#include "quillon/LivePanelDlg.h"

class CViewModeDlg : public CLivePanelDlg {
public:
    static constexpr UINT IDD = 136;
    BOOL CreatePanel(CWnd* parent) { return Create(IDD, parent); }
    // 0 recorder mode, 1 group mode.
    int GetMode() const { return m_nMode; }
    // The sequence's dwell in seconds.
    int GetDwell() const { return m_nDwell; }
    void EnableSequenceButton(bool on) { m_bSequenceEnabled = on; }
    bool IsSequenceEnabled() const { return m_bSequenceEnabled; }
    // Back to the recorder mode without a sequence.
    void Reset()
    {
        m_nMode = 0;
        m_bSequenceEnabled = false;
    }

private:
    int m_nMode = 0;
    int m_nDwell = 10;
    bool m_bSequenceEnabled = false;

};
