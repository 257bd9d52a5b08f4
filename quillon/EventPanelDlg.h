// The event panel under the pictures: live events and text input of the
// recorders.
// It starts empty: the main panel and the view already make their calls
// on it, and its controls come with the panel's own work.
#pragma once

#include "framework/Framework.h"

#include "quillon/LivePanelDlg.h"

class CEventPanelDlg : public CLivePanelDlg {
public:
    static constexpr UINT IDD = 138;
    BOOL CreatePanel(CWnd* parent) { return Create(IDD, parent); }
    // The view closed the window that showed the last chosen recorder.
    void ForgetShownChannel() { m_nShownRow = -1; }
    // A recorder's log stream ended or its recorder left the table.
    void ForgetRecorder(int row)
    {
        if (m_nShownRow == row)
            m_nShownRow = -1;
    }

private:
    int m_nShownRow = -1;

};
