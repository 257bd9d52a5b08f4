/*
 * Carries a recorder's record into the entry form and back. The constructor copies the record into
 * the strings that DoDataExchange ties to the controls, the handlers adjust controls and layout,
 * and OnOK checks the entries on a copy before writing the record. Searching is asynchronous:
 * OnAutoDetect sends a request, answers arrive as window messages that OnDiscoverResult turns into
 * list rows, and a click on a row fills in address and port and keeps serial and MAC for OnOK. The
 * login pair given at construction decides which credentials and which saved-password flag the
 * form works on.
 */
#include "framework/Framework.h"

#include "moravel/media/DvrLoginDlg.h"

#include "moravel/windows/SystemHelpers.h"
#include "resources/moravel/DvrLoginRes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

namespace {

const char kAdmin[] = "admin";
const char kDefaultPort[] = "80";
constexpr int kMinPort = 1;
constexpr int kMaxPort = 65535;
// These limits serve twice: OnInitDialog gives them to the edit controls and OnOK passes them to
// PutField.
constexpr int kNameChars = 30;
constexpr int kLoginChars = 15;
constexpr int kAddressChars = 127;
constexpr int kPhoneChars = 31;

// A record's text field as a string, up to its first zero or its end.
CString FieldText(const char* field, size_t size)
{
    // The bounded length matters for fields that are full and so have no closing zero, as a
    // 24-byte serial may be.
    return CString(field, static_cast<int>(strnlen(field, size)));
}

// At most maxChars characters of text into a field of `size` bytes, the
// rest of the field zero.
void PutField(char* field, size_t size, const char* text, size_t maxChars)
{
    std::memset(field, 0, size);
    // The smallest of the three wins, and size - 1 keeps the last byte zero. With a 16-byte field
    // and maxChars 15, a text of 20 characters is cut to 15. The size must be at least 1, or the
    // subtraction wraps.
    const size_t n = std::min({std::strlen(text), maxChars, size - 1});
    std::memcpy(field, text, n);
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// "00:1A:2B:AC:BD:CE" into six bytes; false when the text is not six
// hexadecimal bytes.
bool ParseMacText(const char* text, uint8_t mac[6])
{
    unsigned int b[6] = {};
    if (std::sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6)
        return false;
    // The output is written only after all six conversions, so a false return leaves the caller's
    // bytes as they were; "00:1A:2B" converts three and stops above.
    for (int i = 0; i < 6; ++i)
        mac[i] = static_cast<uint8_t>(b[i]);
    return true;
}

}  // namespace

// EN_CHANGE also arrives when the dialog sets an edit's text itself, so a port from OnDefaultPort
// or from a clicked row passes through OnChangePort too.
BEGIN_MESSAGE_MAP(CDvrLoginDlg, CDialog)
    ON_BN_CLICKED(IDC_DVR_ETHERNET, OnEthernet)
    ON_BN_CLICKED(IDC_DVR_DIALOUT, OnDialOut)
    ON_BN_CLICKED(IDC_DVR_DEFAULT_PORT, OnDefaultPort)
    ON_BN_CLICKED(IDC_DVR_AUTO_DETECT, OnAutoDetect)
    ON_EN_CHANGE(IDC_DVR_PORT, OnChangePort)
    ON_EN_CHANGE(IDC_DVR_USER, OnChangeUser)
    ON_NOTIFY(NM_CLICK, IDC_DVR_FOUND_LIST, OnClickFoundList)
    ON_MESSAGE(WM_DISCOVER_RESULT, OnDiscoverResult)
END_MESSAGE_MAP()

CDvrLoginDlg::CDvrLoginDlg(tagDVrInfo* record, int mode, CWnd* pParent, DvrLoginPair pair)
    : CDialog(IDD_DVR_LOGIN, pParent),
      m_pRecord(record),
      m_nMode(mode),
      m_Pair(pair),
      m_strPort(kDefaultPort),
      m_nDialOut(-1),
      m_nEthernet(0),
      m_bSavePassword(FALSE),
      m_Socket(WM_DISCOVER_RESULT, true),
      m_strDiscoveryAddress(CBroadcastSocket::kBroadcastAddress),
      m_nDiscoveryPort(kDiscoveryPort)
{
    m_strAddressLabel = LoadText(IDS_DVR_LABEL_ADDRESS);
    m_strPortLabel = LoadText(IDS_DVR_LABEL_PORT);
    // An added recorder starts from a blank form with port 80 and Ethernet checked. The record's
    // contents are not shown, yet OnOK still starts from them.
    if (m_nMode == kModeAdd || !m_pRecord)
        return;
    tagDVrInfo& r = *m_pRecord;
    // Any nonzero connection counts as dial-out. The radio members are indices within one-button
    // groups, hence 0 for checked and -1 for none.
    if (r.connection != 0) {
        m_nDialOut = 0;
        m_nEthernet = -1;
    }
    // Of the record's three ports only port3 is shown; OnOK then writes the entered number to all
    // three.
    m_strPort.Format("%d", r.port3);
    m_strAddress = FieldText(r.address, sizeof(r.address));
    m_strPhone = FieldText(r.phone, sizeof(r.phone));
    m_strName = FieldText(r.name, sizeof(r.name));
    const UserInfoParm& login = Login(r);
    m_strUser = FieldText(login.user, sizeof(login.user));
    // The password is filled in only for a user other than admin whose flag is set; otherwise the
    // field starts empty.
    if (!IsAdmin(m_strUser) && PasswordSaved(r)) {
        m_bSavePassword = TRUE;
        m_strPassword = FieldText(login.password, sizeof(login.password));
    }
}

CDvrLoginDlg::~CDvrLoginDlg() = default;

bool CDvrLoginDlg::IsAdmin(const char* user)
{
    // The comparison is case-sensitive, so "Admin" is treated as an ordinary user.
    return std::strcmp(user, kAdmin) == 0;
}

int CDvrLoginDlg::ClampPort(const char* text)
{
    // Text without a leading number converts to 0 and so becomes 1; "70000" becomes 65535, and
    // "80abc" gives 80.
    const long n = std::strtol(text, nullptr, 10);
    if (n < kMinPort)
        return kMinPort;
    return n > kMaxPort ? kMaxPort : static_cast<int>(n);
}

UserInfoParm& CDvrLoginDlg::Login(tagDVrInfo& r) const
{
    // The result refers into the record passed in, which lets OnOK write to its working copy
    // through it.
    return m_Pair == DvrLoginPair::kLive ? r.liveLogin : r.pbLogin;
}

UserInfoParm& CDvrLoginDlg::OtherLogin(tagDVrInfo& r) const
{
    return m_Pair == DvrLoginPair::kLive ? r.pbLogin : r.liveLogin;
}

uint32_t& CDvrLoginDlg::PasswordSaved(tagDVrInfo& r) const
{
    return m_Pair == DvrLoginPair::kLive ? r.pwSavedLive : r.pwSavedPb;
}

uint32_t& CDvrLoginDlg::OtherPasswordSaved(tagDVrInfo& r) const
{
    return m_Pair == DvrLoginPair::kLive ? r.pwSavedPb : r.pwSavedLive;
}

void CDvrLoginDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // The two control members are attached to their windows here during the first exchange, so
    // they can't be used before CDialog::OnInitDialog has run.
    DDX_Control(pDX, IDC_DVR_FOUND_LIST, m_List);
    DDX_Control(pDX, IDC_DVR_DIALIN_IP, m_DialInIp);
    DDX_Text(pDX, IDC_DVR_NAME, m_strName);
    DDX_Text(pDX, IDC_DVR_USER, m_strUser);
    DDX_Text(pDX, IDC_DVR_PASSWORD, m_strPassword);
    DDX_Text(pDX, IDC_DVR_ADDRESS, m_strAddress);
    DDX_Text(pDX, IDC_DVR_PHONE, m_strPhone);
    DDX_Text(pDX, IDC_DVR_PORT, m_strPort);
    DDX_Text(pDX, IDC_DVR_ADDRESS_LABEL, m_strAddressLabel);
    DDX_Text(pDX, IDC_DVR_PORT_LABEL, m_strPortLabel);
    DDX_Check(pDX, IDC_DVR_SAVE_PASSWORD, m_bSavePassword);
    // Each radio has its own exchange because the two are in separate groups; a single DDX_Radio
    // would cover only one of them.
    DDX_Radio(pDX, IDC_DVR_ETHERNET, m_nEthernet);
    DDX_Radio(pDX, IDC_DVR_DIALOUT, m_nDialOut);
}

