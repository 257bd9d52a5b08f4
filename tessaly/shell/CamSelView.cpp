/*
 * Hosts one device list per family in the left pane and stands between those lists, the discovery
 * socket and the configuration view. Discovery answers are filtered by model family and then go to
 * a waiting address change, to a pending probe or to the current list. The lists report selections
 * and updates as window messages, which are forwarded to the view; calls from the view are passed
 * on to the current list. Timers drive repeated discovery and repainting, faster for a while after
 * a refresh. Requests through the socket depend on m_bSocketReady.
 */
#include "framework/Framework.h"

#include "tessaly/shell/CamSelView.h"

#include "protocol/DeviceUtil.h"
#include "resources/tessaly/TessalyRes.h"
#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"
#include "tessaly/shell/MainFrame.h"
#include "tessaly/shell/RasDial.h"
#include "tessaly/shell/SiteFilePaths.h"
#include "tessaly/shell/ThemeBrushes.h"

#include <cctype>
#include <cstdio>
#include <cstring>

IMPLEMENT_DYNCREATE(CCamSelView, CView)

BEGIN_MESSAGE_MAP(CCamSelView, CView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_ERASEBKGND()
    ON_COMMAND_RANGE(IDC_FAMILY_FIRST, IDC_FAMILY_FIRST + CCamSelView::kFamilyCount - 1, OnFamily)
    ON_BN_CLICKED(IDC_ADD_BUTTON, OnAddButton)
    ON_BN_CLICKED(IDC_DELETE_BUTTON, OnDeleteButton)
    ON_BN_CLICKED(IDC_REFRESH_BUTTON, OnRefreshButton)
    ON_BN_CLICKED(IDC_EDIT_BUTTON, OnEditButton)
    ON_MESSAGE(WM_DEVICE_NONE, OnListClear)
    ON_MESSAGE(WM_DEVICE_SELECTED, OnListSelect)
    ON_MESSAGE(WM_DEVICE_REFRESHED, OnListRefreshed)
    ON_MESSAGE(WM_DEVICE_ADDRESS_REACHED, OnListAddressReached)
    ON_MESSAGE(WM_DEVICE_UPDATED, OnListUpdated)
    ON_MESSAGE(WM_DEVICE_SELECTED_IN_LIST, OnListLastLogin)
    ON_MESSAGE(WM_DEVICE_NEW_ADDRESS, OnChangeAddressMsg)
    ON_MESSAGE(WM_DEVICE_DIALOUT_DELETED, OnDialOutDeleted)
END_MESSAGE_MAP()

int g_DiscoveryTicks = 0;
// True until RefreshList first runs for a list other than 1 or 2; that one pass sets
// serverResultsQuiet to 1, later ones to 0.
bool g_FirstRefresh = true;

namespace {

constexpr const char* kFamilyCaptions[CCamSelView::kFamilyCount] = {"TOSK58", "Module", "R7TUN", "Y731", "DVR"};
constexpr COLORREF kListBackground = RGB(205, 216, 244);
constexpr const char* kSettingsKey = "SOFTWARE\\Pelmora\\Velko Manager";

void LowerInPlace(char* text)
{
    for (; *text; ++text)
        *text = char(std::tolower(static_cast<unsigned char>(*text)));
}

// Lowers the caller's buffer in place, so the keys must be in lower case to match. A key may stand
// anywhere in the model text, and count must not exceed the length of the key table.
bool ContainsAnyKey(char* model, const char* const* keys, int count)
{
    LowerInPlace(model);
    for (int i = 0; i < count; ++i) {
        if (std::strstr(model, keys[i]))
            return true;
    }
    return false;
}

CString DottedText(uint32_t ip)
{
    CString text;
    text.Format("%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    return text;
}

}  // namespace

CCamSelView::CCamSelView()
{
    font.CreateFont(16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Tahoma");
    // A refusal is only remembered here; OnInitialUpdate tells the operator once the windows
    // exist.
    m_bInstallDirRefused = !ReadSiteFilePaths();
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD value = 0;
        DWORD size = sizeof value;
        DWORD type = 0;
        // The type is checked as well, because a value of another type could also fit into the
        // four bytes and be taken for a list number.
        if (RegQueryValueExA(key, "LastTreeNo", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD)
            initialList = int(value);
        RegCloseKey(key);
    }
}

CCamSelView::~CCamSelView() = default;

// Null when the parent frame is not the main frame or has no view yet, so each caller checks the
// result before using it.
CConfigView* CCamSelView::View() const
{
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    return frame ? frame->GetConfigView() : nullptr;
}

// ---- Window ----

int CCamSelView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CView::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Everything is created with an empty rectangle; LayoutPane at the end gives the windows their
    // places.
    const CRect none(0, 0, 0, 0);
    for (int i = 0; i < kFamilyCount; ++i) {
        shell::CMySuperGrid& list = lists[i];
        // Both root flags are set before the grid is created and initialized.
        list.lanRootWanted = false;
        list.serverRootWanted = false;
        if (!list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, none, this, IDC_DEVICE_LIST))
            return -1;
        list.ResetFileIfNoFileIs(i);
        list.InitializeGrid();
        list.SetExtendedStyle(0);
        list.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
        list.SetBkColor(kListBackground);
        // The button's ID is the first family ID plus the list number; OnFamily subtracts it again
        // to find the list.
        familyButtons[i].Create(kFamilyCaptions[i], WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, none, this,
                                IDC_FAMILY_FIRST + i);
        familyButtons[i].SetFont(&font);
    }
    const struct {
        CSkinButton* button;
        UINT text;
        UINT id;
    } commands[] = {{&addButton, IDS_ADD, IDC_ADD_BUTTON},
                    {&deleteButton, IDS_DELETE, IDC_DELETE_BUTTON},
                    {&refreshButton, IDS_REFRESH, IDC_REFRESH_BUTTON},
                    {&editButton, IDS_EDIT, IDC_EDIT_BUTTON}};
    for (const auto& c : commands) {
        CString caption;
        caption.LoadString(c.text);
        c.button->Create(caption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, none, this, c.id);
    }
    initialList = kRecorderList;
    currentList = kRecorderList;
    LayoutPane();
    return 0;
}

void CCamSelView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    // A size message can arrive before OnCreate has made the lists; laying out then would work on
    // missing windows.
    if (lists[kRecorderList].m_hWnd)
        LayoutPane();
}

