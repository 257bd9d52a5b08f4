// CPanelNotify: the "Email Setup" tab of the Connectivity page: whether
// the recorder reports by e-mail, to whom, through which mail server, with
// how many pictures, and the recorder name its messages carry.
#pragma once

#include "tessaly/pages/connectivity/ConnectivityPanel.h"
#include "tessaly/pages/controls/FilterEdit.h"

#include "protocol/CfgProtocol.h"

#include <string>

class CPanelNotify : public CConnectivityPanel {
public:
    enum { IDD = IDD_PANEL_NOTIFY };
    static constexpr int kAddressChars = 127;
    static constexpr int kNameTyped = 4;
    static constexpr size_t kNameSize = 24;
    static constexpr int kMaxImages = 5;

    CPanelNotify();
    ~CPanelNotify() override;

    void SetNotify(tagNotifyParm parm);
    // The record held with the controls' values; kept; true when any byte
    // differs from the record held before. False with nothing kept when
    // the framework refused a value.
    bool GetNotify(tagNotifyParm* out);
    // The last GetNotify found a value the framework refused.
    bool Refused() const { return m_bRefused; }
    void SetNotifyName(const char* name);
    // false when the name equals the copy; otherwise the name (zero-padded
    // to 24 bytes) into out and the copy.
    bool GetNotifyName(char out[kNameSize]);

    int m_nStatusOn = 0;
    CString m_strRecipient;
    CString m_strSmtp;
    int m_nImages = 0;
    int m_nDialOutCheck = 0;
    int m_nDialOut = 0;
    CString m_strName;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void Normalise(int step);

    CFilterEdit m_name;
    tagNotifyParm m_held{};
    std::string m_nameCopy;
    bool m_bRefused = false;
};
