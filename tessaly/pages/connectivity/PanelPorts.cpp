/*
 * Carries three service ports, a switch and the single port between the caller and the dialog's
 * controls. SetPorts stores them twice, in the held copy and in the members that DoDataExchange
 * shows; GetPorts reads the controls back and compares them with the held copy to tell a change
 * from none.
 */
#include "framework/Framework.h"

#include "tessaly/pages/connectivity/PanelPorts.h"

CPanelPorts::CPanelPorts() : CConnectivityPanel(IDD) {}

CPanelPorts::~CPanelPorts() = default;

BOOL CPanelPorts::OnInitDialog()
{
    CFill fill(this);
    CConnectivityPanel::OnInitDialog();
    static const tagPlace places[] = {
        {IDC_PORT_NUMBER_LABEL, 5, 11, 100, 13},
        {IDC_PORT_NUMBER, 110, 7, 78, 23},
    };
    Place(places, sizeof(places) / sizeof(places[0]));
    return TRUE;
}

// Only the port number is checked for range, 1 to 65535; the other ports need only be readable as
// numbers.
void CPanelPorts::DoDataExchange(CDataExchange* pDX)
{
    CConnectivityPanel::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PORT_MONITOR, m_nMonitorPort);
    DDX_Text(pDX, IDC_PORT_PLAYBACK, m_nPlaybackPort);
    DDX_Text(pDX, IDC_PORT_TP, m_nThirdPort);
    DDX_Check(pDX, IDC_PORT_FIREWALL_ENABLE, m_nEnable);
    DDX_Text(pDX, IDC_PORT_NUMBER, m_nPortNumber);
    DDV_MinMaxInt(pDX, m_nPortNumber, 1, 65535);
}

// The array order is playback, monitor, third. GetPorts has to build its array in the same order,
// or untouched ports would compare as changed.
void CPanelPorts::SetPorts(const uint32_t ports[3], bool firewallOn, uint32_t firewallPort)
{
    for (int i = 0; i < 3; ++i)
        m_held[i] = ports[i];
    m_bHeldOn = firewallOn;
    m_nHeldPort = firewallPort;
    m_nPlaybackPort = static_cast<int>(ports[0]);
    m_nMonitorPort = static_cast<int>(ports[1]);
    m_nThirdPort = static_cast<int>(ports[2]);
    m_nEnable = firewallOn ? 1 : 0;
    m_nPortNumber = static_cast<int>(firewallPort);
    PutValues();
}

// The outputs are written only on 0, and then none of the pointers may be null. The held copy is
// updated with them, so a second call without further edits returns 1.
int CPanelPorts::GetPorts(uint32_t out[3], bool* firewallOn, uint32_t* firewallPort)
{
    if (!TakeValues())
        return -1;
    const uint32_t ports[3] = {static_cast<uint32_t>(m_nPlaybackPort), static_cast<uint32_t>(m_nMonitorPort),
                               static_cast<uint32_t>(m_nThirdPort)};
    const bool on = m_nEnable == 1;
    const uint32_t port = static_cast<uint32_t>(m_nPortNumber);
    if (ports[0] == m_held[0] && ports[1] == m_held[1] && ports[2] == m_held[2] && on == m_bHeldOn &&
        port == m_nHeldPort)
        return 1;
    for (int i = 0; i < 3; ++i)
        out[i] = m_held[i] = ports[i];
    *firewallOn = m_bHeldOn = on;
    *firewallPort = m_nHeldPort = port;
    return 0;
}

// Only marks the change. Range checking waits for GetPorts, so a half-typed port is not refused
// while it is being entered.
BOOL CPanelPorts::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if ((code == EN_CHANGE &&
         (id == IDC_PORT_MONITOR || id == IDC_PORT_PLAYBACK || id == IDC_PORT_TP || id == IDC_PORT_NUMBER)) ||
        (code == BN_CLICKED && id == IDC_PORT_FIREWALL_ENABLE))
        Changed();
    return CConnectivityPanel::OnCommand(wParam, lParam);
}
