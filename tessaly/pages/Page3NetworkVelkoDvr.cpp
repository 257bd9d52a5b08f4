/*
 * Carries connection settings between a recorder and the panels of a settings page. A read step
 * sends a request, copies what it needs out of the reply and hands it to a panel; a write step
 * collects values from a panel, sends them and notes the tab as applied. The steps share the
 * request and reply buffers m_pReq and m_pReply, so a value must be copied out before the next
 * exchange. ReadChain and WriteSettings run the steps in a fixed order and stop at the first
 * false. Changed addresses and ports are also copied into g_SessionDevice and the view.
 */
#include "framework/Framework.h"

#include "tessaly/pages/Page3NetworkVelkoDvr.h"

#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"
#include "tessaly/shell/SessionRules.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CPage3NetworkVelkoDvr, CTabbedSettingsPage)

namespace {
// The tabs' captions in order.
constexpr UINT kTabCaptions[CPage3NetworkVelkoDvr::kTabCount] = {
    IDS_TAB_NETWORK, IDS_TAB_XDSL, IDS_TAB_HTTP_PORT, IDS_TAB_COM_PORT, IDS_TAB_DIAL_IN, IDS_TAB_EMAIL,
};

}  // namespace

CPage3NetworkVelkoDvr::CPage3NetworkVelkoDvr() : CTabbedSettingsPage(IDD)
{
    // The panel objects exist from here on, before OnInitDialog adds them to the page, so the
    // accessors below can be used as soon as the page is constructed. Each index must get the
    // class that its accessor casts to.
    m_panels[kTabNetwork] = std::make_unique<CPanelNetAddress>();
    m_panels[kTabXdsl] = std::make_unique<CPanelXdsl>();
    m_panels[kTabPorts] = std::make_unique<CPanelPorts>();
    m_panels[kTabComPort] = std::make_unique<CPanelComPort>();
    m_panels[kTabDialIn] = std::make_unique<CPanelDialIn>();
    m_panels[kTabNotify] = std::make_unique<CPanelNotify>();
    m_pDialUp = std::make_unique<CPanelDialUp>();
}

CPage3NetworkVelkoDvr::~CPage3NetworkVelkoDvr()
{
    // The explicit order is names, dial-up panel, tab panels, and it runs while the page's own
    // members are still whole.
    for (auto& names : m_serialNames)
        names.clear();
    // The dial-up panel releases its command names as it goes.
    m_pDialUp.reset();
    for (auto& panel : m_panels)
        panel.reset();
}

// The cast in this and the next five accessors is unchecked. It holds because the constructor puts
// exactly that class at that index; swapping two entries there would compile and then misread the
// object.
CPanelNetAddress& CPage3NetworkVelkoDvr::PanelNetAddress() const
{
    return static_cast<CPanelNetAddress&>(*m_panels[kTabNetwork]);
}

CPanelXdsl& CPage3NetworkVelkoDvr::PanelXdsl() const
{
    return static_cast<CPanelXdsl&>(*m_panels[kTabXdsl]);
}

CPanelPorts& CPage3NetworkVelkoDvr::PanelPorts() const
{
    return static_cast<CPanelPorts&>(*m_panels[kTabPorts]);
}

CPanelComPort& CPage3NetworkVelkoDvr::PanelComPort() const
{
    return static_cast<CPanelComPort&>(*m_panels[kTabComPort]);
}

CPanelDialIn& CPage3NetworkVelkoDvr::PanelDialIn() const
{
    return static_cast<CPanelDialIn&>(*m_panels[kTabDialIn]);
}

CPanelNotify& CPage3NetworkVelkoDvr::PanelNotify() const
{
    return static_cast<CPanelNotify&>(*m_panels[kTabNotify]);
}

void CPage3NetworkVelkoDvr::InsertTabs()
{
    // The caption order has to match the kTab constants, because one number serves as both tab and
    // panel index: kTabPorts is 2, and the third caption is IDS_TAB_HTTP_PORT.
    CTabbedSettingsPage::InsertTabs(kTabCaptions, kTabCount);
}

