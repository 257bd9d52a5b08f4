// The Connectivity page in the program's frame, logged in to the settings
// peer on loopback: the read chain and what the panels show, Apply's write
// chain with the bodies on the wire, the panels' checks, the recorder
// followed to a new address and a new settings port, the serial device
// list's bounds, the dial-up part carried unchanged, and the notification's
// failures.
#include "framework/Framework.h"

#include "tests/tessaly/pages/SettingsPageTest.h"
#include "tests/tessaly/shell/ArpStandIn.h"

#include "tessaly/pages/Page3NetworkVelkoDvr.h"
#include "tessaly/shell/CfgSession.h"
#include "support/WindowCapture.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The page's position in the settings sheet, used to fetch it, to show it and to ask for its Apply
// state.
constexpr int kConnectivityTab = 5;

// The values behind the network address block. NetAddrBody encodes them when it is called, so a
// test that changes a field after SetUp has to script the reply again before the page reads it.
struct tagNetValues {
    // The login's own address: reading and writing it back moves nothing.
    uint32_t address = 0x7F000001;  // 127.0.0.1
    uint32_t mask = 0xFFFFFF00;
    uint32_t broadcast = 0x7F0000FF;
    uint32_t gateway = 0x7F0000FE;
    uint32_t dns[3] = {0x08080808, 0x08080404, 0};
    uint32_t interval = 300;
    std::string server = "reg.example.net";
    std::string group = "north";
    int trailing = 2;  // bytes after the group name: 0, 1 or 2
    uint8_t autoDetect = 1;
    // The wire holds the bandwidth less one: 4 is shown as 5, and 99 as 100.
    uint8_t bandwidth = 4;  // 5 Mbps
};

// Builds the block used both as the read reply and as the expected write. Eight 32-bit values take
// 32 bytes, the two texts 64 and 16, and the trailing bytes up to two more, so the full block has
// 114 bytes.
std::vector<uint8_t> NetAddrBody(const tagNetValues& v)
{
    CWireBuilder b;
    b.U32(v.address).U32(v.mask).U32(v.broadcast).U32(v.gateway).U32(v.dns[0]).U32(v.dns[1]).U32(v.dns[2]);
    b.U32(v.interval).Text(v.server, 64).Text(v.group, 16);
    // The trailing bytes go in order: bandwidth is never present without the auto-detect byte
    // before it, which is how a shorter reply is imitated.
    if (v.trailing > 0)
        b.U8(v.autoDetect);
    if (v.trailing > 1)
        b.U8(v.bandwidth);
    return b.bytes();
}

// The read reply carries three texts. The page's write, checked further down, has the first value,
// user and password but no status text.
std::vector<uint8_t> XdslBody(uint32_t enabled, const std::string& user, const std::string& password,
                              const std::string& status)
{
    return CWireBuilder().U32(enabled).Text(user, 128).Text(password, 128).Text(status, 128).bytes();
}

// Wraps a body as the generic request's reply, with its 16-bit length in front. An empty body
// gives a length of zero and nothing after it.
std::vector<uint8_t> Generic(const std::vector<uint8_t>& body)
{
    return CWireBuilder().U16(static_cast<uint32_t>(body.size())).Bytes(body).bytes();
}

struct tagDialValues {
    uint8_t mode = 1;
    uint32_t recorder = 0xC0A80A01;
    uint32_t client = 0xC0A80A02;
    std::string user = "dialer";
    std::string password = "s3cret";
    uint32_t assigned = 0x0A010101;
    std::string phone = "0123456";
    uint8_t prefix = 255;
    uint16_t disconnect = 120;
    uint8_t script = 1;
    // Commands and arguments pair up by index, and unused places stay zero or empty. Command 3 at
    // index 1 appears in the panel's second script row as "Send" with the argument "ATZ".
    uint8_t commands[16] = {1, 3, 4, 7};
    std::string arguments[16] = {"login:", "ATZ", "", "5"};
};

// All sixteen arguments are written whether used or not, so the body always has 1281 bytes: 257 up
// to the commands and 16 times 64 for the arguments.
std::vector<uint8_t> DialBody(const tagDialValues& v)
{
    CWireBuilder b;
    b.U8(v.mode).U32(v.recorder).U32(v.client).Text(v.user, 128).Text(v.password, 64).U32(v.assigned);
    b.Text(v.phone, 32).U8(v.prefix).U16(v.disconnect).U8(v.script).Bytes(v.commands, 16);
    for (const std::string& a : v.arguments)
        b.Text(a, 64);
    return b.bytes();
}

std::vector<uint8_t> NotifyBody(uint8_t on, const std::string& to, const std::string& smtp, uint8_t images,
                                uint8_t dialOut)
{
    return CWireBuilder().U8(on).Text(to, 128).Text(smtp, 128).U8(images).U8(dialOut).bytes();
}

// A device list: kinds and names.
std::vector<uint8_t> DeviceList(const std::vector<std::pair<uint8_t, std::string>>& entries, int count = -1)
{
    // After a zero byte and the count, each entry takes 33 bytes: its kind and a 32-byte name. A
    // count of 0 or more replaces the true one, so a test can claim more entries than the body
    // holds.
    CWireBuilder b;
    b.U8(0).U8(count < 0 ? static_cast<uint32_t>(entries.size()) : static_cast<uint32_t>(count));
    for (const auto& e : entries)
        b.U8(e.first).Text(e.second, 32);
    return b.bytes();
}

// device, value A, value B, parity, stop bits, data bits, baud rate.
std::vector<uint8_t> SerialBody(uint8_t device, uint16_t a, uint8_t b, uint8_t parity, uint8_t stop, uint8_t data,
                                uint16_t baud)
{
    // These are the nine bytes the page reads. When it writes the settings back it sends eleven,
    // with one zero byte before these fields and one after.
    return CWireBuilder().U8(device).U16(a).U8(b).U8(parity).U8(stop).U8(data).U16(baud).bytes();
}

// A status of 0 stands for success. Tests pass an error status with an empty body to have the peer
// refuse a request.
tagCfgPeerReply Reply(const std::vector<uint8_t>& body, uint16_t status = 0)
{
    tagCfgPeerReply r;
    r.status = status;
    r.body = body;
    return r;
}

std::string Dotted(uint32_t a)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return text;
}

