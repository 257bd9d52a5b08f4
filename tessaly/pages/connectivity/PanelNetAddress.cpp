/*
 * Shows a recorder's address block in dialog controls and turns the edited controls back into a
 * block. SetNetAddr keeps the block in m_held and fills the controls; GetNetAddr reads them, runs
 * its checks one after another and, once they have passed, replaces m_held and hands out the
 * result. The lists and the bandwidth travel through DoDataExchange and the public members, while
 * the addresses are read straight from their controls. Addresses are 32-bit numbers with the first
 * octet on top, split into octets for the subnet and broadcast arithmetic.
 */
#include "framework/Framework.h"

#include "tessaly/pages/connectivity/PanelNetAddress.h"

#include "tessaly/shell/CamSelPane.h"

#include <cstring>

namespace {

// The first dotted octet is the top byte: 0xC0A80114 gives 192, 168, 1, 20.
void Octets(uint32_t address, uint8_t out[4])
{
    out[0] = static_cast<uint8_t>(address >> 24);
    out[1] = static_cast<uint8_t>(address >> 16);
    out[2] = static_cast<uint8_t>(address >> 8);
    out[3] = static_cast<uint8_t>(address);
}

// Inverse of Octets. The casts come before the shifts because an octet of 128 or more moved up 24
// bits would not fit a signed int.
uint32_t FromOctets(const uint8_t octets[4])
{
    return (static_cast<uint32_t>(octets[0]) << 24) | (static_cast<uint32_t>(octets[1]) << 16) |
           (static_cast<uint32_t>(octets[2]) << 8) | octets[3];
}

constexpr UINT kDnsIds[CPanelNetAddress::kDnsCount] = {IDC_NET_DNS1, IDC_NET_DNS2, IDC_NET_DNS3};
constexpr UINT kDnsTexts[CPanelNetAddress::kDnsCount] = {IDS_INVALID_DNS1, IDS_INVALID_DNS2, IDS_INVALID_DNS3};

}  // namespace

CPanelNetAddress::CPanelNetAddress() : CConnectivityPanel(IDD) {}

CPanelNetAddress::~CPanelNetAddress() = default;

BOOL CPanelNetAddress::OnInitDialog()
{
    CFill fill(this);
    CConnectivityPanel::OnInitDialog();
    m_type.SubclassDlgItem(IDC_NET_TYPE, this);
    m_dhcp.SubclassDlgItem(IDC_NET_DHCP, this);
    m_autoDetect.SubclassDlgItem(IDC_NET_AUTODETECT, this);
    m_ip.SubclassDlgItem(IDC_NET_IP, this);
    m_mask.SubclassDlgItem(IDC_NET_MASK, this);
    m_gateway.SubclassDlgItem(IDC_NET_GATEWAY, this);
    for (int i = 0; i < kDnsCount; ++i)
        m_dns[i].SubclassDlgItem(kDnsIds[i], this);
    // The first and last octets start at 1, so 0 is out of range there. The ranges are sent to the
    // control's window and so have to follow the SubclassDlgItem calls.
    m_ip.SetFieldRange(0, 1, 255);
    m_ip.SetFieldRange(1, 0, 255);
    m_ip.SetFieldRange(2, 0, 255);
    m_ip.SetFieldRange(3, 1, 255);
    // A combo box's height includes its dropped list, hence the extra 80 on the three lists.
    static const tagPlace places[] = {
        {IDC_NET_TYPE_LABEL, 6, 5, 140, 13},      {IDC_NET_DHCP_LABEL, 6, 32, 140, 13},
        {IDC_NET_IP_LABEL, 6, 65, 140, 13},       {IDC_NET_MASK_LABEL, 6, 89, 140, 13},
        {IDC_NET_GATEWAY_LABEL, 6, 114, 140, 13}, {IDC_NET_DNS1_LABEL, 6, 145, 140, 13},
        {IDC_NET_DNS2_LABEL, 6, 169, 140, 13},    {IDC_NET_DNS3_LABEL, 6, 192, 140, 13},
        {IDC_NET_AUTODETECT_LABEL, 6, 200, 140, 13}, {IDC_NET_BANDWIDTH_LABEL, 6, 229, 140, 13},
        {IDC_NET_TYPE, 150, 3, 174, 20 + 80},     {IDC_NET_DHCP, 150, 29, 174, 20 + 80},
        {IDC_NET_IP, 150, 62, 174, 20},           {IDC_NET_MASK, 150, 85, 174, 20},
        {IDC_NET_GATEWAY, 150, 109, 174, 20},     {IDC_NET_DNS1, 150, 140, 174, 20},
        {IDC_NET_DNS2, 150, 164, 174, 20},        {IDC_NET_DNS3, 150, 189, 174, 20},
        {IDC_NET_AUTODETECT, 150, 198, 174, 20 + 80}, {IDC_NET_BANDWIDTH, 150, 224, 135, 23},
        {IDC_NET_BANDWIDTH_SPIN, 250, 224, 17, 23}, {IDC_NET_MBPS, 290, 229, 60, 13},
    };
    Place(places, sizeof(places) / sizeof(places[0]));
    SendDlgItemMessage(IDC_NET_BANDWIDTH_SPIN, UDM_SETBUDDY,
                       reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_NET_BANDWIDTH)), 0);
    SendDlgItemMessage(IDC_NET_BANDWIDTH_SPIN, UDM_SETRANGE32, 1, 100);
    // The third name server is carried and checked, never shown.
    GetDlgItem(IDC_NET_DNS3)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_NET_DNS3_LABEL)->ShowWindow(SW_HIDE);
    // Set last, because OnBandwidthChange ignores edit notifications until the controls are set
    // up.
    m_bInitialised = true;
    return TRUE;
}