BOOL CPage3NetworkVelkoDvr::OnInitDialog()
{
    CTabbedSettingsPage::OnInitDialog();
    InsertTabs();
    // Created in the order 342, 343, 345, 346, 347, 348, 336.
    for (int i = 0; i < kTabCount; ++i) {
        AddPanel(m_panels[i].get());
        // The dial-up panel is added right after the dial-in panel, at i = 4, and the false marks
        // it as the one without a tab. The e-mail panel follows at i = 5 and so still belongs to
        // tab 5.
        if (i == kTabDialIn)
            AddPanel(m_pDialUp.get(), false);
    }
    SelectTab(0);
    return TRUE;
}

void CPage3NetworkVelkoDvr::OnTabChange(int tab)
{
    // The container has shown the tab's panel; switching sends nothing.
    (void)tab;
}

LRESULT CPage3NetworkVelkoDvr::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Values the page puts into its panels are no change of the operator's.
    if (message == WM_PANEL_MODIFIED && IsFilling())
        return 0;
    return CTabbedSettingsPage::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The chains

BOOL CPage3NetworkVelkoDvr::OnSetActive()
{
    const BOOL result = CTabbedSettingsPage::OnSetActive();
    // Whatever the reads gave, the page opens on the Network tab.
    SelectTab(0);
    return result;
}

bool CPage3NetworkVelkoDvr::ReadChain()
{
    // The && chain sends nothing more after a failed step. Panels filled by then keep their new
    // values and the later ones keep what they had. The device names come first, so the serial
    // panel has its list before ReadSerialPort sets the chosen values.
    return ReadSerialDevices() && ReadNetwork() && ReadPorts() && ReadSerialPort() && ReadInitialCommand() &&
           ReadDial() && ReadNotify() && ReadNotifyName();
}

bool CPage3NetworkVelkoDvr::ReadSettings()
{
    SetModifiedFlag(false);
    // The device list comes from the view's pane, not from the recorder, so it is set even when
    // the chain then fails. Without a view it is left alone.
    if (m_pConfigView)
        PanelNetAddress().SetDeviceList(m_pConfigView->GetPane());
    return ReadChain();
}

void CPage3NetworkVelkoDvr::ReadAll()
{
    CBusy busy(this, true);
    // Both guards last until the function returns, so they cover the whole chain. While the page
    // is filling, WindowProc swallows WM_PANEL_MODIFIED, and the flag cleared next is not raised
    // by the values just read.
    CFilling filling(this);
    SetModifiedFlag(false);
    ReadChain();
}

bool CPage3NetworkVelkoDvr::WriteSettings()
{
    // There is no rollback. If WriteNetwork fails, the dial, serial port and initial command steps
    // have already run, while ports and notification are not tried.
    return WriteDial() && WriteSerialPort() && WriteInitialCommand() && WriteNetwork() && WritePorts() &&
           WriteNotify() && WriteNotifyName();
}

bool CPage3NetworkVelkoDvr::OnApplyButton()
{
    CBusy busy(this, true);
    const bool ok = RunWrites();
    // Only a whole chain with nothing refused clears the flag; a failed
    // one keeps Apply, and the caller hears of the failure.
    if (!ok || WasRefused())
        return false;
    SetModifiedFlag(false);
    return true;
}

bool CPage3NetworkVelkoDvr::SendGeneric(uint16_t classCode, uint16_t subCode, const uint8_t* body, uint16_t length)
{
    // The length is the body plus 6 bytes for the three 16-bit fields before it: a one-byte body
    // gives 7. The request holds only the pointer, so the caller's body must stay alive until Send
    // returns.
    Request(REQ_GENERIC, 6u + length).parm.generic = {classCode, subCode, length, body};
    return Send();
}

// ---- serial port ------------------------------------------------------------