// The fixture scripts a peer with a full set of replies, opens the page and acts on its controls
// as the operator would. Requests and message boxes are only ever appended, so a test takes a mark
// before its action and looks at what came after it.
class ConnectivityPageTest : public SettingsPageTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the replies are scripted on the peer it prepares.
        // They are encoded here with the default values, before the test's own body runs.
        SettingsPageTest::SetUp();
        ScriptConnectivity(peer);
    }

    // Every read of the page, answered by `to`; the three generic reads
    // queued for one activation.
    void ScriptConnectivity(CCfgPeer& to)
    {
        to.Script(REQ_GET_NET_ADDR, Reply(NetAddrBody(net)));
        to.Script(REQ_GET_DHCP, Reply(CWireBuilder().U32(dhcp).bytes()));
        to.Script(REQ_GET_XDSL, Reply(XdslBody(xdslOn, "adsl-user", "adsl-pw", "xDSL not connected.")));
        // The order is playback, monitor and a third port that the page carries back unchanged.
        to.Script(REQ_GET_PORTS, Reply(CWireBuilder().U32(8403).U32(8402).U32(8404).bytes()));
        to.Script(REQ_GET_DIAL, Reply(DialBody(dial)));
        to.Script(REQ_GET_NOTIFY, Reply(NotifyBody(1, "ops@example.net", "smtp.example.net", 2, 1)));
        to.Script(REQ_GET_NOTIFY_NAME, Reply(CWireBuilder().Text("DVR7", 24).bytes()));
        // The standing reply for a generic request is an empty body; the replies queued for an
        // activation give the three reads their real contents.
        to.Script(REQ_GENERIC, Reply(Generic({})));
    }
    void QueueGenericReads(CCfgPeer& to)
    {
        // The three reads share one request code, so only the order tells them apart: the device
        // list, the serial settings, then the modem's initial command. The bodies are encoded now,
        // so a test may change devices or serial right up to this call.
        to.Queue(REQ_GENERIC, Reply(Generic(devices)));
        to.Queue(REQ_GENERIC, Reply(Generic(serial)));
        to.Queue(REQ_GENERIC, Reply(Generic(CWireBuilder().Text("ATZ", 20).bytes())));
    }

    CPage3NetworkVelkoDvr* Page() { return static_cast<CPage3NetworkVelkoDvr*>(Sheet()->GetPage(kConnectivityTab)); }
    // The page made active: the three generic reads queued for it.
    void ShowConnectivity()
    {
        // The replies have to be queued before the page is shown, since activation starts the read
        // chain.
        QueueGenericReads(peer);
        ShowPage(kConnectivityTab);
    }
    void Open()
    {
        LogIn();
        ShowConnectivity();
        // A failed read is accepted as long as its error is pending. A failing ASSERT leaves only
        // this helper, and the test's body goes on.
        ASSERT_TRUE(Page()->LastReadSucceeded() || g_CfgErrorPending);
    }
    HWND PanelWindow(int tab) { return Page()->GetPanel(tab)->m_hWnd; }
    // The operator picks an item of a panel's list.
    void ChooseIn(HWND panel, int id, int index)
    {
        // CB_SETCURSEL sends no notification to the parent, so the selection change is reported by
        // hand as the combo box would report it.
        HWND combo = ::GetDlgItem(panel, id);
        ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ::SendMessageA(panel, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    }
    // The operator types a whole text (the edit reports the change).
    void TypeIn(HWND panel, int id, const char* text) { ::SetDlgItemTextA(panel, id, text); }
    void SetAddress(HWND panel, int id, uint32_t address)
    {
        HWND control = ::GetDlgItem(panel, id);
        ::SendMessageA(control, IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
        // The field-changed notification is built by hand, so that the panel takes the new address
        // for the operator's edit.
        NMIPADDRESS change = {};
        change.hdr.hwndFrom = control;
        change.hdr.idFrom = static_cast<UINT_PTR>(id);
        change.hdr.code = IPN_FIELDCHANGED;
        ::SendMessageA(panel, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&change));
    }
    uint32_t AddressIn(HWND panel, int id)
    {
        // A blank field reads as 0 here, because the control's count of filled fields is not
        // looked at.
        DWORD a = 0;
        ::SendDlgItemMessageA(panel, id, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&a));
        return a;
    }
    std::string TextIn(HWND panel, int id)
    {
        char text[300] = {};
        ::GetDlgItemTextA(panel, id, text, sizeof(text));
        return text;
    }
    std::string ListText(HWND panel, int id)
    {
        const int sel = static_cast<int>(::SendDlgItemMessageA(panel, id, CB_GETCURSEL, 0, 0));
        // A list without a selection gets a text of its own, so that a failed comparison shows the
        // difference from an empty item.
        if (sel < 0)
            return "(none)";
        // CB_GETLBTEXT takes no buffer size, so the lists read here must keep their items below 64
        // characters.
        char text[64] = {};
        ::SendDlgItemMessageA(panel, id, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
        return text;
    }
    // Runs the whole write chain and returns its result: false as soon as a step's check fails or
    // the peer refuses a request.
    bool Apply() { return Page()->OnApplyButton(); }
    size_t Mark() { return peer.Requests().size(); }
    // Returns copies of the requests recorded after the mark. The mark has to come from the same
    // peer: for another peer, pass it as from and take the mark from its own request count.
    std::vector<tagCfgPeerRequest> Since(size_t mark, CCfgPeer* from = nullptr)
    {
        const std::vector<tagCfgPeerRequest> all = (from ? *from : peer).Requests();
        // The smaller of mark and size keeps the start within the list, so a mark beyond the end
        // gives an empty result.
        return std::vector<tagCfgPeerRequest>(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
    }
    static std::vector<uint16_t> CodesOf(const std::vector<tagCfgPeerRequest>& requests)
    {
        std::vector<uint16_t> codes;
        for (const auto& r : requests)
            codes.push_back(r.code);
        return codes;
    }
    // Returns a copy of the first request with the code, or nothing when none was sent. Tests use
    // the empty result to show that a step was skipped.
    static std::optional<tagCfgPeerRequest> Find(const std::vector<tagCfgPeerRequest>& requests, uint16_t code)
    {
        for (const auto& r : requests)
            if (r.code == code)
                return r;
        return std::nullopt;
    }

    static std::string Joined(const std::vector<std::string>& texts)
    {
        std::string all;
        for (const std::string& t : texts)
            all += "[" + t + "] ";
        return all;
    }
    // Message boxes since the mark.
    std::vector<std::string> Boxes()
    {
        const std::vector<std::string> all = boxes.Texts();
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(boxMark, all.size())), all.end());
    }
    // While this is 0, Boxes returns every message box of the test. Tests raise it just before the
    // action under test, so that boxes from opening or leaving the page do not count.
    size_t boxMark = 0;

    tagNetValues net;
    uint32_t dhcp = 0;
    uint32_t xdslOn = 0;
    tagDialValues dial;
    // The page replaces the first name of each kind: "usb modem" becomes "Manual" and "pos-a"
    // becomes "None", while "pos-b" stays.
    std::vector<uint8_t> devices = DeviceList({{0, "nothing"}, {1, "usb modem"}, {2, "pos-a"}, {2, "pos-b"}});
    // Device 1 is the modem. The other numbers are list positions, so parity 2 is "Odd", stop bits
    // 2 is "2", data bits 2 is "8" and baud rate 6 is "115200". The values 0x1234 and 0x56 are
    // only carried.
    std::vector<uint8_t> serial = SerialBody(1, 0x1234, 0x56, 2, 2, 2, 6);
};

// ---------------------------------------------------------------------------
// Reading

