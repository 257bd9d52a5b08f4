// The configuration program's dial-out dialog: frees the modem when
// another line holds it (the operator agreeing), dials the recorder's
// number with a CRasDial, shows its progress and ends with IDOK once the
// line is up, or with IDCANCEL after showing why not.
#pragma once

#include "framework/Framework.h"

#include "resources/tessaly/DialOutResource.h"
#include "tessaly/shell/RasDial.h"

class CDialOutDlg : public CDialog {
public:
    enum { IDD = IDD_DIALOUT };

    explicit CDialOutDlg(CWnd* parent = nullptr);
    ~CDialOutDlg() override;

    CRasDial* dial;
    char user[16];
    char password[16];
    char entry[32];
    CString statusText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    afx_msg int OnCreate(LPCREATESTRUCT createStruct);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnRasDialEvent(WPARAM event, LPARAM text);
    DECLARE_MESSAGE_MAP()

private:
    void ShowStatus();
    void ShowError(LPCSTR text);
};
