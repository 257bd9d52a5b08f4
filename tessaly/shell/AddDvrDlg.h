// CAddDvrDlg: adds a recorder to the recorder list, or edits one there.
// The recorder is picked from what a discovery broadcast finds (one row per
// MAC) or described by hand: name, address (host name or dotted), port and,
// for a recorder behind a modem, its telephone number. The list's Add and
// Edit commands fill it, run it and read it back.
#pragma once

#include "framework/Framework.h"

#include "protocol/DiscoveryRecords.h"
#include "tessaly/shell/DiscoverySocket.h"

class CAddDvrDlg : public CDialog {
public:
    explicit CAddDvrDlg(CWnd* pParent = nullptr);
    ~CAddDvrDlg() override;

    // 0: the add form; otherwise the edit form (the Edit command puts the
    // recorder's IPv4 address here).
    uint32_t editMode;
    RES_DISCOVER_IVREL result;
    CListCtrl detected;
    CString address;
    CString name;
    int connection;  // 0 Ethernet, 1 dial-out
    CString phone;
    UINT port;
    RES_DISCOVER_ITEM* chosen;
    CDiscoverySocket socket;

    // Removes every row of the auto-detect list, freeing its records.
    void ClearDetected();
    // An answer of the socket (taken over; null does nothing).
    void AddAnswer(RES_DISCOVER_ITEM* record);
    // Where the broadcasts go: tests aim them at loopback responders.
    void SetDiscoveryTarget(const char* address, uint16_t port);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    // A text for the operator; tests record it.
    virtual void Tell(UINT stringId);

    DECLARE_MESSAGE_MAP()
    afx_msg void OnAutoDetect();
    afx_msg LRESULT OnDiscoverItem(WPARAM wParam, LPARAM lParam);
    afx_msg void OnClickDetected(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEthernet();
    afx_msg void OnDialOut();
    afx_msg void OnClose();
    afx_msg void OnDestroy();

private:
    void SortRows();
    CString m_strTarget;
    uint16_t m_nTargetPort = 0;
};