TEST_F(ConnectivityPageTest, ActivationReadsInOrderAndShowsWhatTheRecorderHolds)
{
    LogIn();
    // The mark is taken after the login, so its requests stay out of the list below.
    const size_t mark = Mark();
    ShowConnectivity();
    EXPECT_EQ(CodesOf(Since(mark)),
              (std::vector<uint16_t>{REQ_GENERIC, REQ_GET_NET_ADDR, REQ_GET_DHCP, REQ_GET_XDSL, REQ_GET_FIREWALL,
                                     REQ_GET_PORTS, REQ_GENERIC, REQ_GENERIC, REQ_GET_DIAL, REQ_GET_NOTIFY,
                                     REQ_GET_NOTIFY_NAME}));
    const std::vector<tagCfgPeerRequest> reads = Since(mark);
    // A generic body starts with three 16-bit values, high byte first: class, sub and the length
    // of what follows.
    EXPECT_EQ(reads[0].body, (std::vector<uint8_t>{0, 3, 0, 3, 0, 0})) << "class 3, sub 3, no body";
    // The recorded length includes 32 bytes in front of the body, here 32 + 6. The other length
    // checks follow the same sum.
    EXPECT_EQ(reads[0].length, 38u);
    EXPECT_EQ(reads[6].body, (std::vector<uint8_t>{0, 3, 0, 5, 0, 1, 0})) << "class 3, sub 5, the byte 0";
    // Class 6, sub 5 with no body asks for the modem's initial command, which the third queued
    // reply answers.
    EXPECT_EQ(reads[7].body, (std::vector<uint8_t>{0, 6, 0, 5, 0, 0}));

    HWND network = PanelWindow(CPage3NetworkVelkoDvr::kTabNetwork);
    EXPECT_EQ(Page()->GetShownPanel(), 0);
    EXPECT_EQ(Dotted(AddressIn(network, IDC_NET_IP)), "127.0.0.1");
    EXPECT_EQ(Dotted(AddressIn(network, IDC_NET_MASK)), "255.255.255.0");
    EXPECT_EQ(Dotted(AddressIn(network, IDC_NET_GATEWAY)), "127.0.0.254");
    EXPECT_EQ(Dotted(AddressIn(network, IDC_NET_DNS2)), "8.8.4.4");
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(network, IDC_NET_DNS3))) << "carried, never shown";
    EXPECT_EQ(ListText(network, IDC_NET_TYPE), "Ethernet");
    EXPECT_EQ(ListText(network, IDC_NET_DHCP), "Off");
    EXPECT_EQ(ListText(network, IDC_NET_AUTODETECT), "On");
    EXPECT_EQ(TextIn(network, IDC_NET_BANDWIDTH), "5");

    HWND xdsl = PanelWindow(CPage3NetworkVelkoDvr::kTabXdsl);
    EXPECT_EQ(TextIn(xdsl, IDC_ACCOUNT_USER), "adsl-user");
    EXPECT_TRUE(::GetWindowLongA(::GetDlgItem(xdsl, IDC_ACCOUNT_PASSWORD), GWL_STYLE) & ES_PASSWORD);
    // The panel words the state itself: the peer sent "xDSL not connected.", which is not shown as
    // it came.
    EXPECT_EQ(TextIn(xdsl, IDC_XDSL_STATUS), "Status of Connection  : Not Connected.");

    HWND ports = PanelWindow(CPage3NetworkVelkoDvr::kTabPorts);
    EXPECT_EQ(TextIn(ports, IDC_PORT_NUMBER), std::to_string(peer.Port()));
    EXPECT_EQ(TextIn(ports, IDC_PORT_PLAYBACK), "8403");
    EXPECT_EQ(TextIn(ports, IDC_PORT_MONITOR), "8402");
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(ports, IDC_PORT_PLAYBACK)));

    HWND com = PanelWindow(CPage3NetworkVelkoDvr::kTabComPort);
    EXPECT_EQ(::SendDlgItemMessageA(com, IDC_COM_DEVICE, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(ListText(com, IDC_COM_DEVICE), "Modem");
    EXPECT_EQ(ListText(com, IDC_COM_BAUD), "115200");
    EXPECT_EQ(ListText(com, IDC_COM_STOP_BITS), "2");
    EXPECT_EQ(ListText(com, IDC_COM_PARITY), "Odd");
    EXPECT_EQ(ListText(com, IDC_COM_DATA_BITS), "8");
    EXPECT_EQ(TextIn(com, IDC_COM_INIT_COMMAND), "ATZ");
    // Kind 1 had a single entry, so only the replaced first name is left.
    EXPECT_EQ(Page()->SerialDeviceNames(1), (std::vector<std::string>{"Manual"}));
    EXPECT_EQ(Page()->SerialDeviceNames(2), (std::vector<std::string>{"None", "pos-b"}));

    HWND dialIn = PanelWindow(CPage3NetworkVelkoDvr::kTabDialIn);
    EXPECT_EQ(ListText(dialIn, IDC_DIALIN_MODE), "Custom");
    EXPECT_EQ(Dotted(AddressIn(dialIn, IDC_DIALIN_DVR)), "192.168.10.1");

    HWND notify = PanelWindow(CPage3NetworkVelkoDvr::kTabNotify);
    EXPECT_EQ(::IsDlgButtonChecked(notify, IDC_NOTIFY_ON), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(TextIn(notify, IDC_NOTIFY_RECIPIENT), "ops@example.net");
    EXPECT_EQ(TextIn(notify, IDC_NOTIFY_IMAGES), "2");
    EXPECT_EQ(TextIn(notify, IDC_NOTIFY_DVR_NAME), "DVR7");
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(notify, IDC_NOTIFY_DIALOUT)));

    // Putting the values in is no change of the operator's.
    EXPECT_FALSE(ApplyEnabled(kConnectivityTab));
    // Setting a control's text raises the same change notifications as typing, so the page must
    // not count them while it loads its values.
    EXPECT_FALSE(Page()->GetModifiedFlag());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ConnectivityPageTest, ShortAddressRepliesAndOversizedBandwidth)
{
    // A missing byte counts as 0, which gives "Off" and a bandwidth of 1. Values past the range
    // are held at the bound: 255 would be 256 and is shown as 100.
    struct {
        int trailing;
        uint8_t autoDetect, bandwidth;
        const char* shownAuto;
        const char* shownBandwidth;
    } cases[] = {{0, 1, 4, "Off", "1"}, {1, 1, 4, "On", "1"}, {2, 0, 255, "Off", "100"}, {2, 1, 99, "On", "100"}};
    LogIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownBandwidth);
        net.trailing = c.trailing;
        net.autoDetect = c.autoDetect;
        net.bandwidth = c.bandwidth;
        peer.Script(REQ_GET_NET_ADDR, Reply(NetAddrBody(net)));
        QueueGenericReads(peer);
        // Leaving the page and coming back makes it read again, so each case uses its own reply
        // within one login.
        ShowPage(0);
        ShowPage(kConnectivityTab);
        HWND network = PanelWindow(CPage3NetworkVelkoDvr::kTabNetwork);
        EXPECT_EQ(ListText(network, IDC_NET_AUTODETECT), c.shownAuto);
        EXPECT_EQ(TextIn(network, IDC_NET_BANDWIDTH), c.shownBandwidth);
    }
}

// ---------------------------------------------------------------------------
// Apply

TEST_F(ConnectivityPageTest, ApplyWithoutAChangeSendsOnlyTheNetworkStepsThreeRequests)
{
    Open();
    CArpStandIn arp;
    const size_t mark = Mark();
    EXPECT_TRUE(Apply());
    const std::vector<tagCfgPeerRequest> sent = Since(mark);
    EXPECT_EQ(g_SessionDevice.ip, 0x7F000001u);
    EXPECT_FALSE(pane->Called("ExpectNewAddress"));
    // The condition never holds, so this pumps for the full 300 ms and gives a wrongly started
    // process time to show up.
    Pump([] { return false; }, 300);
    EXPECT_EQ(arp.Calls(), "") << "the address is unchanged: no process is started";
    // These three requests go out on every successful Apply. The dial, serial, port and
    // notification steps send only when their own values have changed.
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_SET_DHCP, REQ_SET_XDSL, REQ_SET_NET_ADDR}));
    EXPECT_EQ(sent[0].length, 36u);
    EXPECT_EQ(sent[0].body, CWireBuilder().U32(0).bytes());
    EXPECT_EQ(sent[1].length, 292u);
    // The first value is the connection type, 0 for Ethernet. User and password are sent back as
    // they were read.
    EXPECT_EQ(sent[1].body, CWireBuilder().U32(0).Text("adsl-user", 128).Text("adsl-pw", 128).bytes());
    EXPECT_EQ(sent[2].length, 146u);
    EXPECT_EQ(sent[2].body, NetAddrBody(net)) << "the block as read, registration fields included";
    EXPECT_FALSE(ApplyEnabled(kConnectivityTab));
}