bool CPage3NetworkVelkoDvr::ReadSerialDevices()
{
    // Clearing first means a failed or undecodable answer leaves empty lists, not names from an
    // earlier read.
    for (auto& names : m_serialNames)
        names.clear();
    if (!SendGeneric(3, 3, nullptr, 0))
        return false;
    const tagGenericReply& g = m_pReply->parm.generic;
    tagSerialDeviceList list;
    // A null body is decoded with length 0, whatever length the reply states. The names go into
    // the local list, so the reply can be freed before the result is tested, and both outcomes
    // release it.
    const SerialListResult result = DecodeSerialDevices(g.body, g.body ? g.length : 0, list);
    FreeCfgReply(*m_pReply);
    if (result != SerialListResult::Ok) {
        PanelMessageBox(IDS_RECEIVED_DATA_INVALID, MB_OK);
        return false;
    }
    for (int kind = 0; kind < kSerialKinds; ++kind) {
        m_serialNames[kind] = list.names[kind];
        // The first name of each kind stands for the kind's own choice.
        if (!m_serialNames[kind].empty()) {
            CString first;
            // Kind 1 gets the manual entry, kinds 0 and 2 the "none" entry. Only the first name is
            // replaced, so the other positions stay as the recorder sent them; an empty list gets
            // no entry.
            first.LoadString(kind == 1 ? IDS_SERIAL_MANUAL : IDS_PORT_NONE);
            m_serialNames[kind][0] = static_cast<const char*>(first);
        }
    }
    PanelComPort().SetDeviceNames(m_serialNames[2]);
    return true;
}

bool CPage3NetworkVelkoDvr::ReadSerialPort()
{
    const uint8_t port = 0;
    if (!SendGeneric(3, 5, &port, 1))
        return false;
    const tagGenericReply& g = m_pReply->parm.generic;
    // Decoding yields a value of its own, which is why the panel can still be given it after
    // FreeCfgReply has released the body.
    const tagSerialPortParm parm = DecodeSerialPort(g.body, g.body ? g.length : 0);
    FreeCfgReply(*m_pReply);
    PanelComPort().SetSerialParm(parm);
    return true;
}

bool CPage3NetworkVelkoDvr::ReadInitialCommand()
{
    if (!SendGeneric(6, 5, nullptr, 0))
        return false;
    const tagGenericReply& g = m_pReply->parm.generic;
    const std::string command = DecodeInitialCommand(g.body, g.body ? g.length : 0);
    FreeCfgReply(*m_pReply);
    PanelComPort().SetInitialCommand(command.c_str());
    return true;
}

bool CPage3NetworkVelkoDvr::WriteSerialPort()
{
    tagSerialPortParm parm{};
    // False from the panel means there is nothing to send, which counts as success so that the
    // chain goes on.
    if (!PanelComPort().GetSerialParm(&parm))
        return true;
    const std::vector<uint8_t> body = EncodeSerialPort(parm);
    const bool ok = SendGeneric(3, 6, body.data(), static_cast<uint16_t>(body.size()));
    // Freed before looking at ok, so a failed exchange releases its reply too.
    FreeCfgReply(*m_pReply);
    if (ok)
        NoteApplied(IDS_TAB_COM_PORT);
    return ok;
}

bool CPage3NetworkVelkoDvr::WriteInitialCommand()
{
    char command[kInitialCommandSize] = {};
    if (!PanelComPort().GetInitialCommand(command))
        return !PanelComPort().Refused();  // a refused text stays pending
    // The whole zero-filled buffer is sent, not just the text, so the request has the same length
    // for a short command as for a long one.
    const bool ok = SendGeneric(6, 6, reinterpret_cast<const uint8_t*>(command), kInitialCommandSize);
    FreeCfgReply(*m_pReply);
    if (ok)
        NoteApplied(IDS_TAB_COM_PORT);
    return ok;
}

// ---- network ------------------------------------------------------------------