// Makes the recorder list current and shows it alone. The other lists are hidden but still get the
// new column width, and their family buttons shrink to almost nothing instead of being hidden.
void CCamSelView::LayoutPane()
{
    CRect client;
    GetClientRect(&client);
    const int W = client.Width();
    // Multiplying before dividing spreads the rounding over the four buttons. A width of 203 gives
    // edges at 50, 101 and 152, and Refresh takes the remaining 51.
    const int q1 = W / 4, q2 = 2 * W / 4, q3 = 3 * W / 4;
    currentList = kRecorderList;
    for (int i = 0; i < kFamilyCount; ++i) {
        if (!lists[i].m_hWnd)
            continue;
        if (i == currentList) {
            familyButtons[i].MoveWindow(-1, -1, W + 2, client.top + 19);
            lists[i].MoveWindow(-2, client.top + 16, W + 3, client.Height() - 36);
            lists[i].UpdateColumn(W - 4);
            familyButtons[i].ShowWindow(SW_SHOW);
            lists[i].ShowWindow(SW_SHOW);
        } else {
            familyButtons[i].MoveWindow(-2, 0, 1, -1);
            lists[i].UpdateColumn(W - 4);
            lists[i].ShowWindow(SW_HIDE);
        }
    }
    const int y = client.bottom - 20;
    if (addButton.m_hWnd) {
        addButton.MoveWindow(-2, y, q1, 20);
        deleteButton.MoveWindow(q1 - 1, y, q2 - q1 + 1, 20);
        editButton.MoveWindow(q2 + 1, y, q3 - q2 - 1, 20);
        refreshButton.MoveWindow(q3 + 1, y, W - q3, 20);
    }
}

void CCamSelView::OnDraw(CDC*) {}

// Returning TRUE tells Windows the background is done, so it is not erased a second time with the
// class brush.
BOOL CCamSelView::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kDarkBackColor);
    return TRUE;
}

