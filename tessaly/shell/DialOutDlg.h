// The dial-out dialog of the suite's programs: frees the modem when another
// line holds it (the operator agreeing), dials the recorder's number with a
// CRasDial, shows its progress and ends with IDOK once the line is up, or
// with IDCANCEL after showing why not. Each program has the form and its
// texts under numbers of its own (tagDialOutLook).
#pragma once

#include "framework/Framework.h"

#include "resources/tessaly/DialOutResource.h"
#include "tessaly/shell/RasDial.h"

// A program's numbers of the dialog's template, progress line and texts.
struct tagDialOutLook {
    UINT dialog;
    UINT status;
    UINT canceled;      // "Dial-out connection canceled."
    UINT errorCaption;  // "Dial-out connection error"
    UINT lineBusyAsk;   // "Dial-out line is busy. Do you want to disconnect and continue?"
    UINT caption;       // "Dial-out connection"
    UINT dialing;       // "Dialing"
    UINT noModem;       // "No modem is detected."
};
extern const tagDialOutLook kConfigDialOutLook;  // the configuration program's numbers

class CDialOutDlg : public CDialog {
public:
    enum { IDD = IDD_DIALOUT };

    explicit CDialOutDlg(CWnd* parent = nullptr, const tagDialOutLook& look = kConfigDialOutLook);
    ~CDialOutDlg() override;

    CRasDial* dial;
    char user[16];
    char password[16];
    char entry[32];
    CString statusText;
    // A new line was dialled (false when the line was up already): the
    // caller then releases what used the line before.
    bool dialled = false;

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

    tagDialOutLook m_look;
};