bool CPage3NetworkVelkoDvr::ReadNetwork()
{
    if (!m_cfgNet.ReqNetAddr(m_pReply.get()))
        return false;
    // Copied by value, and the next two reads use reply blocks of their own. Neither panel is
    // touched until all three answers are in, so a failed read cannot leave them half updated.
    const tagNetAddrParm block = m_pReply->parm.netAddr;
    auto dhcpReply = std::make_unique<tagCfgReply>();
    if (!m_cfgNet.ReqDhcp(dhcpReply.get()))
        return false;
    const bool dhcp = dhcpReply->parm.word == 1;
    auto xdslReply = std::make_unique<tagCfgReply>();
    if (!m_cfgNet.ReqXdsl(xdslReply.get()))
        return false;
    const bool xdsl = xdslReply->parm.xdsl.enabled == 1;
    PanelNetAddress().SetNetAddr(block, xdsl, dhcp);
    PanelXdsl().SetXdsl(xdslReply->parm.xdsl);
    // The panel has been given the account by now; the password is wiped before the reply block
    // goes back to the heap.
    SecureZeroMemory(xdslReply->parm.xdsl.password, sizeof(xdslReply->parm.xdsl.password));
    return true;
}

bool CPage3NetworkVelkoDvr::WriteNetwork()
{
    tagNetAddrParm block{};
    bool xdsl = false, dhcp = false;
    // A negative result ends the write chain before any of the three requests is sent.
    if (PanelNetAddress().GetNetAddr(&block, &xdsl, &dhcp) < 0)
        return false;
    tagXdslParm account{};
    PanelXdsl().GetXdsl(&account);
    // The three requests go on every Apply, changed or not.
    Request(REQ_SET_DHCP, 4).parm.word = dhcp ? 1 : 0;
    if (!Send())
        return false;
    NoteApplied(IDS_TAB_NETWORK);
    tagXdslParm& x = Request(REQ_SET_XDSL, 4 + 128 + 128).parm.xdsl;
    x.enabled = xdsl ? 1 : 0;
    std::memcpy(x.user, account.user, sizeof(x.user));
    std::memcpy(x.password, account.password, sizeof(x.password));
    SecureZeroMemory(account.password, sizeof(account.password));
    const bool sent = Send();
    // The password is wiped from the shared request before the result is checked, so it does not
    // stay there after a failed send either.
    SecureZeroMemory(m_pReq->parm.xdsl.password, sizeof(m_pReq->parm.xdsl.password));
    if (!sent)
        return false;
    NoteApplied(IDS_TAB_XDSL);
    // The address goes last of the three, so the DHCP and xDSL settings are already delivered when
    // the recorder may move to another address.
    Request(REQ_SET_NET_ADDR, 114).parm.netAddr = block;
    if (!Send())
        return false;
    NoteApplied(IDS_TAB_NETWORK);
    if (block.address == g_SessionDevice.ip)
        return true;

    // The recorder moves: the PC forgets the old address's hardware
    // address, the view looks for the recorder at the new one, and the
    // login follows it.
    if (!CConfigView::RunArpDelete(g_SessionDevice.ip))
        PageMessageBox("exec error", MB_OK);
    if (m_pConfigView)
        m_pConfigView->ExpectNewAddress(block.address);
    // The number and the text form must change together. The number is also what the next Apply
    // compares with: without this line an unchanged address would look like another move.
    g_SessionDevice.ip = block.address;
    char text[32];
    FormatDottedAddress(block.address, text, sizeof(text));
    std::memset(g_SessionDevice.address, 0, sizeof(g_SessionDevice.address));
    // At most size - 1 characters are copied into the zeroed field, so its last byte stays zero
    // and ends the text.
    std::strncpy(g_SessionDevice.address, text, sizeof(g_SessionDevice.address) - 1);
    return true;
}

// ---- ports --------------------------------------------------------------------