// Start-up order matters: the socket is created before the first discovery request, and the trees
// are built before answers are handled, so an answer finds its list filled.
void CCamSelView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    g_MainWnd = AfxGetMainWnd();
    if (m_bInstallDirRefused) {
        CString text;
        text.LoadString(IDS_INSTALL_DIR_TOO_LONG);
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
    }
    // Without the socket the pane goes on working from the site file; m_bSocketReady stays false
    // and its discovery requests are skipped.
    if (!discoverySocket.Create(0, SOCK_DGRAM)) {
        AfxMessageBox("UDP Socket Creation Fails", MB_OK);
    } else {
        discoverySocket.Init(this);
        m_bSocketReady = true;
    }
    // An older site file is brought up to date before the lists read it,
    // or the first start after an update would show no recorder.
    ConfigTreeFileUpgrade(kRecorderList);
    for (int i = 0; i < kFamilyCount; ++i) {
        shell::CMySuperGrid& list = lists[i];
        list.ReadTreeFileAndConsistLlist();
        list.CreateTreeCtrl();
        list.DeleteLlist();
        list.OpenLastCam(0);
        list.treeChanged = 1;
        list.RedrawTree();
    }
    shell::CMySuperGrid& current = CurrentList();
    current.ResetCamOfRoots();
    timerIds[4] = SetTimer(kStartupRepaintTimer, 300, nullptr);
    if (m_bSocketReady)
        discoverySocket.ReqDiscoveryMsg();
    current.SendIpMsgOfMyIvrel();
    timerIds[0] = SetTimer(kDiscoveryTimer, kDiscoveryPeriodMs, nullptr);
    for (auto& list : lists)
        list.refreshWindow = true;
    timerIds[3] = SetTimer(kStartupEndTimer, 3000, nullptr);
    addressWaitView = nullptr;
    nlxProbePending = false;
    if (initialList >= 1 && initialList <= 4)
        OnFamilyButton(initialList);
    // Repeats the refresh once, a second after start-up; the timer handler removes this timer
    // after its first tick.
    timerIds[5] = SetTimer(kSecondRefreshTimer, 1000, nullptr);
}

// ---- Families, refresh and discovery ----

void CCamSelView::OnFamily(UINT id)
{
    OnFamilyButton(int(id - IDC_FAMILY_FIRST));
}

// While a session is open the list cannot be changed: the current one is refreshed, and a click on
// another family brings a message. Otherwise the list is switched and its number saved. Where the
// registry key cannot be opened for writing, the saving is silently skipped.
void CCamSelView::OnFamilyButton(int index)
{
    if (IsSessionOpen()) {
        RefreshList();
        if (index != currentList) {
            CString text;
            text.LoadString(IDS_CLOSE_TAB_FIRST);
            AfxMessageBox(text, MB_OK);
        }
    } else {
        SelectList(index);
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            const DWORD value = DWORD(currentList);
            RegSetValueExA(key, "LastTreeNo", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
            RegCloseKey(key);
        }
    }
    g_LastFamily = index;
}

// The refresh also runs when the index is already current or out of range; only the switch is
// skipped.
void CCamSelView::SelectList(int index)
{
    if (index != currentList && index >= 0 && index < kFamilyCount) {
        currentList = index;
        LayoutPane();
        lists[index].NotifySelection();
    }
    RefreshList();
}

// Starts a discovery pass now and opens the list's refresh window for five seconds. During that
// time the tree is repainted every 200 ms, about 25 times; the end timer then slows repainting to
// once a second.
void CCamSelView::RefreshList()
{
    shell::CMySuperGrid& list = CurrentList();
    if (currentList == 1 || currentList == 2) {
        list.serverResultsQuiet = 0;
    } else {
        list.serverResultsQuiet = g_FirstRefresh ? 1 : 0;
        g_FirstRefresh = false;
        list.findPending = 0;
    }
    list.refreshWindow = true;
    timerIds[2] = SetTimer(kRefreshEndTimer, 5000, nullptr);
    timerIds[1] = SetTimer(kRepaintTimer, 200, nullptr);
    // Restarting the timer puts the next periodic pass a full period after this one instead of
    // shortly behind it.
    KillTimer(kDiscoveryTimer);
    RefreshDiscovery();
    timerIds[0] = SetTimer(kDiscoveryTimer, kDiscoveryPeriodMs, nullptr);
}

