/*
 * Probes one address and shows the outcome as text. OnBtnStartProbe tells the owner which address
 * is meant and sends the first request; OnTimer repeats it, and ResUniQuestMsg, called by the
 * owner, ends the probe with the answer. Either an answer or the last timeout enables OK. m_nTry
 * and m_bAnswered carry the state between these calls, and OnOK builds a substitute record if no
 * answer came.
 */
#include "framework/Framework.h"

#include "orbisk/dialogs/NewIvrel.h"

#include "orbisk/OrbiskResources.h"
#include "orbisk/dialogs/EnableControl.h"
#include "orbisk/dialogs/ProbeOwner.h"
#include "resources/orbisk/OrbiskRes.h"

#include <cstring>

namespace {

const char kFallbackDescription[] = "Welcome to Pelmora";

// Text for a try number: 1 or less gives the first, 2 the second, anything above the third.
CString TryText(int tryNo)
{
    return OrbiskString(tryNo <= 1 ? IDS_PROBE_TRY1 : tryNo == 2 ? IDS_PROBE_TRY2 : IDS_PROBE_TRY3);
}

// A fixed-size text field of a record as a string, up to its first zero.
CString FieldText(const char* field, size_t size)
{
    // The field may be full and have no terminating zero, so the search stops at its size.
    return CString(field, static_cast<int>(strnlen(field, size)));
}

}  // namespace

BEGIN_MESSAGE_MAP(CNewIvrel, COrbiskDialog)
    ON_NOTIFY(IPN_FIELDCHANGED, IDC_PROBE_ADDRESS, OnFieldchangedIpaddress)
    ON_BN_CLICKED(IDC_START_PROBE, OnBtnStartProbe)
    ON_WM_TIMER()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CNewIvrel::CNewIvrel(CWnd* pParent) : COrbiskDialog(IDD_NEW_IVREL, pParent)
{
    std::memset(&m_Result, 0, sizeof(m_Result));
}

CNewIvrel::~CNewIvrel() = default;

void CNewIvrel::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PROBE_RESULT, m_strResult);
}

BOOL CNewIvrel::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Attaches the member to the control that the template made, so that GetAddress reads the
    // entered address.
    m_IpCtrl.SubclassWindow(::GetDlgItem(m_hWnd, IDC_PROBE_ADDRESS));
    EnableControl(this, IDC_START_PROBE, false);
    EnableControl(this, IDOK, false);
    return TRUE;
}

void CNewIvrel::ShowResult()
{
    SetDlgItemText(IDC_PROBE_RESULT, m_strResult);
    if (CWnd* edit = GetDlgItem(IDC_PROBE_RESULT))
        edit->UpdateWindow();
}

void CNewIvrel::OnFieldchangedIpaddress(NMHDR*, LRESULT* pResult)
{
    DWORD address = 0;
    m_IpCtrl.GetAddress(address);
    EnableControl(this, IDC_START_PROBE, address != 0);
    // A result belongs to the address that was probed, so after an edit OK is off until a new
    // probe ends.
    EnableControl(this, IDOK, false);
    if (pResult)
        *pResult = 0;
}

bool CNewIvrel::SendProbe()
{
    return m_pOwner && m_pOwner->ReqUniQuestMsg(m_strIp);
}

void CNewIvrel::OnBtnStartProbe()
{
    // Without an owner there is no socket to probe through: the button
    // does nothing (the dialog was made by a host that cannot deliver an
    // answer anyway).
    if (!m_pOwner)
        return;
    m_strResult.Empty();
    ShowResult();
    EnableControl(this, IDC_START_PROBE, false);
    BYTE f0 = 0, f1 = 0, f2 = 0, f3 = 0;
    m_IpCtrl.GetAddress(f0, f1, f2, f3);
    m_strIp.Format("%d.%d.%d.%d", f0, f1, f2, f3);
    DWORD address = 0;
    m_IpCtrl.GetAddress(address);
    // The owner gets the address before the request goes out, so that it can already recognise a
    // quick answer.
    m_pOwner->SetProbeAddr(address);
    m_nTry = 1;
    m_bAnswered = 0;
    KillTimer(kAnswerTimer);
    if (SendProbe())
        m_nProbeTimer = SetTimer(kProbeTimer, kProbePeriod, nullptr);
}