// Runs in both directions. DDX_CBIndex stores -1 for a list with nothing chosen, which GetNetAddr
// tests for. The range check has to follow the exchange of its own field, since a failed check
// puts the focus on the control exchanged last.
void CPanelNetAddress::DoDataExchange(CDataExchange* pDX)
{
    CConnectivityPanel::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_NET_TYPE, m_nType);
    DDX_CBIndex(pDX, IDC_NET_DHCP, m_nDhcp);
    DDX_CBIndex(pDX, IDC_NET_AUTODETECT, m_nAutoDetect);
    DDX_Text(pDX, IDC_NET_BANDWIDTH, m_nBandwidth);
    DDV_MinMaxInt(pDX, m_nBandwidth, 1, 100);
}

// The block holds the bandwidth as Mbps less one: a limit of 9 shows as 10, and GetNetAddr turns
// 10 back into 9. Without a window only the members are set; the address controls are not filled
// by such a call.
void CPanelNetAddress::SetNetAddr(tagNetAddrParm parm, bool xdsl, bool dhcp)
{
    m_held = parm;
    m_bXdsl = xdsl;
    m_bDhcp = dhcp;
    m_nType = xdsl ? 1 : 0;
    m_nDhcp = dhcp ? 1 : 0;
    m_nAutoDetect = parm.autoDetect == 1 ? 1 : 0;
    // A limit beyond 100 Mbps shows as 100, the most the field takes.
    m_nBandwidth = parm.bandwidthLimit >= 100 ? 100 : parm.bandwidthLimit + 1;
    if (!m_hWnd)
        return;
    CFill fill(this);
    m_ip.SetAddress(parm.address);
    m_mask.SetAddress(parm.mask);
    m_gateway.SetAddress(parm.gateway);
    for (int i = 0; i < kDnsCount; ++i)
        m_dns[i].SetAddress(parm.dns[i]);
    PutValues();
}

bool CPanelNetAddress::AddressOf(CThemeIPAddressCtrl& control, uint32_t* out) const
{
    DWORD address = 0;
    const int filled = control.GetAddress(address);
    *out = address;
    return filled == 4;
}