bool CPage3NetworkVelkoDvr::ReadPorts()
{
    if (!m_cfgNet.ReqFirewall(m_pReply.get()))
        return false;
    // Both firewall values are taken out here because Get below fills the same m_pReply again.
    const bool firewallOn = m_pReply->parm.firewall.singlePortMode != 0;
    const uint32_t firewallPort = m_pReply->parm.firewall.singlePort;
    if (!Get(REQ_GET_PORTS))
        return false;
    // In the recorder's order: playback, monitor, third service port.
    const tagPortParm& p = m_pReply->parm.ports;
    // The panel's array order is monitor, playback, third. WritePorts relies on the same indexes,
    // so a change here must be made there as well.
    const uint32_t ports[3] = {p.monitorPort, p.playbackPort, p.thirdPort};
    PanelPorts().SetPorts(ports, firewallOn, firewallPort);
    return true;
}

bool CPage3NetworkVelkoDvr::WritePorts()
{
    uint32_t ports[3] = {};
    bool firewallOn = false;
    uint32_t firewallPort = 0;
    const int result = PanelPorts().GetPorts(ports, &firewallOn, &firewallPort);
    // Three outcomes: a negative result brings the ports tab forward and ends the chain, 1 skips
    // both requests as a success, and anything else sends them.
    if (result < 0) {
        SelectTab(kTabPorts);
        return false;
    }
    if (result == 1)
        return true;
    tagPortParm& p = Request(REQ_SET_PORTS, 12).parm.ports;
    // Wire order: playback, monitor, third (see ReadPorts).
    p.monitorPort = ports[0];
    p.playbackPort = ports[1];
    p.thirdPort = ports[2];
    if (!Send())
        return false;
    NoteApplied(IDS_TAB_HTTP_PORT);
    tagFirewallParm& f = Request(REQ_SET_FIREWALL, 8).parm.firewall;
    f.singlePortMode = firewallOn ? 1 : 0;
    f.singlePort = firewallPort;
    if (!Send())
        return false;
    // With single-port mode on and port 8080, the settings port becomes 8080; with it off it is
    // 80, even though 8080 is still sent to the recorder as the stored value.
    const uint32_t settingsPort = firewallOn ? firewallPort : kStandardSettingsPort;
    if (m_pConfigView)
        m_pConfigView->SetDvrPorts(static_cast<int>(ports[0]), static_cast<int>(ports[1]), static_cast<int>(settingsPort));
    // The indexes cross over here: port2 takes the monitor port and port1 the playback port.
    g_SessionDevice.port2 = ports[0];
    g_SessionDevice.port1 = ports[1];
    g_SessionDevice.port3 = settingsPort;
    // The recorder takes a moment to serve on its new ports.
    ::Sleep(kPortChangePauseMs);
    return true;
}

// ---- dial-in and dial-up ------------------------------------------------------

bool CPage3NetworkVelkoDvr::ReadDial()
{
    if (!Get(REQ_GET_DIAL))
        return false;
    const tagDialParm& d = m_pReply->parm.dial;
    // One reply serves two panels: the address fields go to the dial-in panel, the rest is
    // gathered in a local block for the dial-up panel.
    PanelDialIn().SetDialIn(d.addressMode, d.dvrAddress, d.clientAddress);
    tagDialUpParm up{};
    std::memcpy(up.user, d.user, sizeof(up.user));
    std::memcpy(up.password, d.password, sizeof(up.password));
    up.assignedAddress = d.assignedAddress;
    std::memcpy(up.phone, d.phone, sizeof(up.phone));
    up.dialPrefix = d.dialPrefix;
    up.disconnectTime = d.disconnectTime;
    up.script = d.script;
    std::memcpy(up.commands, d.scriptCommands, sizeof(up.commands));
    std::memcpy(up.arguments, d.scriptArgs, sizeof(up.arguments));
    PanelDialUp().SetDialUp(up);
    // The password now lies in both the local block and the shared reply, so each copy is wiped.
    SecureZeroMemory(up.password, sizeof(up.password));
    SecureZeroMemory(m_pReply->parm.dial.password, sizeof(m_pReply->parm.dial.password));
    return true;
}