void CNewIvrel::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kAnswerTimer) {
        KillTimer(kAnswerTimer);
        m_nAnswerTimer = 0;
        return;
    }
    if (nIDEvent != kProbeTimer) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // A tick may still be queued when the answer comes; it must not count as a timeout.
    if (m_bAnswered)
        return;
    const CString unanswered = OrbiskString(IDS_PROBE_UNANSWERED);
    if (m_nTry <= 1) {
        m_strResult.Format(" %s $ %s!!!", static_cast<LPCSTR>(TryText(1)), static_cast<LPCSTR>(unanswered));
    } else {
        m_strResult += "\r\n " + TryText(m_nTry) + " $ " + unanswered + "!!!";
    }
    ShowResult();
    KillTimer(kProbeTimer);
    m_nProbeTimer = 0;
    // With requests at 0, 3 and 6 s, the timeouts fall at 3, 6 and 9 s. The third raises m_nTry to
    // 4, above kTries: the owner's probe address is withdrawn and OK lets the user add the bare
    // address. Start stays disabled until the address field changes.
    ++m_nTry;
    if (m_nTry > kTries) {
        if (m_pOwner)
            m_pOwner->SetProbeAddr(0);
        EnableControl(this, IDC_START_PROBE, false);
        EnableControl(this, IDOK, true);
        return;
    }
    if (SendProbe())
        m_nProbeTimer = SetTimer(kProbeTimer, kProbePeriod, nullptr);
}

void CNewIvrel::ResUniQuestMsg(RES_DISCOVER_IVREL* answer)
{
    // Only an answer to a probe of this dialog counts.
    if (!answer || m_nTry == 0 || !GetSafeHwnd())
        return;
    m_bAnswered = 1;
    KillTimer(kProbeTimer);
    m_nProbeTimer = 0;
    m_nAnswerTimer = SetTimer(kAnswerTimer, kAnswerPause, nullptr);
    // A copy is kept because the caller reads m_Result after the dialog has closed.
    std::memcpy(&m_Result, answer, sizeof(m_Result));
    m_strResult.Format(" %s $ %s!!!", static_cast<LPCSTR>(TryText(m_nTry)),
                       static_cast<LPCSTR>(OrbiskString(IDS_PROBE_ANSWERED)));
    CString line;
    m_strResult += "\r\n ";
    m_strResult += "\r\n << Cam Inforamation >>";
    line.Format(" %s", static_cast<LPCSTR>(FieldText(m_Result.serial, sizeof(m_Result.serial))));
    m_strResult += "\r\n $ Serial Number :" + line;
    const uint8_t* mac = m_Result.mac;
    // Two hex digits per byte, so 0, 17, 34 begins the line with 00:11:22.
    line.Format(" %02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    m_strResult += "\r\n $ MAC Address :" + line;
    ShowResult();
    EnableControl(this, IDC_START_PROBE, false);
    EnableControl(this, IDOK, true);
}

void CNewIvrel::OnOK()
{
    if (!m_bAnswered) {
        // The record of an address that did not answer: the host sees by
        // m_bAnswered (still clear) and by the text that nothing was found.
        std::memset(&m_Result, 0, sizeof(m_Result));
        m_Result.settingsPort = kFallbackPort;
        DWORD address = 0;
        m_IpCtrl.GetAddress(address);
        m_Result.address = address;
        // sizeof counts the terminating zero, so it is copied as well.
        std::memcpy(m_Result.description, kFallbackDescription, sizeof(kFallbackDescription));
        m_strResult += "\r\n No recorder answered: added by its address only.";
    }
    KillTimer(kProbeTimer);
    KillTimer(kAnswerTimer);
    EndDialog(IDOK);
}

void CNewIvrel::OnCancel()
{
    KillTimer(kProbeTimer);
    KillTimer(kAnswerTimer);
    EndDialog(IDCANCEL);
}

void CNewIvrel::OnClose() { OnCancel(); }