bool CCamSelView::IsDialUpConnected()
{
    return CRasDial::IsConnected();
}

// The dial-up check is made here and not in DiscoveryPassSteps, which the periodic timer calls
// directly.
void CCamSelView::RefreshDiscovery()
{
    if (IsDialUpConnected())
        return;
    DiscoveryPassSteps();
}

void CCamSelView::DiscoveryPassSteps()
{
    shell::CMySuperGrid& list = CurrentList();
    // Both calls come before the request, so its answers arrive after the reset. At start-up, with
    // no earlier pass to confirm, only the reset is made.
    list.ConfirmCamOfRoots();
    list.ResetCamOfRoots();
    if (m_bSocketReady)
        discoverySocket.ReqDiscoveryMsg();
    list.SendIpMsgOfMyIvrel();
}

// Windows timers repeat until killed, so the cases meant to run once kill their own timer. Setting
// a timer with an ID already in use replaces its period, which is how the repaint rate changes.
void CCamSelView::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case kDiscoveryTimer:
        DiscoveryPassSteps();
        break;
    case kRepaintTimer:
        CurrentList().RedrawTree();
        break;
    case kRefreshEndTimer:
        CurrentList().refreshWindow = false;
        KillTimer(kRefreshEndTimer);
        timerIds[1] = SetTimer(kRepaintTimer, 1000, nullptr);
        break;
    case kStartupEndTimer:
        CurrentList().refreshWindow = false;
        KillTimer(kStartupEndTimer);
        break;
    case kStartupRepaintTimer:
        CurrentList().RedrawTree();
        // The count goes from 0 to 3 on the first three ticks and the fourth ends this timer: four
        // repaints in about 1.2 seconds, then one a second.
        if (g_DiscoveryTicks == 3) {
            KillTimer(kStartupRepaintTimer);
            timerIds[1] = SetTimer(kRepaintTimer, 1000, nullptr);
        } else {
            ++g_DiscoveryTicks;
        }
        break;
    case kSecondRefreshTimer:
        RefreshList();
        KillTimer(kSecondRefreshTimer);
        break;
    default:
        break;
    }
    CView::OnTimer(nIDEvent);
}

// ---- Discovery answers ----

void CCamSelView::ResDiscoverProc(const RES_DISCOVER_IVREL* answer)
{
    if (!answer)
        return;
    // The model is copied with room for a terminator because the field may be full, and because
    // GetModelFamily changes the text to lower case.
    char model[sizeof answer->model + 1] = {};
    std::memcpy(model, answer->model, sizeof answer->model);
    // The family filter comes first, so an answer of another family is dropped even when it has
    // the watched address.
    if (GetModelFamily(model) != currentList)
        return;
    if (addressWaitView && answer->address == addressWaitIp) {
        // The watch is cleared before the call so that the view can set a new one from inside
        // OnAddressChanged without losing it afterwards. The list does not get this answer.
        CConfigView* view = addressWaitView;
        addressWaitView = nullptr;
        addressWaitIp = 0;
        view->OnAddressChanged(answer);
        return;
    }
    // The list methods work on a local copy, which leaves the caller's const record untouched.
    RES_DISCOVER_IVREL copy = *answer;
    if (nlxProbePending && DottedText(answer->address) == nlxProbeAddress) {
        nlxProbePending = false;
        nlxProbeAddress.Empty();
        CurrentList().SetDoxItem(&copy);
        return;
    }
    CurrentList().ResDiscoverProc(&copy);
}

void CCamSelView::StoreChangedAddress(const uint8_t mac[6], uint32_t newAddress, uint32_t sender)
{
    // The recorder asked (by its MAC) takes the address it was asked to
    // take, whatever row is selected now.
    CurrentList().SetChangedAddress(mac, newAddress, sender);
}

// The result is a list number. The first family that matches wins, so the order of the tests
// decides for a model that fits several; 0 takes whatever matches none. The model text comes back
// in lower case.
int CCamSelView::GetModelFamily(char* model)
{
    if (IsItModule(model))
        return 1;
    if (IsItR7TUN(model))
        return 2;
    if (IsItY731(model))
        return 3;
    if (IsItRecorder(model))
        return 4;
    return 0;
}

