// CNewIvrel: probes one IPv4 address for a recorder (three unicast
// discovery requests, 3 s apart) and returns what answered, or on "Add"
// without an answer a record with the entered address alone. The host
// sets m_pOwner before DoModal and hands the discovery answer of the
// probed address to ResUniQuestMsg.
#pragma once

#include "framework/Framework.h"
#include "orbisk/dialogs/OrbiskDialog.h"
#include "protocol/DiscoveryRecords.h"

class IProbeOwner;

class CNewIvrel : public COrbiskDialog {
public:
    explicit CNewIvrel(CWnd* pParent = nullptr);
    ~CNewIvrel() override;

    // The answer of the probed device; after "Add" without one, the port
    // 8405, the entered address and a fixed description.
    RES_DISCOVER_IVREL m_Result;
    UINT_PTR m_nAnswerTimer = 0;
    UINT_PTR m_nProbeTimer = 0;
    int m_nTry = 0;
    BYTE m_bAnswered = 0;
    CString m_strIp;
    IProbeOwner* m_pOwner = nullptr;
    CIPAddressCtrl m_IpCtrl;
    CString m_strResult;

    // The discovery answer of the probed address.
    void ResUniQuestMsg(RES_DISCOVER_IVREL* answer);

    static constexpr UINT_PTR kProbeTimer = 64;
    static constexpr UINT_PTR kAnswerTimer = 65;
    static constexpr UINT kProbePeriod = 3000;
    static constexpr UINT kAnswerPause = 2000;
    static constexpr int kTries = 3;
    static constexpr uint32_t kFallbackPort = 8405;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnFieldchangedIpaddress(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnBtnStartProbe();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnClose();

    DECLARE_MESSAGE_MAP()

private:
    bool SendProbe();
    void ShowResult();
};
