// The relay panel: the relay outputs of the recorders that offer a log.
// It starts empty: the main panel and the view already make their calls
// on it, and its controls come with the panel's own work.
#pragma once

#include "framework/Framework.h"

#include "quillon/LivePanelDlg.h"

class CRelayPanelDlg : public CLivePanelDlg {
public:
    static constexpr UINT IDD = 140;
    BOOL CreatePanel(CWnd* parent) { return Create(IDD, parent); }
    void AddRecorderName(const char* name) { (void)name; }
    void RemoveRecorderName(const char* name) { (void)name; }

};