bool CCamSelView::IsItModule(char* model)
{
    return ContainsAnyKey(model, kModuleFamilyKeys, 1);
}

bool CCamSelView::IsItR7TUN(char* model)
{
    return ContainsAnyKey(model, kCameraServerFamilyKeys, 5);
}

bool CCamSelView::IsItY731(char* model)
{
    return ContainsAnyKey(model, kVideoServerFamilyKeys, 3);
}

// Stricter than the other family tests: apart from the prefixes "ulmo" and "qy", the whole name
// must be equal. "TELVA" matches, while "telva-2" does not.
bool CCamSelView::IsItRecorder(char* model)
{
    LowerInPlace(model);
    const size_t n = std::strlen(model);
    if (n >= 4 && std::strncmp(model, "ulmo", 4) == 0)
        return true;
    if (n >= 2 && std::strncmp(model, "qy", 2) == 0)
        return true;
    static const char* const kNames[] = {"tu-ow263",      "tu-ow590",      "ez-5092c", "ez-5092v", "ez-5092j",
                                         "4ch dvr",       "8ch dvr",       "16ch dvr(60)", "16ch dvr(120)",
                                         "16ch dvr(240)", "pym-853c",      "nuq-2871", "telva",    "morrix"};
    for (const char* name : kNames) {
        if (std::strcmp(model, name) == 0)
            return true;
    }
    return false;
}

void CCamSelView::AddNLXNode(NLX_NODE*)
{
    // No registration server is asked from this program: an answer can
    // only come unasked, and it neither probes nor changes an address.
}

bool CCamSelView::ReqListMsg(const CString& server, const CString& id)
{
    return ReqFindMsg(server, id, nullptr, nullptr);
}

// Sends nothing and reports false, so ReqListMsg reports false as well.
bool CCamSelView::ReqFindMsg(const char*, const char*, const char*, const char*)
{
    return false;
}

// ---- What the view and the pages ask ----

bool CCamSelView::IsIpInUse(uint32_t address)
{
    return CurrentList().IsIpInUse(address);
}

// A null view also clears the address. There is one watch at a time; a new call replaces the one
// before.
void CCamSelView::WatchAddress(CConfigView* view, uint32_t address)
{
    addressWaitView = view;
    addressWaitIp = view ? address : 0;
}

void CCamSelView::ExpectNewAddress(uint32_t address, bool mark)
{
    CurrentList().awaitedAddress = address;
    CurrentList().addressWait = mark;
    if (m_bSocketReady)
        discoverySocket.ReqDiscoveryMsg();
}

void CCamSelView::SavePassword(int slot, const char* password, bool save)
{
    CurrentList().SavePassword(slot, password, save);
}

void CCamSelView::SetSelectedPorts(int first, int second, int third)
{
    CurrentList().SetSelectedPorts(first, second, third);
}

void CCamSelView::SetSelectedConnected(bool connected)
{
    CurrentList().SetSelectedConnected(connected);
}

void CCamSelView::SetSelectedName(const char name[32])
{
    CurrentList().SetSelectedName(name);
}

// Either part may be null and then stays all zero in the stored identity. Serial and MAC are
// copied at full field width, so the serial needs no terminator.
void CCamSelView::SetLastCam(int slot, const char serial[24], const uint8_t mac[6])
{
    CAM_SERIAL_MAC_INFO identity = {};
    if (serial)
        std::memcpy(identity.serial, serial, sizeof identity.serial);
    if (mac)
        std::memcpy(identity.mac, mac, sizeof identity.mac);
    CurrentList().SetLastCam(slot, &identity);
}

void CCamSelView::ClearLastCamPending()
{
    CurrentList().lastCamPending = 0;
}

void CCamSelView::OnCopyDataSite(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo)
{
    // A notice is another program's: one that says it comes from this
    // program is not applied.
    if (oldInfo.nOrigin == kSiteOriginConfig || newInfo.nOrigin == kSiteOriginConfig)
        return;
    CurrentList().ApplySiteChange(&oldInfo, &newInfo);
}

// ---- IDeviceListPane ----

void CCamSelView::Login()
{
    if (CConfigView* view = View())
        view->Login();
}

