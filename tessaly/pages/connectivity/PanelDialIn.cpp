/*
 * Edits the dial-in mode and its two addresses. The default pair shown in mode 0 overwrites the
 * address fields, so the operator's pair is kept aside in m_nCustomRecorder and m_nCustomClient
 * and put back in mode 1. m_nMode remembers the mode in force, which lets UpdateAddressMode see
 * what it is leaving. GetDialIn reads the fields as they stand and compares them with m_held.
 */
#include "framework/Framework.h"

#include "tessaly/pages/connectivity/PanelDialIn.h"

CPanelDialIn::CPanelDialIn() : CConnectivityPanel(IDD) {}

CPanelDialIn::~CPanelDialIn() = default;

BOOL CPanelDialIn::OnInitDialog()
{
    CFill fill(this);
    CConnectivityPanel::OnInitDialog();
    m_mode.SubclassDlgItem(IDC_DIALIN_MODE, this);
    m_recorder.SubclassDlgItem(IDC_DIALIN_DVR, this);
    m_client.SubclassDlgItem(IDC_DIALIN_CLIENT, this);
    static const tagPlace places[] = {
        {IDC_DIALIN_MODE_LABEL, 5, 10, 182, 13},   {IDC_DIALIN_DVR_LABEL, 5, 39, 182, 13},
        {IDC_DIALIN_CLIENT_LABEL, 5, 68, 152, 13}, {IDC_DIALIN_MODE, 187, 7, 174, 20 + 60},
        {IDC_DIALIN_DVR, 187, 36, 174, 20},        {IDC_DIALIN_CLIENT, 187, 65, 174, 20},
    };
    Place(places, sizeof(places) / sizeof(places[0]));
    return TRUE;
}

void CPanelDialIn::SetDialIn(uint32_t mode, uint32_t recorderAddress, uint32_t clientAddress)
{
    m_held[0] = mode;
    m_held[1] = recorderAddress;
    m_held[2] = clientAddress;
    m_nCustomRecorder = recorderAddress;
    m_nCustomClient = clientAddress;
    if (!m_hWnd)
        return;
    CFill fill(this);
    // Modes above 1 ask for item 2; if the list has none, Select clears the selection and
    // GetDialIn returns the mode as read.
    Select(m_mode, static_cast<int>(mode > 1 ? 2 : mode));
    m_nMode = m_mode.GetCurSel();
    // The fields are filled before UpdateAddressMode, which in mode 1 reads them back as the
    // operator's pair.
    m_recorder.SetAddress(recorderAddress);
    m_client.SetAddress(clientAddress);
    UpdateAddressMode();
}

void CPanelDialIn::UpdateAddressMode()
{
    if (!m_hWnd)
        return;
    CFill fill(this);
    // m_nMode still holds the mode being left. Going from 1 to 0 saves the typed pair here before
    // the defaults cover it; going back to 1 finds m_nMode at 0, skips this and restores the saved
    // pair.
    if (m_nMode == 1) {
        DWORD address = 0;
        m_recorder.GetAddress(address);
        m_nCustomRecorder = address;
        m_client.GetAddress(address);
        m_nCustomClient = address;
    }
    // With nothing selected this is -1, and the fields keep their addresses and enabled state.
    m_nMode = m_mode.GetCurSel();
    if (m_nMode == 0) {
        m_recorder.EnableWindow(FALSE);
        m_client.EnableWindow(FALSE);
        m_recorder.SetAddress(kDefaultRecorder);
        m_client.SetAddress(kDefaultClient);
    } else if (m_nMode == 1) {
        m_recorder.EnableWindow(TRUE);
        m_client.EnableWindow(TRUE);
        m_recorder.SetAddress(m_nCustomRecorder);
        m_client.SetAddress(m_nCustomClient);
    }
}

bool CPanelDialIn::GetDialIn(uint32_t* mode, uint32_t* recorderAddress, uint32_t* clientAddress)
{
    uint32_t now[3] = {m_held[0], m_held[1], m_held[2]};
    if (m_hWnd) {
        // A mode the list does not offer goes back as read.
        const int index = m_mode.GetCurSel();
        if (index >= 0)
            now[0] = static_cast<uint32_t>(index);
        DWORD address = 0;
        m_recorder.GetAddress(address);
        now[1] = address;
        m_client.GetAddress(address);
        now[2] = address;
    }
    const bool changed = now[0] != m_held[0] || now[1] != m_held[1] || now[2] != m_held[2];
    for (int i = 0; i < 3; ++i)
        m_held[i] = now[i];
    *mode = now[0];
    *recorderAddress = now[1];
    *clientAddress = now[2];
    return changed;
}

BOOL CPanelDialIn::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Changed checks for filling itself; the check here keeps UpdateAddressMode from running
    // during a fill.
    if (HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) == IDC_DIALIN_MODE && !IsFilling()) {
        UpdateAddressMode();
        Changed();
    }
    return CConnectivityPanel::OnCommand(wParam, lParam);
}

BOOL CPanelDialIn::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == static_cast<UINT>(IPN_FIELDCHANGED) &&
        (header->idFrom == IDC_DIALIN_DVR || header->idFrom == IDC_DIALIN_CLIENT))
        Changed();
    return CConnectivityPanel::OnNotify(wParam, lParam, pResult);
}