TEST_F(ConnectivityPageTest, TypeAndPasswordGoWithTheXdslRequest)
{
    Open();
    // Item 1 of the type list is xDSL. The choice is made on the network panel but travels in the
    // xDSL request, as the 1 at the start of its body.
    ChooseIn(PanelWindow(CPage3NetworkVelkoDvr::kTabNetwork), IDC_NET_TYPE, 1);
    EXPECT_TRUE(ApplyEnabled(kConnectivityTab));
    TypeIn(PanelWindow(CPage3NetworkVelkoDvr::kTabXdsl), IDC_ACCOUNT_PASSWORD, "new-pw");
    const size_t mark = Mark();
    EXPECT_TRUE(Apply());
    const std::vector<tagCfgPeerRequest> sent = Since(mark);
    const std::optional<tagCfgPeerRequest> x = Find(sent, REQ_SET_XDSL);
    ASSERT_TRUE(x.has_value());
    EXPECT_EQ(x->body, CWireBuilder().U32(1).Text("adsl-user", 128).Text("new-pw", 128).bytes());
    // The address block has no field for the type, so it still equals what was read.
    EXPECT_EQ(Find(sent, REQ_SET_NET_ADDR)->body, NetAddrBody(net));
    EXPECT_FALSE(ApplyEnabled(kConnectivityTab));
}

TEST_F(ConnectivityPageTest, BroadcastIsWorkedOutFromAddressAndMask)
{
    Open();
    HWND network = PanelWindow(CPage3NetworkVelkoDvr::kTabNetwork);
    SetAddress(network, IDC_NET_IP, 0x0A010203);       // 10.1.2.3
    SetAddress(network, IDC_NET_MASK, 0xFF000000);     // 255.0.0.0
    // The gateway has to lie in the new subnet, or the panel's check would end the chain before
    // anything is sent.
    SetAddress(network, IDC_NET_GATEWAY, 0x0A000001);  // 10.0.0.1
    CArpStandIn arp;
    const size_t mark = Mark();
    EXPECT_TRUE(Apply());
    const std::optional<tagCfgPeerRequest> block = Find(Since(mark), REQ_SET_NET_ADDR);
    ASSERT_TRUE(block.has_value());
    ASSERT_GE(block->body.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(block->body.begin() + 8, block->body.begin() + 12),
              (std::vector<uint8_t>{10, 255, 255, 255}));
}

TEST_F(ConnectivityPageTest, ChecksOfTheNetworkPanelStopTheChainWithTheirMessageAndFocus)
{
    struct {
        const char* what;
        int control;
        uint32_t value;
        bool clear;
        const char* message;
        int focus;
    } cases[] = {
        {"gateway outside the subnet", IDC_NET_GATEWAY, 0x7F000101, false, "Invalid Gateway Address", IDC_NET_GATEWAY},
        {"DNS 2 with a field cleared", IDC_NET_DNS2, 0, true,
         "Invalid DNS 2 address. Please input correct DNS 2 address.", IDC_NET_DNS2},
        {"mask cleared", IDC_NET_MASK, 0, true, "Invalid Subnet Mask. Please enter a correct Subnet Mask.", IDC_NET_MASK},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from freshly read values, so the previous case's wrong entry does not
        // remain in the controls.
        QueueGenericReads(peer);
        ShowPage(0);
        ShowPage(kConnectivityTab);
        HWND network = PanelWindow(CPage3NetworkVelkoDvr::kTabNetwork);
        if (c.clear) {
            // One field emptied, as the operator's delete key leaves it.
            HWND control = ::GetDlgItem(network, c.control);
            // The address control's fields are child edit windows, so emptying the first child
            // found leaves the address incomplete.
            HWND field = ::GetWindow(control, GW_CHILD);
            ASSERT_NE(field, nullptr);
            ::SetWindowTextA(field, "");
        } else {
            SetAddress(network, c.control, c.value);
        }
        // The marks are taken this late because leaving the page with a pending change from the
        // previous case asks its own question.
        boxMark = boxes.Texts().size();
        const size_t mark = Mark();
        EXPECT_FALSE(Apply()) << "Apply says the chain failed";
        EXPECT_EQ(CodesOf(Since(mark)), std::vector<uint16_t>{}) << "nothing of the step is sent";
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], c.message);
        HWND focus = ::GetFocus();
        // The focus may be on the address control itself or on one of its field edits, and either
        // will do.
        EXPECT_TRUE(focus == ::GetDlgItem(network, c.focus) || ::IsChild(::GetDlgItem(network, c.focus), focus));
    }
}

TEST_F(ConnectivityPageTest, AnAddressAnotherConnectedDeviceUsesIsRefused)
{
    Open();
    pane->addressesInUse.insert(0x7F000014);
    HWND network = PanelWindow(CPage3NetworkVelkoDvr::kTabNetwork);
    SetAddress(network, IDC_NET_IP, 0x7F000014);
    boxMark = boxes.Texts().size();
    const size_t mark = Mark();
    EXPECT_FALSE(Apply());
    // The address is checked before the step's first request, so the recorder has seen nothing
    // when the chain stops.
    EXPECT_TRUE(Since(mark).empty());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "This IP address is already being used. Please use a different IP address.");
    EXPECT_TRUE(pane->Called("IsIpInUse(127.0.0.20)"));
    EXPECT_EQ(g_SessionDevice.ip, 0x7F000001u) << "the login stays where it was";
    EXPECT_TRUE(ApplyEnabled(kConnectivityTab)) << "the change stays pending";
}

TEST_F(ConnectivityPageTest, InvalidMaskEndsTheChainAfterTheEarlierStepsWhichStayApplied)
{
    Open();
    // Changing the dial-in mode gives the chain a step that runs before the network step.
    ChooseIn(PanelWindow(CPage3NetworkVelkoDvr::kTabDialIn), IDC_DIALIN_MODE, 0);
    HWND network = PanelWindow(CPage3NetworkVelkoDvr::kTabNetwork);
    ::SetWindowTextA(::GetWindow(::GetDlgItem(network, IDC_NET_MASK), GW_CHILD), "");
    const size_t mark = Mark();
    EXPECT_FALSE(Apply());
    // The dial request has already gone out when the mask check fails, and nothing takes it back.
    // No network request follows.
    EXPECT_EQ(CodesOf(Since(mark)), std::vector<uint16_t>{REQ_SET_DIAL});
}

// ---------------------------------------------------------------------------
// The recorder followed

class ConnectivityAddressTest : public ConnectivityPageTest {
protected:
    static constexpr uint32_t kOld = 0x7F00000A;  // 127.0.0.10
    static constexpr uint32_t kNew = 0x7F000014;  // 127.0.0.20
};

