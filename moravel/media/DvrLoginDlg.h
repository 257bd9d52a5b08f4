// The recorder entry form (dialog 133): adds a recorder, edits one, or asks
// the credentials of a login, on a tagDVrInfo record edited in place. In add
// mode it can search the local network for recorders. The playback program
// works on the record's playback login, the live monitoring program on its
// live login: the pair is the constructor's last argument.
#pragma once

#include "framework/Framework.h"

#include "solvik/DVrInfo.h"
#include "tessaly/shell/DiscoverySocket.h"

#include <cstdint>

// Sent by the discovery socket, lParam a malloc'ed RES_DISCOVER_ITEM that
// the dialog frees.
constexpr UINT WM_DISCOVER_RESULT = WM_USER + 800;

enum class DvrLoginPair { kPlayback, kLive };

class CDvrLoginDlg : public CDialog {
public:
    enum { kModeAdd = 0, kModeEdit = 1, kModeLogin = 2 };

    CDvrLoginDlg(tagDVrInfo* record, int mode, CWnd* pParent = nullptr,
                 DvrLoginPair pair = DvrLoginPair::kPlayback);
    ~CDvrLoginDlg() override;

    tagDVrInfo* m_pRecord;  // not owned
    int m_nMode;
    DvrLoginPair m_Pair;

    CString m_strName;
    CString m_strUser;
    CString m_strPassword;
    CString m_strAddress;
    CString m_strPhone;
    CString m_strPort;
    CString m_strAddressLabel;
    CString m_strPortLabel;
    int m_nDialOut;   // 0 checked, -1 not
    int m_nEthernet;  // 0 checked, -1 not
    BOOL m_bSavePassword;

    int m_nFullHeight = 0;
    bool m_bExpanded = false;
    bool m_bSocketCreated = false;
    bool m_bSocketFailed = false;
    CString m_strClickedSerial;
    CString m_strClickedMac;

    CListCtrl m_List;
    CIPAddressCtrl m_DialInIp;
    CDiscoverySocket m_Socket;

    // Where discovery requests go: the broadcast address and the recorders'
    // port unless a test points them at a responder.
    CString m_strDiscoveryAddress;
    uint16_t m_nDiscoveryPort;

    static bool IsAdmin(const char* user);
    // The port text's number limited to 1..65535.
    static int ClampPort(const char* text);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // The operator's message: the text of a string number in a box titled
    // with the program's name.
    virtual void ShowMessage(UINT nID, UINT nType);

    afx_msg void OnEthernet();
    afx_msg void OnDialOut();
    afx_msg void OnDefaultPort();
    afx_msg void OnAutoDetect();
    afx_msg void OnChangePort();
    afx_msg void OnChangeUser();
    afx_msg void OnClickFoundList(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnDiscoverResult(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    UserInfoParm& Login(tagDVrInfo& r) const;
    UserInfoParm& OtherLogin(tagDVrInfo& r) const;
    uint32_t& PasswordSaved(tagDVrInfo& r) const;
    uint32_t& OtherPasswordSaved(tagDVrInfo& r) const;
    void ShowEthernetLayout();
    void ShowDialOutLayout();
    void ShowControl(int id, bool show);
};