// The first failed check ends the call. m_held, the two flags and the outputs are written only
// after the last check, so a refused attempt leaves the earlier values in force. Each of the three
// pointers may be null.
int CPanelNetAddress::GetNetAddr(tagNetAddrParm* out, bool* xdsl, bool* dhcp)
{
    if (!TakeValues())
        return -1;
    uint32_t address = 0, mask = 0, gateway = 0, dns[kDnsCount] = {};
    const bool addressFilled = AddressOf(m_ip, &address);
    // Only a changed address is looked up, so keeping the recorder's present address cannot be
    // refused as taken.
    if (address != m_held.address && m_pDeviceList && m_pDeviceList->IsIpInUse(address)) {
        Message(IDS_IP_IN_USE);
        return -1;
    }
    if (!addressFilled) {
        Message(IDS_INVALID_ADDRESS);
        m_ip.SetFocus();
        return -1;
    }
    if (!AddressOf(m_mask, &mask)) {
        Message(IDS_INVALID_MASK);
        m_mask.SetFocus();
        return -1;
    }
    if (!AddressOf(m_gateway, &gateway)) {
        Message(IDS_INVALID_GATEWAY);
        m_gateway.SetFocus();
        return -1;
    }
    uint8_t a[4], g[4], m[4];
    Octets(address, a);
    Octets(gateway, g);
    Octets(mask, m);
    if (!IsSameSubnet(a, g, m)) {
        Message(IDS_GATEWAY_SUBNET);
        m_gateway.SetFocus();
        return -1;
    }
    for (int i = 0; i < kDnsCount; ++i) {
        if (!AddressOf(m_dns[i], &dns[i])) {
            Message(kDnsTexts[i]);
            m_dns[i].SetFocus();
            return -1;
        }
    }
    // Starting from m_held carries the fields that have no control through unchanged.
    tagNetAddrParm block = m_held;
    block.address = address;
    block.mask = mask;
    block.gateway = gateway;
    for (int i = 0; i < kDnsCount; ++i)
        block.dns[i] = dns[i];
    uint8_t broadcast[4];
    CalcBroadcast(a, m, broadcast);
    block.broadcast = FromOctets(broadcast);
    block.autoDetect = static_cast<uint8_t>(m_nAutoDetect == 1 ? 1 : 0);
    // DoDataExchange has held the value to 1 to 100, so the byte gets 0 to 99.
    block.bandwidthLimit = static_cast<uint8_t>(m_nBandwidth - 1);
    // A list with nothing chosen keeps what was read.
    m_bXdsl = m_nType < 0 ? m_bXdsl : m_nType == 1;
    m_bDhcp = m_nDhcp < 0 ? m_bDhcp : m_nDhcp != 0;
    m_held = block;
    if (out)
        *out = block;
    if (xdsl)
        *xdsl = m_bXdsl;
    if (dhcp)
        *dhcp = m_bDhcp;
    return 0;
}

void CPanelNetAddress::CalcBroadcast(const uint8_t address[4], const uint8_t mask[4], uint8_t out[4])
{
    int i = 0;
    for (; i < 4 && (address[i] & mask[i]) == address[i]; ++i)
        out[i] = address[i];
    if (i == 4)
        return;
    out[i] = static_cast<uint8_t>((address[i] & mask[i]) | (255 - mask[i]));
    for (++i; i < 4; ++i)
        out[i] = 255;
}

bool CPanelNetAddress::IsSameSubnet(const uint8_t address[4], const uint8_t gateway[4], const uint8_t mask[4])
{
    for (int i = 0; i < 4; ++i)
        if ((gateway[i] & mask[i]) != (address[i] & mask[i]))
            return false;
    return true;
}

// The value is put back in range even when TakeValues refuses it: 150 becomes 100 and 0 becomes 1.
// Writing it back raises EN_CHANGE again, and the IsFilling check keeps that from recursing.
void CPanelNetAddress::OnBandwidthChange()
{
    if (!m_bInitialised || IsFilling())
        return;
    Changed();
    TakeValues();
    if (m_nBandwidth < 1)
        m_nBandwidth = 1;
    if (m_nBandwidth > 100)
        m_nBandwidth = 100;
    PutValues();
}

// CBN_SELCHANGE is not sent for a selection set by the program, so the lists need no filling
// check. EN_CHANGE is sent for such text, which is why OnBandwidthChange makes its own.
BOOL CPanelNetAddress::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == CBN_SELCHANGE && (id == IDC_NET_TYPE || id == IDC_NET_DHCP || id == IDC_NET_AUTODETECT))
        Changed();
    else if (code == EN_CHANGE && id == IDC_NET_BANDWIDTH)
        OnBandwidthChange();
    return CConnectivityPanel::OnCommand(wParam, lParam);
}

BOOL CPanelNetAddress::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header) {
        const UINT_PTR id = header->idFrom;
        if (header->code == static_cast<UINT>(IPN_FIELDCHANGED) &&
            (id == IDC_NET_IP || id == IDC_NET_MASK || id == IDC_NET_GATEWAY || id == IDC_NET_DNS1 || id == IDC_NET_DNS2))
            Changed();
        else if (header->code == static_cast<UINT>(UDN_DELTAPOS) && id == IDC_NET_BANDWIDTH_SPIN)
            Changed();
    }
    return CConnectivityPanel::OnNotify(wParam, lParam, pResult);
}