TEST_F(ConnectivityAddressTest, ANewAddressIsFollowedAndTheOldOnesHardwareAddressDropped)
{
    // A recorder reachable at every loopback address: it sees where each
    // request came in.
    CCfgPeer anywhere{kDefaultCfgFixedUser, kPassword};
    ASSERT_TRUE(anywhere.Start(0, 0));
    // This peer is not the fixture's own, so it needs the login's replies as well as the page's.
    anywhere.Script(REQ_GET_DEVICE_INFO, DeviceInfoReply());
    anywhere.Script(REQ_GET_FIREWALL, Reply(CWireBuilder().U32(1).U32(anywhere.Port()).bytes()));
    net.address = kOld;
    net.mask = 0xFF000000;
    net.broadcast = 0x7FFFFFFF;
    net.gateway = 0x7F000001;
    ScriptConnectivity(anywhere);
    DVR_SELECT_INFO record = MakeRecorder(kOld, anywhere.Port());
    record.listNo = 4;
    pane->Notify(WM_DEVICE_SELECTED, 0, &record);
    ::SetDlgItemTextA(view->m_hWnd, IDC_PASSWORD, kPassword);
    view->Login();
    ASSERT_NE(view->GetSheet(), nullptr);
    ASSERT_EQ(g_SessionDevice.ip, kOld);
    QueueGenericReads(anywhere);
    ShowPage(kConnectivityTab);

    CArpStandIn arp;
    SetAddress(PanelWindow(CPage3NetworkVelkoDvr::kTabNetwork), IDC_NET_IP, kNew);
    // The mark counts this peer's requests. The fixture's Mark would count those of the other one.
    const size_t mark = anywhere.Requests().size();
    EXPECT_TRUE(Apply());
    const std::vector<tagCfgPeerRequest> sent = Since(mark, &anywhere);
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_SET_DHCP, REQ_SET_XDSL, REQ_SET_NET_ADDR}));
    EXPECT_EQ(sent[2].localAddress, kOld) << "the change itself goes to the old address";
    // The arp process runs on its own, so its call is awaited for up to ten seconds. It names the
    // old address, whose entry is to be dropped.
    EXPECT_TRUE(Pump([&] { return arp.Calls() == "-d 127.0.0.10\n"; }, 10000)) << arp.Calls();
    EXPECT_TRUE(pane->Called("ExpectNewAddress(127.0.0.20,1)"));
    EXPECT_EQ(g_SessionDevice.ip, kNew);
    EXPECT_STREQ(g_SessionDevice.address, "127.0.0.20");

    // The next request of the login reaches the recorder there.
    QueueGenericReads(anywhere);
    const size_t next = anywhere.Requests().size();
    // The message is sent, not posted, so the whole read chain has run when the call returns.
    Page()->SendMessage(WM_PAGE_READ_ALL);
    const std::vector<tagCfgPeerRequest> after = Since(next, &anywhere);
    ASSERT_FALSE(after.empty());
    for (const auto& r : after)
        EXPECT_EQ(Dotted(r.localAddress), "127.0.0.20") << r.code;
}

TEST_F(ConnectivityPageTest, ANewSettingsPortWithSinglePortModeOnIsFollowed)
{
    Open();
    CCfgPeer moved{kDefaultCfgFixedUser, kPassword};
    ASSERT_TRUE(moved.Start());
    ScriptConnectivity(moved);
    // The new peer reports single-port mode on with its own port, as the recorder would after the
    // change.
    moved.Script(REQ_GET_FIREWALL, Reply(CWireBuilder().U32(1).U32(moved.Port()).bytes()));
    TypeIn(PanelWindow(CPage3NetworkVelkoDvr::kTabPorts), IDC_PORT_NUMBER, std::to_string(moved.Port()).c_str());
    EXPECT_TRUE(ApplyEnabled(kConnectivityTab));
    const size_t mark = Mark();
    const DWORD start = ::GetTickCount();
    EXPECT_TRUE(Apply()) << Joined(Boxes());
    // The bound lies 100 ms under the two seconds, which leaves room for the coarse tick count.
    EXPECT_GE(::GetTickCount() - start, 1900u) << "the recorder is given two seconds";
    const std::vector<tagCfgPeerRequest> sent = Since(mark);
    // The ports and firewall requests come last and still go to the old port, since the recorder
    // moves only after taking them.
    ASSERT_EQ(CodesOf(sent),
              (std::vector<uint16_t>{REQ_SET_DHCP, REQ_SET_XDSL, REQ_SET_NET_ADDR, REQ_SET_PORTS, REQ_SET_FIREWALL}));
    EXPECT_EQ(sent[3].length, 44u);
    EXPECT_EQ(sent[3].body, CWireBuilder().U32(8403).U32(8402).U32(8404).bytes()) << "the ports as read";
    EXPECT_EQ(sent[4].length, 40u);
    EXPECT_EQ(sent[4].body, CWireBuilder().U32(1).U32(moved.Port()).bytes());
    // The settings port alone takes the new number. The playback and monitor ports keep the values
    // that were read.
    EXPECT_EQ(g_SessionDevice.port3, moved.Port());
    EXPECT_EQ(g_SessionDevice.port2, 8403u);
    EXPECT_EQ(g_SessionDevice.port1, 8402u);
    EXPECT_TRUE(pane->Called("SetSelectedPorts(8403,8402," + std::to_string(moved.Port()) + ")"));

    const size_t before = moved.Requests().size();
    // The replies are queued on the new peer, because that is where the next reads arrive.
    QueueGenericReads(moved);
    Page()->SendMessage(WM_PAGE_READ_ALL);
    // One read chain makes eleven requests, the three generic ones included.
    EXPECT_EQ(moved.Requests().size(), before + 11) << "later requests go to the new port";
}

TEST_F(ConnectivityPageTest, ANewPortWithSinglePortModeOffLeavesTheSettingsOn80)
{
    LogIn();
    // The recorder's single-port mode is off (the login came in on it).
    peer.Script(REQ_GET_FIREWALL, Reply(CWireBuilder().U32(0).U32(peer.Port()).bytes()));
    // The page is shown only after the firewall reply has been replaced, so it reads the mode as
    // off.
    ShowConnectivity();
    TypeIn(PanelWindow(CPage3NetworkVelkoDvr::kTabPorts), IDC_PORT_NUMBER, "9090");
    const size_t mark = Mark();
    Apply();
    const std::optional<tagCfgPeerRequest> firewall = Find(Since(mark), REQ_SET_FIREWALL);
    ASSERT_TRUE(firewall.has_value());
    EXPECT_EQ(firewall->body, CWireBuilder().U32(0).U32(9090).bytes());
    // The typed 9090 is sent to the recorder, but with the mode off the login's settings port
    // becomes 80 instead.
    EXPECT_EQ(g_SessionDevice.port3, 80u);
}

TEST_F(ConnectivityPageTest, APortOutsideItsRangeShowsTheMessageAndTheTab)
{
    Open();
    TypeIn(PanelWindow(CPage3NetworkVelkoDvr::kTabPorts), IDC_PORT_NUMBER, "0");
    // Another tab is shown first, so that finding the ports tab afterwards proves that the failed
    // check switched to it.
    Page()->SelectTab(CPage3NetworkVelkoDvr::kTabNotify);
    boxMark = boxes.Texts().size();
    const size_t mark = Mark();
    EXPECT_FALSE(Apply());
    // The network step stands before the ports step and has already been sent. Neither the ports
    // nor the firewall request follows.
    EXPECT_EQ(CodesOf(Since(mark)), (std::vector<uint16_t>{REQ_SET_DHCP, REQ_SET_XDSL, REQ_SET_NET_ADDR}));
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Page()->GetShownPanel(), CPage3NetworkVelkoDvr::kTabPorts);
}