void CDvrLoginDlg::ShowControl(int id, bool show)
{
    if (CWnd* control = GetDlgItem(id))
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

BOOL CDvrLoginDlg::OnInitDialog()
{
    // The base call runs the first data exchange, which fills the controls and attaches m_List;
    // everything below relies on that.
    CDialog::OnInitDialog();
    // EM_LIMITTEXT restrains typing but doesn't cut text set by the program, so PutField applies
    // the limits again on saving.
    SendDlgItemMessage(IDC_DVR_NAME, EM_LIMITTEXT, kNameChars);
    SendDlgItemMessage(IDC_DVR_USER, EM_LIMITTEXT, kLoginChars);
    SendDlgItemMessage(IDC_DVR_PASSWORD, EM_LIMITTEXT, kLoginChars);
    SendDlgItemMessage(IDC_DVR_ADDRESS, EM_LIMITTEXT, kAddressChars);
    SendDlgItemMessage(IDC_DVR_PHONE, EM_LIMITTEXT, kPhoneChars);

    // The list stays hidden below the form until Auto-detect.
    CRect window;
    GetWindowRect(&window);
    CRect list;
    m_List.GetWindowRect(&list);
    // The full height must be kept before the window shrinks, since OnAutoDetect restores it. A
    // 400-pixel window with a 120-pixel list opens at 280.
    m_nFullHeight = window.Height();
    SetWindowPos(nullptr, 0, 0, window.Width(), m_nFullHeight - list.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    ShowControl(IDC_DVR_SAVE_PASSWORD, !IsAdmin(m_strUser));

    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    m_List.SetExtendedStyle(m_List.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Column 0 has no width but holds the recorder's port, which OnClickFoundList reads back. The
    // offsets of the other three cancel out: a client width of 450 gives 158 + 135 + 157 = 450.
    m_List.InsertColumn(0, " ", LVCFMT_LEFT, 0);
    m_List.InsertColumn(1, LoadText(IDS_DVR_COLUMN_ADDRESS), LVCFMT_LEFT, w / 3 + 8);
    m_List.InsertColumn(2, LoadText(IDS_DVR_COLUMN_SERIAL), LVCFMT_LEFT, w / 3 - 15);
    m_List.InsertColumn(3, LoadText(IDS_DVR_COLUMN_MAC), LVCFMT_LEFT, w / 3 + 7);

    if (m_nMode == kModeAdd) {
        SetWindowText(LoadText(IDS_DVR_TITLE_ADD));
        ShowControl(IDC_DVR_AUTO_DETECT, true);
    } else {
        SetWindowText(LoadText(m_nMode == kModeEdit ? IDS_DVR_TITLE_EDIT : IDS_DVR_TITLE_LOGIN));
        // Both radios are disabled outside add mode, so an existing record keeps its kind of
        // connection.
        if (CWnd* ethernet = GetDlgItem(IDC_DVR_ETHERNET))
            ethernet->EnableWindow(FALSE);
        if (CWnd* dialOut = GetDlgItem(IDC_DVR_DIALOUT))
            dialOut->EnableWindow(FALSE);
        // inet_addr understands only numeric addresses, so a host name yields INADDR_NONE and
        // leaves the IP control blank. Its result is in network byte order while SetAddress wants
        // host order, hence ntohl.
        const unsigned long address = ::inet_addr(m_strAddress);
        if (!m_strAddress.IsEmpty() && address != INADDR_NONE)
            m_DialInIp.SetAddress(ntohl(address));
        if (m_nDialOut == 0)
            ShowDialOutLayout();
    }
    return TRUE;
}

void CDvrLoginDlg::ShowEthernetLayout()
{
    SetDlgItemText(IDC_DVR_ADDRESS_LABEL, LoadText(IDS_DVR_LABEL_ADDRESS));
    SetDlgItemText(IDC_DVR_PORT_LABEL, LoadText(IDS_DVR_LABEL_PORT));
    // Address and phone, and likewise port and dial-in address, take turns being visible. Hiding a
    // control keeps its text, so switching back shows what was typed before.
    ShowControl(IDC_DVR_ADDRESS, true);
    ShowControl(IDC_DVR_PORT, true);
    ShowControl(IDC_DVR_DEFAULT_PORT, true);
    ShowControl(IDC_DVR_PHONE, false);
    ShowControl(IDC_DVR_DIALIN_IP, false);
}

void CDvrLoginDlg::ShowDialOutLayout()
{
    SetDlgItemText(IDC_DVR_ADDRESS_LABEL, LoadText(IDS_DVR_LABEL_PHONE));
    SetDlgItemText(IDC_DVR_PORT_LABEL, LoadText(IDS_DVR_LABEL_DIALIN));
    ShowControl(IDC_DVR_PHONE, true);
    ShowControl(IDC_DVR_DIALIN_IP, true);
    ShowControl(IDC_DVR_ADDRESS, false);
    ShowControl(IDC_DVR_PORT, false);
    ShowControl(IDC_DVR_DEFAULT_PORT, false);
}

// The two radios sit in groups of their own, so the dialog keeps them
// apart itself.
void CDvrLoginDlg::OnEthernet()
{
    // A click on the radio already chosen skips the layout work, but the check marks below are set
    // either way.
    if (m_nEthernet != 0) {
        m_nEthernet = 0;
        m_nDialOut = -1;
        ShowEthernetLayout();
    }
    CheckDlgButton(IDC_DVR_ETHERNET, BST_CHECKED);
    CheckDlgButton(IDC_DVR_DIALOUT, BST_UNCHECKED);
}

void CDvrLoginDlg::OnDialOut()
{
    if (m_nDialOut != 0) {
        m_nDialOut = 0;
        m_nEthernet = -1;
        ShowDialOutLayout();
    }
    CheckDlgButton(IDC_DVR_DIALOUT, BST_CHECKED);
    CheckDlgButton(IDC_DVR_ETHERNET, BST_UNCHECKED);
}

void CDvrLoginDlg::OnDefaultPort()
{
    SetDlgItemText(IDC_DVR_PORT, kDefaultPort);
}

void CDvrLoginDlg::OnChangePort()
{
    CString text;
    GetDlgItemText(IDC_DVR_PORT, text);
    CString shown;
    // Clamping runs at every change, so an emptied field shows 1 at once and "080" turns into
    // "80".
    shown.Format("%d", ClampPort(text));
    // Setting the text changes it again; the second change finds it equal.
    if (text != shown)
        SetDlgItemText(IDC_DVR_PORT, shown);
}

void CDvrLoginDlg::OnChangeUser()
{
    CString user;
    GetDlgItemText(IDC_DVR_USER, user);
    // Hiding the box doesn't clear its tick; OnOK disregards the tick for admin.
    ShowControl(IDC_DVR_SAVE_PASSWORD, !IsAdmin(user));
}

void CDvrLoginDlg::OnAutoDetect()
{
    // m_bExpanded also marks the first click: growing the window and creating the socket happen
    // once, and later clicks only clear the list and ask again.
    const bool first = !m_bExpanded;
    if (first) {
        CRect window;
        GetWindowRect(&window);
        SetWindowPos(nullptr, 0, 0, window.Width(), m_nFullHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_List.ShowWindow(SW_SHOW);
        m_bExpanded = true;
        // Port 0 lets the system choose the local port. The outcome is kept because later clicks
        // don't create the socket again.
        m_bSocketCreated = m_Socket.Create(0, SOCK_DGRAM) != FALSE;
    }
    if (!m_bSocketCreated) {
        ShowMessage(IDS_DVR_NETWORK_ERROR, MB_OK | MB_ICONWARNING);
        return;
    }
    m_List.DeleteAllItems();
    if (first) {
        // The socket is set up once, after its creation has been confirmed and before the first
        // request.
        m_Socket.Init(this);
        m_Socket.SetDestination(m_strDiscoveryAddress);
        m_Socket.SetDiscoveryPort(m_nDiscoveryPort);
    }
    m_Socket.ReqDiscoveryMsg();
}

LRESULT CDvrLoginDlg::OnDiscoverResult(WPARAM, LPARAM lParam)
{
    RES_DISCOVER_ITEM* item = reinterpret_cast<RES_DISCOVER_ITEM*>(lParam);
    if (!item)
        return 0;
    const CString mac = FieldText(item->macText, sizeof(item->macText));
    bool known = false;
    // The MAC text in column 3 identifies a recorder, so a repeated answer adds no second row.
    for (int i = 0; i < m_List.GetItemCount() && !known; ++i)
        known = m_List.GetItemText(i, 3) == mac;
    if (!known) {
        CString port;
        port.Format("%u", item->settingsPort);
        const int row = m_List.InsertItem(m_List.GetItemCount(), port);
        m_List.SetItemText(row, 1, FieldText(item->addressText, sizeof(item->addressText)));
        m_List.SetItemText(row, 2, FieldText(item->serial, sizeof(item->serial)));
        m_List.SetItemText(row, 3, mac);
        // A new search empties the list, so the row clicked earlier is selected again once its
        // recorder answers. The empty test keeps a blank MAC from matching when nothing has been
        // clicked.
        if (!m_strClickedMac.IsEmpty() && mac == m_strClickedMac) {
            m_List.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_List.EnsureVisible(row, FALSE);
        }
    }
    // Reached for new and known recorders alike; the list control keeps its own copies of the
    // texts.
    std::free(item);
    return 0;
}

void CDvrLoginDlg::OnClickFoundList(NMHDR* pNMHDR, LRESULT* pResult)
{
    const NMITEMACTIVATE* click = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR);
    const int row = click->iItem;
    // A click on the empty part of the list reports row -1 and changes nothing.
    if (row >= 0 && row < m_List.GetItemCount()) {
        SetDlgItemText(IDC_DVR_PORT, m_List.GetItemText(row, 0));
        SetDlgItemText(IDC_DVR_ADDRESS, m_List.GetItemText(row, 1));
        m_strClickedSerial = m_List.GetItemText(row, 2);
        m_strClickedMac = m_List.GetItemText(row, 3);
    }
    if (pResult)
        *pResult = 0;
}

void CDvrLoginDlg::ShowMessage(UINT nID, UINT nType)
{
    AfxMessageBox(nID, nType);
}

// Every check runs on a copy: the record changes only when all of them
// pass, so a form cancelled after a refused entry leaves it as it was.
void CDvrLoginDlg::OnOK()
{
    if (!m_pRecord || !UpdateData(TRUE))
        return;
    // Starting from the whole record preserves the fields that the form doesn't show.
    tagDVrInfo r = *m_pRecord;
    const bool dialOut = m_nDialOut == 0;
    // The connection value changes only when the kind does, so a dial-out record keeps whatever
    // nonzero value it had.
    if (r.connection == 0) {
        if (dialOut)
            r.connection = -1;
    } else if (!dialOut) {
        r.connection = 0;
    }

    if (!dialOut) {
        if (m_strAddress.IsEmpty()) {
            ShowMessage(IDS_DVR_NO_ADDRESS, MB_OK | MB_ICONWARNING);
            return;
        }
        PutField(r.address, sizeof(r.address), m_strAddress, kAddressChars);
        uint32_t resolved = 0;
        // The lookup only tests the address as it will be stored, after any cut. The resolved
        // number isn't used, so a host name stays a host name in the record.
        if (LookUpHost(r.address, resolved) != HostAnswer::kAddress) {
            ShowMessage(IDS_DVR_BAD_ADDRESS, MB_OK | MB_ICONWARNING);
            return;
        }
    } else {
        if (m_strPhone.IsEmpty()) {
            ShowMessage(IDS_DVR_NO_PHONE, MB_OK | MB_ICONWARNING);
            return;
        }
        PutField(r.phone, sizeof(r.phone), m_strPhone, kPhoneChars);
        if (m_DialInIp.IsBlank()) {
            ShowMessage(IDS_DVR_NO_DIALIN, MB_OK | MB_ICONWARNING);
            return;
        }
        CString dialIn;
        m_DialInIp.GetWindowText(dialIn);
        // For dial-out the address field takes the dial-in IP, while the phone number has a field
        // of its own.
        PutField(r.address, sizeof(r.address), dialIn, kAddressChars);
    }

    const int port = ClampPort(m_strPort);
    // Dial-out stores these too, taking the number from the hidden port control.
    r.livePort = r.port2 = r.port3 = port;

    if (m_strUser.IsEmpty()) {
        ShowMessage(IDS_DVR_NO_USER, MB_OK | MB_ICONWARNING);
        return;
    }
    UserInfoParm& login = Login(r);
    PutField(login.user, sizeof(login.user), m_strUser, kLoginChars);
    PutField(login.password, sizeof(login.password), m_strPassword, kLoginChars);
    if (!IsAdmin(m_strUser)) {
        PasswordSaved(r) = m_bSavePassword ? 1 : 0;
        UserInfoParm& other = OtherLogin(r);
        // When both logins name the same user, the password and flag are kept in step: with
        // "guest" in both, a password entered for playback also replaces the live one. A different
        // user in the other login is left alone.
        if (std::strncmp(other.user, login.user, sizeof(login.user)) == 0) {
            OtherPasswordSaved(r) = m_bSavePassword ? 1 : 0;
            std::memcpy(other.password, login.password, sizeof(other.password));
        }
    } else {
        // The flag is cleared for admin whatever the hidden box holds, and the other login isn't
        // touched.
        PasswordSaved(r) = 0;
    }

    // An empty name falls back to the phone number or the address, cut to 30 characters like a
    // typed name.
    const CString& name = !m_strName.IsEmpty() ? m_strName : dialOut ? m_strPhone : m_strAddress;
    PutField(r.name, sizeof(r.name), name, kNameChars);

    // Without a clicked row the record keeps the MAC and serial it came with.
    if (!m_strClickedMac.IsEmpty()) {
        uint8_t mac[6];
        if (ParseMacText(m_strClickedMac, mac))
            std::memcpy(r.mac, mac, sizeof(mac));
        // The serial fills its 24 bytes without an end mark when it is that long.
        std::memset(r.serial, 0, sizeof(r.serial));
        std::memcpy(r.serial, m_strClickedSerial, std::min<size_t>(m_strClickedSerial.GetLength(), sizeof(r.serial)));
    }

    *m_pRecord = r;
    // The dialog is closed directly because CDialog::OnOK would run the data exchange a second
    // time.
    EndDialog(IDOK);
}