bool CPage3NetworkVelkoDvr::WriteDial()
{
    uint32_t mode = 0, recorder = 0, client = 0;
    const bool dialInChanged = PanelDialIn().GetDialIn(&mode, &recorder, &client);
    tagDialUpParm up{};
    // Both panels are asked before either answer is tested. One request carries both halves, so a
    // change in one sends the other as well, and each getter has to fill its values even when it
    // reports no change.
    const bool dialUpChanged = PanelDialUp().GetDialUp(&up);
    // A refused dial-up value is noted but does not stop the chain here, unlike in
    // WriteInitialCommand and WriteNotify.
    if (PanelDialUp().Refused())
        RefuseValue();
    if (!dialInChanged && !dialUpChanged) {
        SecureZeroMemory(up.password, sizeof(up.password));
        return true;
    }
    tagDialParm& d = Request(REQ_SET_DIAL, 1281).parm.dial;
    d.addressMode = static_cast<uint8_t>(mode);
    d.dvrAddress = recorder;
    d.clientAddress = client;
    std::memcpy(d.user, up.user, sizeof(d.user));
    std::memcpy(d.password, up.password, sizeof(d.password));
    d.assignedAddress = up.assignedAddress;
    std::memcpy(d.phone, up.phone, sizeof(d.phone));
    d.dialPrefix = up.dialPrefix;
    d.disconnectTime = up.disconnectTime;
    d.script = up.script;
    std::memcpy(d.scriptCommands, up.commands, sizeof(d.scriptCommands));
    std::memcpy(d.scriptArgs, up.arguments, sizeof(d.scriptArgs));
    // The local copy is no longer needed once the request is filled; the request's own copy is
    // wiped after Send, whether or not it succeeded.
    SecureZeroMemory(up.password, sizeof(up.password));
    const bool ok = Send();
    SecureZeroMemory(m_pReq->parm.dial.password, sizeof(m_pReq->parm.dial.password));
    if (ok)
        NoteApplied(IDS_TAB_DIAL_IN);
    return ok;
}

// ---- e-mail notification ------------------------------------------------------

bool CPage3NetworkVelkoDvr::ReadNotify()
{
    if (!Get(REQ_GET_NOTIFY))
        return false;
    PanelNotify().SetNotify(m_pReply->parm.notify);
    return true;
}

bool CPage3NetworkVelkoDvr::ReadNotifyName()
{
    if (!Get(REQ_GET_NOTIFY_NAME))
        return false;
    const std::string name = CConnectivityPanel::FieldText(m_pReply->parm.notifyName, sizeof(m_pReply->parm.notifyName));
    PanelNotify().SetNotifyName(name.c_str());
    return true;
}

bool CPage3NetworkVelkoDvr::WriteNotify()
{
    tagNotifyParm notify{};
    // False can mean unchanged or refused. Unchanged returns true and the chain goes on to the
    // name; refused returns false, so WriteNotifyName is not reached.
    if (!PanelNotify().GetNotify(&notify))
        return !PanelNotify().Refused();  // a refused value stays pending
    Request(REQ_SET_NOTIFY, 259).parm.notify = notify;
    // The page's flag waits for the whole chain: the name's request
    // may still fail.
    if (!Send())
        return false;
    NoteApplied(IDS_TAB_EMAIL);
    return true;
}

bool CPage3NetworkVelkoDvr::WriteNotifyName()
{
    char name[CPanelNotify::kNameSize] = {};
    if (!PanelNotify().GetNotifyName(name))
        return true;
    // The full zero-filled buffer is copied, so a shorter new name leaves no tail of an older one
    // in the request.
    std::memcpy(Request(REQ_SET_NOTIFY_NAME, sizeof(name)).parm.notifyName, name, sizeof(name));
    if (!Send())
        return false;
    NoteApplied(IDS_TAB_EMAIL);
    return true;
}