// ---------------------------------------------------------------------------
// Serial port

TEST_F(ConnectivityPageTest, AKindAboveThreeEndsTheReadChainWith61687)
{
    // Kind 4 is out of range although the entry before it is valid. One such entry rejects the
    // reply and ends the chain at its first read.
    devices = DeviceList({{1, "modem"}, {4, "odd"}});
    LogIn();
    const size_t mark = Mark();
    ShowConnectivity();
    EXPECT_EQ(CodesOf(Since(mark)), std::vector<uint16_t>{REQ_GENERIC});
    // The message is awaited by pumping, since it need not be there when the page's activation
    // returns.
    ASSERT_TRUE(Pump([&] { return !Boxes().empty(); }));
    EXPECT_EQ(Boxes()[0], "The received data is invalid.");
}

TEST_F(ConnectivityPageTest, DeviceListsKeepFiftyNamesAKindAndStopAtTheBody)
{
    std::vector<std::pair<uint8_t, std::string>> many;
    // Sixty names of kind 2 exceed the fifty that are kept. The entries after them show that
    // reading goes on past the dropped names.
    for (int i = 0; i < 60; ++i)
        many.push_back({2, "pos-" + std::to_string(i)});
    many.push_back({3, "kind three"});
    many.push_back({1, "modem"});
    // The count says more than the body holds.
    devices = DeviceList(many, 200);
    // The 62 entries make a body of 2048 bytes. Without the last five, the modem's entry has only
    // 28 of its 33 bytes and is left out.
    devices.resize(devices.size() - 5);  // the last entry cut short
    Open();
    ASSERT_EQ(Page()->SerialDeviceNames(2).size(), 50u);
    EXPECT_EQ(Page()->SerialDeviceNames(2)[49], "pos-49");
    EXPECT_TRUE(Page()->SerialDeviceNames(1).empty()) << "the cut entry is not read";
    EXPECT_EQ(Page()->PanelComPort().GetDeviceNameCount(), 50);
    EXPECT_FALSE(g_CfgErrorPending);
}

TEST_F(ConnectivityPageTest, ABaudRateChangeSendsTheSerialBodyAloneWithItsElevenBytes)
{
    Open();
    // Position 4 in the baud rate list is also the number sent.
    ChooseIn(PanelWindow(CPage3NetworkVelkoDvr::kTabComPort), IDC_COM_BAUD, 4);
    const size_t mark = Mark();
    EXPECT_TRUE(Apply());
    const std::vector<tagCfgPeerRequest> sent = Since(mark);
    // The serial step comes before the network step. The initial command was not touched, so there
    // is no second generic request.
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_GENERIC, REQ_SET_DHCP, REQ_SET_XDSL, REQ_SET_NET_ADDR}));
    EXPECT_EQ(sent[0].length, 49u);
    // Class 3, sub 6 and the length 11 come first. Then follow a zero, device 1, 0x1234, 0x56,
    // parity, stop and data bits at 2 each, baud rate 4 and a closing zero.
    EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{0, 3, 0, 6, 0, 11, 0, 1, 0x12, 0x34, 0x56, 2, 2, 2, 0, 4, 0}));
}

TEST_F(ConnectivityPageTest, AShortSerialReplyLeavesFieldsZeroAndTheCommandOnlyForAModem)
{
    serial = {2, 0, 7};  // device 2, value A 7, the rest missing
    Open();
    HWND com = PanelWindow(CPage3NetworkVelkoDvr::kTabComPort);
    EXPECT_EQ(ListText(com, IDC_COM_DEVICE), "Text");
    EXPECT_EQ(ListText(com, IDC_COM_BAUD), "2400");
    EXPECT_EQ(ListText(com, IDC_COM_PARITY), "None");
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(com, IDC_COM_INIT_COMMAND)));
    // IsWindowVisible also looks at the parent windows, so the panel itself has to be shown before
    // a control on it can count as visible.
    Page()->SelectTab(CPage3NetworkVelkoDvr::kTabComPort);
    ChooseIn(com, IDC_COM_DEVICE, 1);
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(com, IDC_COM_INIT_COMMAND)));
    ChooseIn(com, IDC_COM_DEVICE, 0);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(com, IDC_COM_INIT_COMMAND)));
    // The device is no longer the modem and the edit is hidden, yet its changed text is still sent
    // as a second request.
    TypeIn(com, IDC_COM_INIT_COMMAND, "AT&F");
    const size_t mark = Mark();
    EXPECT_TRUE(Apply());
    const std::vector<tagCfgPeerRequest> sent = Since(mark);
    ASSERT_GE(sent.size(), 2u);
    // Device 0 and the value 7 that was read go out. Data bits are sent as 1, although the short
    // reply had none.
    EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{0, 3, 0, 6, 0, 11, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(sent[1].length, 58u);
    std::vector<uint8_t> command = {0, 6, 0, 6, 0, 20, 'A', 'T', '&', 'F'};
    // The command always fills 20 bytes: six bytes of class, sub and length, four characters and
    // sixteen zeros make 26.
    command.resize(26, 0);
    EXPECT_EQ(sent[1].body, command);
}

// ---------------------------------------------------------------------------
// Dial-in and dial-up

TEST_F(ConnectivityPageTest, DefaultDialInSendsTheDefaultPairAndTheDialUpPartAsRead)
{
    dial.phone = "01-23";          // not digits only
    dial.commands[5] = 9;          // a command this program has no name for
    dial.prefix = 12;              // a prefix it cannot show
    dial.user = std::string(128, 'u');  // filling its field
    // SetUp has already encoded the default record, so the changed one has to be scripted again
    // before the page reads it.
    ScriptConnectivity(peer);
    Open();
    HWND dialIn = PanelWindow(CPage3NetworkVelkoDvr::kTabDialIn);
    ChooseIn(dialIn, IDC_DIALIN_MODE, 0);
    EXPECT_EQ(Dotted(AddressIn(dialIn, IDC_DIALIN_DVR)), "10.0.0.9");
    EXPECT_EQ(Dotted(AddressIn(dialIn, IDC_DIALIN_CLIENT)), "10.0.0.10");
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialIn, IDC_DIALIN_DVR)));
    boxMark = boxes.Texts().size();
    const size_t mark = Mark();
    EXPECT_TRUE(Apply());
    const std::optional<tagCfgPeerRequest> set = Find(Since(mark), REQ_SET_DIAL);
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->length, 1313u);
    // Only the mode and the two addresses may differ from what was read. The values that the panel
    // cannot show have to come back byte for byte.
    tagDialValues expected = dial;
    expected.mode = 0;
    expected.recorder = 0x0A000009;
    expected.client = 0x0A00000A;
    EXPECT_EQ(set->body, DialBody(expected));
    EXPECT_TRUE(Boxes().empty()) << "no telephone message for a panel never shown";

    // Back to Custom: the custom pair returns.
    ChooseIn(dialIn, IDC_DIALIN_MODE, 1);
    EXPECT_EQ(Dotted(AddressIn(dialIn, IDC_DIALIN_DVR)), "192.168.10.1");
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialIn, IDC_DIALIN_DVR)));
}