void CCamSelView::LoginIfReady()
{
    if (CConfigView* view = View())
        view->LoginIfReady();
}

void CCamSelView::EndAddressWait()
{
    if (CConfigView* view = View())
        view->EndAddressWait();
}

bool CCamSelView::ReqUniQuestMsg(const CString& address)
{
    if (!m_bSocketReady)
        return false;
    // The socket gets its own string, so the caller's address cannot change.
    CString text = address;
    return discoverySocket.ReqUniQuestMsg(text);
}

void CCamSelView::AwaitDoxAnswer(const CString& address)
{
    nlxProbePending = true;
    nlxProbeAddress = address;
}

// The state is read from the view: a session counts as open while the login panel is hidden.
// Without a view there is none.
bool CCamSelView::IsSessionOpen()
{
    CConfigView* view = View();
    return view && !view->IsLoginPanelShown();
}

void CCamSelView::DialOut()
{
    if (CConfigView* view = View())
        view->DialOut();
}

// Passes null where OnDialOutDeleted passes the text that came with the list's message.
void CCamSelView::HangUp()
{
    if (CConfigView* view = View())
        view->CloseDialOut(true, nullptr);
}

// ---- Buttons and the lists' notices ----

void CCamSelView::OnAddButton()
{
    CurrentList().OnPopupInsertIvrel();
}

void CCamSelView::OnDeleteButton()
{
    CurrentList().OnDelete();
}

void CCamSelView::OnRefreshButton()
{
    RefreshList();
}

void CCamSelView::OnEditButton()
{
    CurrentList().OnPopupRenameIvrel();
}

LRESULT CCamSelView::OnListClear(WPARAM, LPARAM)
{
    if (CConfigView* view = View())
        view->OnClearSelection();
    return 1;
}

// The record travels as a pointer in wParam, so it must stay valid until this handler returns; the
// same holds for the refreshed, reached and updated notices below.
LRESULT CCamSelView::OnListSelect(WPARAM wParam, LPARAM lParam)
{
    if (CConfigView* view = View())
        view->OnSelectDevice(reinterpret_cast<const DVR_SELECT_INFO*>(wParam), lParam != 0);
    return 1;
}

LRESULT CCamSelView::OnListRefreshed(WPARAM wParam, LPARAM)
{
    if (CConfigView* view = View())
        view->OnDeviceRefreshed(reinterpret_cast<const DVR_SELECT_INFO*>(wParam));
    return 1;
}

LRESULT CCamSelView::OnListAddressReached(WPARAM wParam, LPARAM)
{
    if (CConfigView* view = View())
        view->OnDeviceAddressReached(reinterpret_cast<const DVR_SELECT_INFO*>(wParam));
    return 1;
}

// Hidden lists can report too; their updates are dropped so that the view is not given data of a
// device outside the current list.
LRESULT CCamSelView::OnListUpdated(WPARAM wParam, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const DVR_SELECT_INFO*>(wParam);
    if (record && int(record->listNo) == currentList)
        if (CConfigView* view = View())
            view->OnDeviceUpdated(record, lParam != 0);
    return 1;
}

// Ends in the same view call as OnListSelect, but only for a record of the current list; a null
// record is ignored.
LRESULT CCamSelView::OnListLastLogin(WPARAM wParam, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const DVR_SELECT_INFO*>(wParam);
    if (record && int(record->listNo) == currentList)
        if (CConfigView* view = View())
            view->OnSelectDevice(record, lParam != 0);
    return 1;
}

// wParam is the new address as a number and lParam the password text. A null password becomes an
// empty one, and the view receives a CString instead of the sender's pointer.
LRESULT CCamSelView::OnChangeAddressMsg(WPARAM wParam, LPARAM lParam)
{
    const char* password = reinterpret_cast<const char*>(lParam);
    if (CConfigView* view = View())
        view->StartAddressChange(uint32_t(wParam), CString(password ? password : ""));
    return 1;
}

// The pointer in wParam is read as text during the call, so the sender must keep it valid until
// then.
LRESULT CCamSelView::OnDialOutDeleted(WPARAM wParam, LPARAM)
{
    if (CConfigView* view = View())
        view->CloseDialOut(true, reinterpret_cast<const char*>(wParam));
    return 1;
}