TEST_F(ConnectivityPageTest, AnUntouchedDialRecordIsNotSentAgain)
{
    // This number would fail the telephone check, so the missing message shows that an unchanged
    // record is not even checked.
    dial.phone = "12-34";
    dial.commands[3] = 8;
    ScriptConnectivity(peer);
    Open();
    boxMark = boxes.Texts().size();
    // The second round shows that a successful Apply does not itself mark the record as changed.
    for (int i = 0; i < 2; ++i) {
        const size_t mark = Mark();
        EXPECT_TRUE(Apply());
        EXPECT_FALSE(Find(Since(mark), REQ_SET_DIAL).has_value()) << "Apply " << i;
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ConnectivityPageTest, TheDialUpPanelShowsThePartAndChecksItsNumberWhenChanged)
{
    Open();
    // No tab leads to this panel, so the test reaches it through the page and reads its controls
    // while they are hidden.
    CPanelDialUp& up = Page()->PanelDialUp();
    EXPECT_FALSE(up.IsWindowVisible());
    EXPECT_EQ(TextIn(up.m_hWnd, IDC_ACCOUNT_USER), "dialer");
    EXPECT_EQ(ListText(up.m_hWnd, IDC_DIALUP_PREFIX), "None");
    // Row 0 is the heading, so row 2 holds the second command, number 3.
    EXPECT_EQ(std::string(up.GetGrid().GetItemText(2, 1)), "Send");
    EXPECT_EQ(std::string(up.GetGrid().GetItemText(1, 2)), "login:");
    EXPECT_EQ(std::string(up.GetGrid().GetItemText(0, 2)), "Argument");
    // An action's index is its number on the wire, as with the 7 in the default record. The empty
    // name stands for 0, no command.
    EXPECT_EQ(up.ActionIndex("Delay"), 7);
    EXPECT_EQ(up.ActionIndex(""), 0);
    TypeIn(up.m_hWnd, IDC_DIALUP_PHONE, "12-34");
    boxMark = boxes.Texts().size();
    const size_t mark = Mark();
    Apply();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Please enter only number without '-'.");
    // The check runs before the request is made, so a wrong number keeps the entire dial record
    // back.
    EXPECT_FALSE(Find(Since(mark), REQ_SET_DIAL).has_value());
}

// ---------------------------------------------------------------------------
// E-mail notification

TEST_F(ConnectivityPageTest, ChangingTheRecipientSendsTheRecordWithEverythingElseAsRead)
{
    Open();
    TypeIn(PanelWindow(CPage3NetworkVelkoDvr::kTabNotify), IDC_NOTIFY_RECIPIENT, "night@example.net");
    const size_t mark = Mark();
    EXPECT_TRUE(Apply());
    const std::vector<tagCfgPeerRequest> sent = Since(mark);
    const std::optional<tagCfgPeerRequest> n = Find(sent, REQ_SET_NOTIFY);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->length, 291u);
    EXPECT_EQ(n->body, NotifyBody(1, "night@example.net", "smtp.example.net", 2, 1));
    // The recorder's name has a request of its own, which is left out as long as the name is
    // unchanged.
    EXPECT_FALSE(Find(sent, REQ_SET_NOTIFY_NAME).has_value());
}

TEST_F(ConnectivityPageTest, ARefusedNotifyNameKeepsApplyEnabled)
{
    Open();
    HWND notify = PanelWindow(CPage3NetworkVelkoDvr::kTabNotify);
    TypeIn(notify, IDC_NOTIFY_RECIPIENT, "night@example.net");
    TypeIn(notify, IDC_NOTIFY_DVR_NAME, "GATE");
    // The recipient's request is accepted and only the name's is refused, so the step ends half
    // done.
    peer.Script(REQ_SET_NOTIFY_NAME, Reply({}, ERR_INVALID_VALUE));
    const size_t mark = Mark();
    EXPECT_FALSE(Apply());
    EXPECT_EQ(CodesOf(Since(mark)).back(), REQ_SET_NOTIFY_NAME);
    EXPECT_TRUE(ApplyEnabled(kConnectivityTab)) << "the name is still to be sent";
    EXPECT_TRUE(Page()->GetModifiedFlag());
}

TEST_F(ConnectivityPageTest, ImageCountStaysWithinZeroToFive)
{
    Open();
    HWND notify = PanelWindow(CPage3NetworkVelkoDvr::kTabNotify);
    boxMark = boxes.Texts().size();
    TypeIn(notify, IDC_NOTIFY_IMAGES, "9");
    // The value is corrected while it is typed, not at Apply: 9 becomes the upper bound 5.
    EXPECT_EQ(TextIn(notify, IDC_NOTIFY_IMAGES), "5");
    EXPECT_EQ(Boxes().size(), 1u) << "the framework's range message";
    // A click on the spin control is imitated by its notification. One step up from 5 has to stay
    // at 5.
    NMUPDOWN up = {};
    up.hdr.hwndFrom = ::GetDlgItem(notify, IDC_NOTIFY_IMAGE_SPIN);
    up.hdr.idFrom = IDC_NOTIFY_IMAGE_SPIN;
    up.hdr.code = UDN_DELTAPOS;
    up.iDelta = 1;
    ::SendMessageA(notify, WM_NOTIFY, IDC_NOTIFY_IMAGE_SPIN, reinterpret_cast<LPARAM>(&up));
    EXPECT_EQ(TextIn(notify, IDC_NOTIFY_IMAGES), "5");
    EXPECT_EQ(::SendDlgItemMessageA(notify, IDC_NOTIFY_DVR_NAME, EM_GETLIMITTEXT, 0, 0), 4);
}

// ---------------------------------------------------------------------------
// The page's cycle

TEST_F(ConnectivityPageTest, SwitchingTabsSendsNothingAndKeepsWhatWasEdited)
{
    Open();
    HWND notify = PanelWindow(CPage3NetworkVelkoDvr::kTabNotify);
    TypeIn(notify, IDC_NOTIFY_SMTP, "mail.example.org");
    const size_t mark = Mark();
    // The round starts and ends on the edited panel, so its text has been hidden and shown again
    // when it is checked.
    for (int tab : {CPage3NetworkVelkoDvr::kTabNotify, CPage3NetworkVelkoDvr::kTabComPort, CPage3NetworkVelkoDvr::kTabXdsl,
                    CPage3NetworkVelkoDvr::kTabNotify}) {
        Page()->SelectTab(tab);
        EXPECT_EQ(Page()->GetShownPanel(), tab);
        EXPECT_FALSE(Page()->PanelDialUp().IsWindowVisible());
    }
    EXPECT_TRUE(Since(mark).empty());
    EXPECT_EQ(TextIn(notify, IDC_NOTIFY_SMTP), "mail.example.org");
    EXPECT_TRUE(ApplyEnabled(kConnectivityTab));
}

TEST_F(ConnectivityPageTest, LeavingWithAChangeAsksAndOkSendsIt)
{
    Open();
    TypeIn(PanelWindow(CPage3NetworkVelkoDvr::kTabNotify), IDC_NOTIFY_RECIPIENT, "night@example.net");
    boxMark = boxes.Texts().size();
    const size_t mark = Mark();
    // Showing another page makes this one ask first. The fixture's message box answers OK, which
    // runs the same write chain as Apply.
    ShowPage(0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Do you want to save your settings?");
    const std::vector<uint16_t> codes = CodesOf(Since(mark));
    EXPECT_NE(std::find(codes.begin(), codes.end(), REQ_SET_NOTIFY), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), REQ_SET_NET_ADDR), codes.end());
}

TEST_F(ConnectivityPageTest, LeavingWithoutAChangeAsksNothing)
{
    Open();
    boxMark = boxes.Texts().size();
    const size_t mark = Mark();
    ShowPage(0);
    EXPECT_TRUE(Boxes().empty());
    // The page shown next may send requests of its own, so only the absence of this page's write
    // is checked.
    for (uint16_t code : CodesOf(Since(mark)))
        EXPECT_NE(code, REQ_SET_NET_ADDR);
}

TEST_F(ConnectivityPageTest, AReadChainFailingAtThePortsKeepsWhatWasReadBefore)
{
    Open();
    // A second activation: new network values, the ports refused.
    net.gateway = 0x7F000002;
    // The address block is read before the ports, so its new gateway is shown although the chain
    // fails later.
    peer.Script(REQ_GET_NET_ADDR, Reply(NetAddrBody(net)));
    // The notification is read after the ports. This changed reply is never asked for, and the old
    // recipient stays in the panel.
    peer.Script(REQ_GET_NOTIFY, Reply(NotifyBody(0, "changed@example.net", "", 0, 0)));
    peer.Script(REQ_GET_PORTS, Reply({}, ERR_INVALID_VALUE));
    ShowPage(0);
    QueueGenericReads(peer);
    Page()->SendMessage(WM_PAGE_READ_ALL);
    EXPECT_EQ(Dotted(AddressIn(PanelWindow(CPage3NetworkVelkoDvr::kTabNetwork), IDC_NET_GATEWAY)), "127.0.0.2");
    EXPECT_EQ(TextIn(PanelWindow(CPage3NetworkVelkoDvr::kTabNotify), IDC_NOTIFY_RECIPIENT), "ops@example.net")
        << "the panels after the failure keep the previous activation's values";
}

TEST_F(ConnectivityPageTest, BandwidthTypedBeyondItsRangeIsRefusedAndSetToTheBound)
{
    Open();
    HWND network = PanelWindow(CPage3NetworkVelkoDvr::kTabNetwork);
    boxMark = boxes.Texts().size();
    TypeIn(network, IDC_NET_BANDWIDTH, "250");
    // As with the image count, the bound is put in during typing, before Apply is pressed.
    EXPECT_EQ(TextIn(network, IDC_NET_BANDWIDTH), "100");
    EXPECT_EQ(Boxes().size(), 1u) << "the framework's range message";
    EXPECT_TRUE(ApplyEnabled(kConnectivityTab));
    const size_t mark = Mark();
    EXPECT_TRUE(Apply());
    const std::optional<tagCfgPeerRequest> block = Find(Since(mark), REQ_SET_NET_ADDR);
    ASSERT_TRUE(block.has_value());
    ASSERT_EQ(block->body.size(), 114u);
    // The last byte of the full block is the bandwidth less one, so the corrected value 100 is
    // sent as 99.
    EXPECT_EQ(block->body[113], 99) << "100 Mbps";
}

TEST_F(ConnectivityPageTest, TheRecordersNameTakesFourTypedCharactersOfTheFilter)
{
    Open();
    HWND name = ::GetDlgItem(PanelWindow(CPage3NetworkVelkoDvr::kTabNotify), IDC_NOTIFY_DVR_NAME);
    ::SetWindowTextA(name, "");
    // The characters are sent one by one as key input, because text set as a whole would pass
    // neither the character filter nor the length limit.
    for (char c : std::string("A%b-9Z"))
        ::SendMessageA(name, WM_CHAR, static_cast<WPARAM>(c), 0);
    char text[32] = {};
    ::GetWindowTextA(name, text, sizeof(text));
    EXPECT_STREQ(text, "Ab-9") << "% is dropped, the fifth character refused";
}

TEST_F(ConnectivityPageTest, ALongRecorderNameIsShownWholeAndOnlyWrittenWhenChanged)
{
    // The name has exactly 24 characters, so it fills its field without a closing zero.
    peer.Script(REQ_GET_NOTIFY_NAME, Reply(CWireBuilder().Text("Warehouse North Gate 24c", 24).bytes()));
    Open();
    HWND notify = PanelWindow(CPage3NetworkVelkoDvr::kTabNotify);
    // The limit of four holds for typing only. A name set by the program is shown in full, and the
    // unchanged name is not sent back.
    EXPECT_EQ(TextIn(notify, IDC_NOTIFY_DVR_NAME), "Warehouse North Gate 24c");
    size_t mark = Mark();
    EXPECT_TRUE(Apply());
    EXPECT_FALSE(Find(Since(mark), REQ_SET_NOTIFY_NAME).has_value());
    TypeIn(notify, IDC_NOTIFY_DVR_NAME, "GATE");
    mark = Mark();
    EXPECT_TRUE(Apply());
    const std::optional<tagCfgPeerRequest> name = Find(Since(mark), REQ_SET_NOTIFY_NAME);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(name->length, 56u);
    EXPECT_EQ(name->body, CWireBuilder().Text("GATE", 24).bytes());
}

TEST_F(ConnectivityPageTest, PanelsPaintOnThePagesDarkGround)
{
    Open();
    for (int tab = 0; tab < CPage3NetworkVelkoDvr::kTabCount; ++tab) {
        SCOPED_TRACE(tab);
        // The panel has to be shown and redrawn at once, because the capture copies what the
        // window has painted so far.
        Page()->SelectTab(tab);
        HWND panel = PanelWindow(tab);
        ::RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
        CWindowCapture shot;
        ASSERT_TRUE(shot.Capture(panel));
        CRect client;
        ::GetClientRect(panel, &client);
        // The far corner holds no control.
        const CRect corner(client.right - 40, client.bottom - 30, client.right - 5, client.bottom - 5);
        // The corner is 35 by 25, or 875 pixels, of which more than 500 must lie within 4 of the
        // colour on each channel. The picture is saved only when the check fails, since the
        // message is evaluated only then.
        EXPECT_GT(shot.CountColor(corner, RGB(15, 56, 164), 4), 500) << shot.SaveForFailure("connectivity_panel");
    }
}

// ---------------------------------------------------------------------------
// The address arithmetic

TEST(NetAddressRules, BroadcastAndSubnet)
{
    // The third case has a mask that splits a byte: 5 under the mask 252 keeps 4, and the free
    // bits add 3, which gives 7. In the last case the host part is zero, and the address is
    // returned unchanged instead of ending in 255.
    struct {
        uint8_t address[4], mask[4], broadcast[4];
    } cases[] = {
        {{192, 168, 1, 10}, {255, 255, 255, 0}, {192, 168, 1, 255}},
        {{10, 1, 2, 3}, {255, 0, 0, 0}, {10, 255, 255, 255}},
        {{172, 16, 5, 4}, {255, 255, 252, 0}, {172, 16, 7, 255}},
        {{192, 168, 1, 0}, {255, 255, 255, 0}, {192, 168, 1, 0}},
    };
    for (const auto& c : cases) {
        uint8_t out[4] = {};
        CPanelNetAddress::CalcBroadcast(c.address, c.mask, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(c.broadcast, c.broadcast + 4));
    }
    const uint8_t address[4] = {192, 168, 1, 10}, mask[4] = {255, 255, 255, 0};
    // The mask leaves the first three bytes to compare, so the 2 in the third byte puts the second
    // address outside.
    const uint8_t inside[4] = {192, 168, 1, 1}, outside[4] = {192, 168, 2, 1};
    EXPECT_TRUE(CPanelNetAddress::IsSameSubnet(address, inside, mask));
    EXPECT_FALSE(CPanelNetAddress::IsSameSubnet(address, outside, mask));
}

}  // namespace
