/*
 * Runs one settings session at a time, switching the view between a login panel and a property
 * sheet of nine pages. Notices copy the selected recorder into g_SessionDevice; Login asks that
 * recorder for its device information and builds the pages only when it answers. m_nSessionAddress
 * names the recorder the pages belong to, so they can be hidden for another selection and shown
 * again without a login. A status timer picks up failed exchanges, reports them and ends the
 * session. The address change runs beside this on timers of its own: probe, request, repeated
 * query, time-out.
 */
#include "framework/Framework.h"

#include "tessaly/shell/ConfigView.h"

#include "protocol/DeviceUtil.h"
#include "resources/tessaly/TessalyRes.h"
#include "tessaly/pages/Page10HddDvrVelko.h"
#include "tessaly/pages/camera/Page16Event.h"
#include "tessaly/pages/Page1CamInfo.h"
#include "tessaly/pages/Page2SystemVelkoDvr.h"
#include "tessaly/pages/Page3NetworkVelkoDvr.h"
#include "tessaly/pages/camera/Page5ChannelDVR.h"
#include "tessaly/pages/Page6Profiles.h"
#include "tessaly/pages/Page8ScheduleDvrVelko.h"
#include "tessaly/pages/security/Page9SecurityVelko.h"
#include "tessaly/pages/PropertyConfig.h"
#include "tessaly/shell/CamSelPane.h"
#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigPid.h"
#include "tessaly/shell/DialKey.h"
#include "tessaly/shell/DialOutDlg.h"
#include "tessaly/shell/ExchangeWait.h"
#include "tessaly/shell/IpChangeDlg.h"
#include "tessaly/shell/MainFrame.h"
#include "tessaly/shell/MsgSocket.h"
#include "tessaly/shell/RasDial.h"
#include "tessaly/shell/SessionRules.h"
#include "tessaly/shell/ThemeBrushes.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// The document template makes the view from its runtime class, which is why the class needs a
// constructor without arguments.
IMPLEMENT_DYNCREATE(CConfigView, CView)

bool CConfigView::s_bEndProcessOnDestroy = true;

BEGIN_MESSAGE_MAP(CConfigView, CView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(IDC_LOGIN, OnLoginBtn)
    ON_BN_CLICKED(IDC_EXIT, OnExitBtn)
    ON_BN_CLICKED(IDC_CHANGE_ADDRESS, OnChangeAddress)
    ON_BN_CLICKED(IDC_SAVE_PASSWORD, OnSavePassword)
    ON_NOTIFY(IPN_FIELDCHANGED, IDC_DEVICE_ADDRESS, OnAddressFieldChanged)
    ON_MESSAGE(WM_DEVICE_NONE, OnDeviceNotice)
    ON_MESSAGE(WM_DEVICE_SELECTED, OnDeviceNotice)
    ON_MESSAGE(WM_DEVICE_REFRESHED, OnDeviceNotice)
    ON_MESSAGE(WM_DEVICE_ADDRESS_REACHED, OnDeviceNotice)
    ON_MESSAGE(WM_DEVICE_UPDATED, OnDeviceNotice)
    ON_MESSAGE(WM_DEVICE_SELECTED_IN_LIST, OnDeviceNotice)
END_MESSAGE_MAP()

namespace {

// The text of IDS_STATUS_CODE in the program's own table.
const char kStatusCodeText[] = "The recorder refused the request (status 0x%04X).";

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// Fills the rest of the field with zeros and keeps the last byte zero, so the result is terminated
// even when the text is cut. A null source gives an empty text.
template <size_t N>
void CopyText(char (&to)[N], const char* from)
{
    std::memset(to, 0, N);
    std::strncpy(to, from ? from : "", N - 1);
}

// Copies a fixed field whole (the source may fill it without a zero).
template <size_t N, size_t M>
void CopyField(char (&to)[N], const char (&from)[M])
{
    // Checked at compile time. When both fields have the same size the copy may end without a
    // zero, so readers of such a field must bound their reads.
    static_assert(N >= M, "field fits");
    std::memset(to, 0, N);
    std::memcpy(to, from, M);
}

}  // namespace

CConfigView::CConfigView() = default;

CConfigView::~CConfigView()
{
    // Both are null-tolerant deletes: OnDestroy has normally ended the address note already, while
    // the summary has to outlive the pages that point to it and so goes last.
    delete m_pIpChangeDlg;
    delete m_pSummary;
}

// Null when the parent is not the main frame or has no pane yet; callers test the result before
// using it.
CCamSelPane* CConfigView::GetPane() const
{
    CMainFrame* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    return frame ? frame->GetCamSelPane() : nullptr;
}

// ---------------------------------------------------------------------------
// Creation and layout

int CConfigView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CView::OnCreate(lpCreateStruct) == -1)
        return -1;
    // OnCtlColor hands these brushes to the child controls, so they are made before the first
    // child.
    CreateThemeBrushes();
    const CRect none(0, 0, 10, 10);
    m_infoList.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, CRect(0, 0, 100, kInfoListHeight), this,
                      IDC_INFO_LIST);
    m_infoList.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_infoList.SetBkColor(kLightBackColor);
    m_infoList.SetTextBkColor(kLightBackColor);
    m_infoList.InitColumns();

    m_userLabel.Create(LoadText(IDS_USER_NAME), WS_CHILD | WS_VISIBLE, none, this, IDC_USER_LABEL);
    m_passwordLabel.Create(LoadText(IDS_PASSWORD), WS_CHILD | WS_VISIBLE, none, this, IDC_PASSWORD_LABEL);
    m_portLabel.Create(LoadText(IDS_PORT_NUMBER), WS_CHILD | WS_VISIBLE, none, this, IDC_PORT_LABEL);
    m_userEdit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, none, this, IDC_USER_NAME);
    m_passwordEdit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, none, this,
                          IDC_PASSWORD);
    m_passwordEdit.LimitText(kPasswordLimit);
    m_portEdit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, none, this, IDC_PORT);
    // The address control places its four fields once, when it is made, and
    // never again: it is made at the size the layout gives it.
    m_addressCtrl.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, kLoginFieldWidth, kLoginFieldHeight), this,
                         IDC_DEVICE_ADDRESS);
    const DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    m_changeAddressBtn.Create(LoadText(IDS_CHANGE_ADDRESS), buttonStyle, none, this, IDC_CHANGE_ADDRESS);
    m_savePasswordBtn.Create(LoadText(IDS_SAVE_PASSWORD), buttonStyle, none, this, IDC_SAVE_PASSWORD);
    m_loginBtn.Create(LoadText(IDS_LOGIN), buttonStyle, none, this, IDC_LOGIN);
    m_exitBtn.Create(LoadText(IDS_EXIT), buttonStyle, none, this, IDC_EXIT);
    m_loginBtn.SetFontHeight(16);
    m_exitBtn.SetFontHeight(16);
    m_savePasswordBtn.SetFontHeight(16);

    HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT);
    for (CWnd* control : {static_cast<CWnd*>(&m_userLabel), static_cast<CWnd*>(&m_passwordLabel),
                          static_cast<CWnd*>(&m_portLabel), static_cast<CWnd*>(&m_userEdit),
                          static_cast<CWnd*>(&m_passwordEdit), static_cast<CWnd*>(&m_portEdit)})
        control->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    // Requests go out under this fixed user, so the field only displays it and takes no input.
    m_userEdit.SetWindowText(CFG_FIXED_USER);
    m_userEdit.EnableWindow(FALSE);
    // Nothing is selected yet; OnSelectDevice enables the fields when a recorder arrives.
    EnableLoginPanel(false);

    // The parentheses zero the record. The information page later shares this same object, and the
    // address change takes the recorder's MAC from it.
    m_pSummary = new tagDeviceSummary();
    m_bLoginPanel = true;
    m_bPagesBuilt = false;
    m_bSelectionArrived = false;
    m_bSavePassword = false;
    m_bAwaitingRediscovery = false;
    // Marks of dial-out lines left by processes that are gone.
    CheckDialKey("");
    return 0;
}

void CConfigView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    g_MainWnd = AfxGetMainWnd();
    m_savePasswordBtn.ShowWindow(SW_HIDE);
    // From here on a raised error pair is noticed at the next tick, whichever exchange raised it.
    SetTimer(kStatusTimer, kStatusPeriod, nullptr);
}

// Nothing to draw: OnEraseBkgnd fills the background and the child windows paint themselves.
void CConfigView::OnDraw(CDC*) {}

void CConfigView::OnDestroy()
{
    // The timers stop before the pages go, so that no new tick asks for work on a view being taken
    // down.
    KillTimer(kStatusTimer);
    KillTimer(kProbeTimer);
    KillTimer(kRequeryTimer);
    KillTimer(kAddressTimeoutTimer);
    DestroyPages();
    if (m_pIpChangeDlg) {
        // The pane was given a pointer to this view; the watch ends before the view disappears.
        if (CCamSelPane* pane = GetPane())
            pane->WatchAddress(nullptr, 0);
        delete m_pIpChangeDlg;
        m_pIpChangeDlg = nullptr;
        if (GetCapture() == this)
            ReleaseCapture();
    }
    CView::OnDestroy();
    if (s_bEndProcessOnDestroy) {
        // The frame is closing: the program ends here, its frame and
        // document never deleted.
        CloseDialOut(false, nullptr);
        ::ExitProcess(static_cast<UINT>(-1));
    }
}

void CConfigView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    // A size message can come before OnCreate has made the children; there is nothing to place
    // then.
    if (!m_infoList.IsWindow())
        return;
    // Placed one pixel outside the client area so that the left and top borders do not show; the
    // value column takes the width that the caption column leaves.
    m_infoList.MoveWindow(-1, -1, cx + 1, kInfoListHeight);
    m_infoList.SetColumnWidth(0, shell::CInfoListCtrl::kCaptionWidth);
    m_infoList.SetColumnWidth(1, cx - shell::CInfoListCtrl::kCaptionWidth);
    if (m_bLoginPanel) {
        LayoutLoginPanel();
    } else if (m_pSheet && m_pSheet->IsWindow()) {
        m_pSheet->MoveWindow(1, 1, cx - 4, cy);
        if (CTabCtrl* tab = m_pSheet->GetTabControl())
            tab->MoveWindow(1, 1, cx - 4, cy);
        FitActivePage();
    }
}

// Places the rows around a base line b at five eighths of the height and the columns around the
// centre c. For a client area 1000 wide and 800 high, c is 500 and b is 300 + 200 = 500: the user
// field lies at 400, password at 435, port at 470, address at 510, and the two buttons at 700.
void CConfigView::LayoutLoginPanel()
{
    CRect client;
    GetClientRect(&client);
    const int h = client.Height();
    const int c = client.Width() / 2;
    const int b = h * 3 / 8 + h / 4;
    m_userLabel.MoveWindow(c - 156, b - 95, 140, 20);
    m_passwordLabel.MoveWindow(c - 156, b - 60, 140, 20);
    m_portLabel.MoveWindow(c - 156, b - 25, 140, 20);
    m_userEdit.MoveWindow(c, b - 100, kLoginFieldWidth, kLoginFieldHeight);
    m_passwordEdit.MoveWindow(c, b - 65, kLoginFieldWidth, kLoginFieldHeight);
    m_portEdit.MoveWindow(c, b - 30, kLoginFieldWidth, kLoginFieldHeight);
    m_addressCtrl.MoveWindow(c, b + 10, kLoginFieldWidth, kLoginFieldHeight);
    m_changeAddressBtn.MoveWindow(c - 160, b + 12, 140, 25);
    m_savePasswordBtn.MoveWindow(c - 20, b - 30, 190, 20);
    m_loginBtn.MoveWindow(c - 160, h - 100, 150, 30);
    m_exitBtn.MoveWindow(c, h - 100, 150, 30);
}

// Swaps panel and sheet by visibility alone, so hidden pages keep their state. The save-password
// button is not in the list: OnInitialUpdate hides it, and its place overlaps the port field's
// row.
void CConfigView::ShowLoginPanel(bool show)
{
    const int command = show ? SW_SHOW : SW_HIDE;
    for (CWnd* control :
         {static_cast<CWnd*>(&m_userLabel), static_cast<CWnd*>(&m_passwordLabel), static_cast<CWnd*>(&m_portLabel),
          static_cast<CWnd*>(&m_userEdit), static_cast<CWnd*>(&m_passwordEdit), static_cast<CWnd*>(&m_portEdit),
          static_cast<CWnd*>(&m_addressCtrl), static_cast<CWnd*>(&m_changeAddressBtn),
          static_cast<CWnd*>(&m_loginBtn), static_cast<CWnd*>(&m_exitBtn), static_cast<CWnd*>(&m_infoList)})
        control->ShowWindow(command);
    if (m_pSheet && m_pSheet->IsWindow())
        m_pSheet->ShowWindow(show ? SW_HIDE : SW_SHOW);
    m_bLoginPanel = show;
    // OnSize skips the panel while the pages are shown, so it is laid out again for the size the
    // view has now.
    if (show)
        LayoutLoginPanel();
}

void CConfigView::EnableLoginPanel(bool enable)
{
    m_passwordEdit.EnableWindow(enable);
    m_changeAddressBtn.EnableWindow(FALSE);  // the address control enables it
    m_addressCtrl.EnableWindow(enable);
    m_savePasswordBtn.EnableWindow(enable);
    m_loginBtn.EnableWindow(enable);
}

BOOL CConfigView::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kDarkBackColor);
    return TRUE;
}

HBRUSH CConfigView::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    const HWND control = pWnd ? pWnd->GetSafeHwnd() : nullptr;
    // A disabled edit asks for its colours as a static control does, so the user field is
    // recognised by its handle and keeps the light background of the other fields.
    if (nCtlColor == CTLCOLOR_EDIT || control == m_userEdit.GetSafeHwnd()) {
        pDC->SetBkColor(kLightBackColor);
        return LightBrush();
    }
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkColor(kDarkBackColor);
        pDC->SetTextColor(kStaticTextColor);
        return DarkBrush();
    }
    return CView::OnCtlColor(pDC, pWnd, nCtlColor);
}

BOOL CConfigView::PreTranslateMessage(MSG* pMsg)
{
    // Enter logs in from whichever field has the focus, once a selection notice has come. The
    // message still goes on to the base class afterwards.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && m_bSelectionArrived && m_bLoginPanel)
        Login();
    return CView::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------------------
// Selection notices

LRESULT CConfigView::OnDeviceNotice(WPARAM wParam, LPARAM lParam)
{
    // Six messages share this handler, which is not told which one came, so the number is read
    // from the message being dispatched. lParam is a record that the handlers copy from; wParam
    // means "clear the panel" for a selection and "set the address field" for an update.
    const MSG* msg = AfxGetCurrentMessage();
    const auto* record = reinterpret_cast<const DVR_SELECT_INFO*>(lParam);
    switch (msg ? msg->message : 0) {
    case WM_DEVICE_NONE:
        OnClearSelection();
        break;
    case WM_DEVICE_SELECTED:
    case WM_DEVICE_SELECTED_IN_LIST:
        OnSelectDevice(record, wParam != 0);
        break;
    case WM_DEVICE_REFRESHED:
        OnDeviceRefreshed(record);
        break;
    case WM_DEVICE_ADDRESS_REACHED:
        OnDeviceAddressReached(record);
        break;
    case WM_DEVICE_UPDATED:
        OnDeviceUpdated(record, wParam != 0);
        break;
    }
    return 0;
}

// Takes the summary from the selection record alone, so it is filled before any login. Its fields
// are copied whole, and clearing first leaves zeros behind a shorter source.
void CConfigView::FillSummary(const DVR_SELECT_INFO& record)
{
    std::memset(m_pSummary, 0, sizeof(*m_pSummary));
    CopyField(m_pSummary->model, record.model);
    CopyField(m_pSummary->hwVersion, record.hwVersion);
    CopyField(m_pSummary->swVersion, record.swVersion);
    CopyField(m_pSummary->serial, record.serial);
    m_pSummary->ip = record.ip;
    std::memcpy(m_pSummary->mac, record.mac, sizeof(m_pSummary->mac));
    CopyField(m_pSummary->name, record.description);
    m_pSummary->dialOut = record.dialOut;
    CopyField(m_pSummary->address, record.address);
}

void CConfigView::OnSelectDevice(const DVR_SELECT_INFO* record, bool clear)
{
    if (!record)
        return;
    // The end notice goes to the recorder in g_SessionDevice, so it must be sent before the new
    // selection overwrites that record.
    if (!m_bLoginPanel && m_nSessionAddress != record->ip)
        SendConfigEnd();
    // Kept for the comparison below, since the copy replaces the address.
    const uint32_t previousAddress = g_SessionDevice.ip;
    m_bSelectionArrived = true;
    CopySelection(g_SessionDevice, *record);
    // The codec reads this global, so it has to follow the selection before the next request is
    // encoded.
    g_CfgDeviceKind = g_SessionDevice.listNo;
    m_infoList.ShowDevice(&g_SessionDevice);

    if (m_bLoginPanel) {
        // The pages of this recorder are still there, only hidden. With a session on A, selecting
        // B sends the end to A and shows the panel; selecting A again brings A's pages back and
        // sends a new start, with no login between.
        if (m_nSessionAddress != 0 && m_nSessionAddress == record->ip && m_pSheet) {
            ShowLoginPanel(false);
            ShowSheet();
            SendConfigStart();
        }
    } else if (m_nSessionAddress != record->ip) {
        // The pages are hidden and not destroyed, and m_nSessionAddress stays, which is what
        // allows the return described above.
        ShowLoginPanel(true);
        m_passwordEdit.SetFocus();
    }

    // A record sent with this flag is displayed but cannot be logged in to: the fields are emptied
    // and disabled.
    if (clear) {
        m_passwordEdit.SetWindowText("");
        m_savePasswordBtn.SetCheck(0);
        m_bSavePassword = false;
        m_addressCtrl.SetAddress(0);
        m_passwordEdit.EnableWindow(FALSE);
        m_changeAddressBtn.EnableWindow(FALSE);
        m_addressCtrl.EnableWindow(FALSE);
        m_savePasswordBtn.EnableWindow(FALSE);
        m_loginBtn.EnableWindow(FALSE);
    } else {
        FocusPasswordWhileLoginShown();
        // A repeated notice for the same address does not reach this clearing; a different address
        // drops the password typed for the previous recorder.
        if (record->ip != previousAddress) {
            m_passwordEdit.SetWindowText("");
            m_savePasswordBtn.SetCheck(0);
        }
        char port[16];
        std::snprintf(port, sizeof(port), "%u", static_cast<unsigned>(g_SessionDevice.port3));
        m_portEdit.SetWindowText(port);
        m_addressCtrl.SetAddress(record->ip);
        m_passwordEdit.EnableWindow(TRUE);
        m_addressCtrl.EnableWindow(TRUE);
        // The field now shows the recorder's present address, so there is nothing to change until
        // the operator edits it.
        m_changeAddressBtn.EnableWindow(FALSE);
        // Only a recorder that comes from the stored list can have its password saved with it.
        if (record->fromFile) {
            m_savePasswordBtn.EnableWindow(TRUE);
        } else {
            m_savePasswordBtn.SetCheck(0);
            m_savePasswordBtn.EnableWindow(FALSE);
            m_passwordEdit.SetWindowText("");
        }
        m_loginBtn.EnableWindow(TRUE);
    }
    FillSummary(*record);
    // Asked again because the field may have been disabled at the first call, and a disabled
    // window cannot take the focus.
    FocusPasswordWhileLoginShown();
}

// The session's recorder is selected again by every discovery answer it
// sends; while its pages are shown the operator keeps the keyboard focus,
// which the hidden password field would otherwise take every half minute.
void CConfigView::FocusPasswordWhileLoginShown()
{
    if (m_bLoginPanel)
        m_passwordEdit.SetFocus();
}

void CConfigView::OnClearSelection()
{
    // While pages are shown the session keeps its recorder, even when the list loses its
    // selection.
    if (!m_bLoginPanel)
        return;
    std::memset(&g_SessionDevice, 0, sizeof(g_SessionDevice));
    m_infoList.Clear();
    m_bSelectionArrived = true;
    m_passwordEdit.SetWindowText("");
    m_savePasswordBtn.SetCheck(0);
    m_bSavePassword = false;
    m_addressCtrl.SetAddress(0);
    m_passwordEdit.EnableWindow(FALSE);
    m_changeAddressBtn.EnableWindow(FALSE);
    m_addressCtrl.EnableWindow(FALSE);
    m_savePasswordBtn.EnableWindow(FALSE);
    m_loginBtn.EnableWindow(FALSE);
    std::memset(m_pSummary, 0, sizeof(*m_pSummary));
}

// Takes the record in either state, but leaves password, buttons and pages alone, unlike a
// selection.
void CConfigView::OnDeviceAddressReached(const DVR_SELECT_INFO* record)
{
    if (!record)
        return;
    m_bSelectionArrived = true;
    CopySelection(g_SessionDevice, *record);
    m_infoList.ShowDevice(&g_SessionDevice);
    m_addressCtrl.SetAddress(record->ip);
    if (!m_bLoginPanel && !record->fromFile)
        UpdateTitle();
}

void CConfigView::OnDeviceUpdated(const DVR_SELECT_INFO* record, bool setAddress)
{
    // Ignored during a session, so that an edit in the list cannot replace the record the pages'
    // exchanges connect with.
    if (!record || !m_bLoginPanel)
        return;
    CopySelection(g_SessionDevice, *record);
    m_infoList.ShowDevice(&g_SessionDevice);
    if (setAddress)
        m_addressCtrl.SetAddress(record->ip);
}

void CConfigView::OnDeviceRefreshed(const DVR_SELECT_INFO* record)
{
    if (!record)
        return;
    // Taken with the pages open as well; only the session record and the list on top follow it.
    CopySelection(g_SessionDevice, *record);
    m_infoList.ShowDevice(&g_SessionDevice);
}

// ---------------------------------------------------------------------------
// Login and session

void CConfigView::OnLoginBtn()
{
    Login();
}

// Lets other windows ask for a login; with the pages already shown it does nothing.
void CConfigView::LoginIfReady()
{
    if (m_bLoginPanel)
        Login();
}

// Works in two halves. Up to the device-information reply each failure returns with the old pages
// and m_nSessionAddress untouched; after it the old pages are destroyed and new ones built. So a
// refused login to B, tried while A's pages are hidden, still lets the operator go back to A.
void CConfigView::Login()
{
    // A login replaces the pages; one asked for while an exchange of a
    // page waits (a message that wait runs) would destroy them under it.
    if (CExchangeWait::IsWaiting())
        return;
    CWaitCursor wait;
    // The settings client takes the password from this global, so it is read before the first
    // request.
    m_passwordEdit.GetWindowText(g_SessionPassword);

    // The line must be up before the recorder can be reached. A negative result, such as a
    // cancelled dialog, ends the login without a message here.
    if (g_SessionDevice.dialOut && DialOut() < 0)
        return;
    FormatDottedAddress(g_SessionDevice.ip, g_SessionDevice.address, sizeof(g_SessionDevice.address));

    CString portText;
    m_portEdit.GetWindowText(portText);
    uint32_t port = 0;
    if (!ParseLoginPort(portText, &port)) {
        PauseStatusTimer();
        AfxMessageBox(IDS_PORT_INVALID, MB_OK);
        ResumeStatusTimer();
        return;
    }
    // The client connects to this port, so it is set before the request below.
    g_SessionDevice.port3 = port;

    CfgReplyPtr reply = NewCfgReply();
    // This first request doubles as the password check: no reply, no session.
    if (!m_cfgNet.ReqDeviceInfo(reply.get())) {
        ReportLoginFailure();
        return;
    }
    const tagDeviceInfoParm& info = reply->parm.deviceInfo;
    CopyField(g_SessionDevice.model, info.model);
    CopyField(g_SessionDevice.hwVersion, info.hwVersion);
    CopyField(g_SessionDevice.swVersion, info.swVersion);
    CopyField(g_SessionDevice.description, info.name);

    // The previous level stays visible while the new pages are built. After a login at level 2,
    // one at level 3 builds them with 2 and 3; the two are made equal again once the title is set.
    // The first login has no predecessor and starts with both equal.
    m_nPrevDeviceLevel = m_nDeviceLevel;
    m_nDeviceLevel = ParseVersionLevel(g_SessionDevice.swVersion, g_SessionDevice.listNo, m_nDeviceLevel);
    if (m_bFirstLogin) {
        m_nPrevDeviceLevel = m_nDeviceLevel;
        m_bFirstLogin = false;
    }

    CCamSelPane* pane = GetPane();
    if (pane)
        pane->ClearLastCamPending();
    // Reached only after the recorder has answered, and before CreatePages overwrites the
    // pointers.
    if (m_pSheet)
        DestroyPages();

    m_bSavePassword = m_savePasswordBtn.GetCheck() == BST_CHECKED;
    if (pane) {
        pane->SavePassword(0, g_SessionPassword, m_bSavePassword);
        pane->SetSelectedPorts(static_cast<int>(g_SessionDevice.port2), static_cast<int>(g_SessionDevice.port1),
                               static_cast<int>(port));
    }

    m_bLoginPanel = false;
    // From here on OnSelectDevice treats this address as the one the pages belong to.
    m_nSessionAddress = g_SessionDevice.ip;
    m_bPagesBuilt = true;
    // One byte longer than the field, so that a model filling it completely still ends in a zero.
    char model[sizeof(g_SessionDevice.model) + 1] = {};
    std::memcpy(model, g_SessionDevice.model, sizeof(g_SessionDevice.model));
    // The class is looked up by the lower-case name. The cast to unsigned char is needed because
    // tolower is undefined for negative values.
    for (char& ch : model)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    g_SessionModelIndex = GetChannelClass(model);

    CreatePages();
    // The order matters: AddPages creates the sheet's window, and a page initialised with it must
    // already have its view.
    SetViewOnPages();
    AddPages();
    LinkPages();

    ShowLoginPanel(false);
    ShowSheet();
    if (pane && g_SessionDevice.fromFile)
        pane->SetLastCam(0, m_pSummary->serial, m_pSummary->mac);
    UpdateTitle();

    m_nPrevDeviceLevel = m_nDeviceLevel;
    SendConfigStart();
    // Copied last, so the record includes the model, versions and name that the reply brought.
    g_LastLoginDevice = g_SessionDevice;
}

void CConfigView::ReportLoginFailure()
{
    // The settings client has recorded what went wrong: the operator reads
    // that (a refused password, a closed connection) in one message, and
    // "Connection failed." only when it has no text of its own (no
    // connection at all). A wait the operator cancelled says nothing.
    const uint16_t code = g_CfgErrorPending ? g_CfgErrorCode : 0;
    // Cleared before the message is shown, or the status timer would report the same failure a
    // second time.
    g_CfgErrorPending = false;
    if (code == ERR_CANCELLED)
        return;
    // Passing false leaves a code without its own text empty, which selects the general message
    // below; during an open session such a code is shown by number.
    CString text = StatusText(code, false);
    if (text.IsEmpty())
        text = LoadText(IDS_CONNECTION_FAILED);
    PauseStatusTimer();
    AfxMessageBox(text, MB_OK);
    ResumeStatusTimer();
}

namespace {

// REQ_CONFIG_START or REQ_CONFIG_END over a client of its own; the
// outcome is not looked at (the client records a failure by itself).
void SendConfigNotice(uint16_t code)
{
    // Reads g_SessionDevice through the client and g_SessionPassword directly, so a caller must
    // send the notice before it changes or empties either one.
    std::unique_ptr<tagCfgRequest> req(new tagCfgRequest());
    req->code = code;
    req->length = 32;
    CopyText(req->user, CFG_FIXED_USER);
    CopyText(req->password, g_SessionPassword);
    std::unique_ptr<tagCfgReply> reply(new tagCfgReply());
    CCfgNetCtrl client;
    client.ReqMsg(req.get(), reply.get());
    // The request held the password in plain form; it is wiped before the memory goes back to the
    // heap.
    SecureZeroMemory(req->password, sizeof(req->password));
}

}  // namespace

void CConfigView::SendConfigStart()
{
    // The list marks the recorder as connected whether or not the notice reaches it.
    if (CCamSelPane* pane = GetPane())
        pane->SetSelectedConnected(true);
    SendConfigNotice(REQ_CONFIG_START);
}

void CConfigView::SendConfigEnd()
{
    if (CCamSelPane* pane = GetPane())
        pane->SetSelectedConnected(false);
    SendConfigNotice(REQ_CONFIG_END);
}

// Returns 0 when the line is up and -1 when the login must stop: no entry name, a refusal by the
// operator, or a dialog that did not end with OK. The phone field serves as the name of the
// dial-up entry.
int CConfigView::DialOut()
{
    if (!g_SessionDevice.phone[0])
        return -1;
    g_SessionDevice.dialOut = 1;
    int count = 0;
    RASCONN connections[kRasDialMaxConnections];
    if (CRasDial::EnumConnections(&count, connections) && count > 0) {
        // The bounded comparison allows for a name that fills the field. A line already open for
        // this entry is used as it is.
        if (std::strncmp(connections[0].szEntryName, g_SessionDevice.phone, sizeof(g_SessionDevice.phone)) == 0)
            return 0;
        PauseStatusTimer();
        const int answer = AfxMessageBox(IDS_CLOSE_PSTN, MB_YESNO | MB_ICONSTOP);
        ResumeStatusTimer();
        if (answer != IDYES)
            return -1;
    }
    CDialOutDlg dialog;
    CopyText(dialog.user, CFG_FIXED_USER);
    CopyText(dialog.password, g_SessionPassword);
    CopyText(dialog.entry, g_SessionDevice.phone);
    const INT_PTR result = dialog.DoModal();
    // Wiped whatever the result, before the dialog object goes out of scope.
    SecureZeroMemory(dialog.password, sizeof(dialog.password));
    if (result != IDOK)
        return -1;
    // The new line makes other recorders reachable, so the list is asked to search again.
    if (CCamSelPane* pane = GetPane())
        pane->RefreshDiscovery();
    return 0;
}

// Does nothing for a recorder reached without dialling. A null entry means the session's own phone
// entry, and the operator is asked before a line is hung up.
void CConfigView::CloseDialOut(bool refreshList, const char* entry)
{
    if (!g_SessionDevice.dialOut)
        return;
    // One byte larger than the field and zeroed, so the copy is terminated even when the name
    // takes the full field.
    char name[sizeof(g_SessionDevice.phone) + 1] = {};
    std::strncpy(name, entry ? entry : g_SessionDevice.phone, sizeof(g_SessionDevice.phone));
    int count = 0;
    RASCONN connections[kRasDialMaxConnections];
    if (!CRasDial::EnumConnections(&count, connections) || count <= 0 ||
        std::strcmp(connections[0].szEntryName, name) != 0)
        return;
    PauseStatusTimer();
    if (AfxMessageBox(IDS_CLOSE_PSTN, MB_YESNO | MB_ICONSTOP) == IDYES) {
        // Only this session's line: another program's line stays up.
        for (int i = 0; i < count; ++i)
            if (std::strcmp(connections[i].szEntryName, name) == 0)
                CRasDial::HangUp(connections[i].hrasconn);
    }
    ResumeStatusTimer();
    if (refreshList)
        if (CCamSelPane* pane = GetPane())
            pane->RefreshDiscovery();
}

// Gives the frame the program's title at login and the recorder's name during a session. The same
// text goes into the instance file, because a second start looks for the window by it.
void CConfigView::UpdateTitle()
{
    CString title;
    if (m_bLoginPanel) {
        title = LoadText(IDS_PROGRAM_TITLE);
    } else {
        char name[sizeof(g_SessionDevice.name) + 1] = {};
        std::memcpy(name, g_SessionDevice.name, sizeof(g_SessionDevice.name));
        title = name;
    }
    if (CWnd* frame = GetParentFrame()) {
        frame->SetWindowText(title);
        // Has the caption repainted at once; the value 1 stands for the whole window frame.
        frame->SendMessage(WM_NCPAINT, 1);
    }
    WriteConfigPid(title);
}

void CConfigView::OnExitBtn()
{
    CloseDialOut(true, nullptr);
    s_bEndProcessOnDestroy = false;  // the quit ends the program, with 0
    ::PostQuitMessage(0);
}

void CConfigView::OnSavePassword()
{
    m_passwordEdit.GetWindowText(g_SessionPassword);
    if (m_savePasswordBtn.GetCheck() == BST_CHECKED) {
        m_bSavePassword = true;
        return;
    }
    if (g_SessionDevice.listNo == 4 && !g_SessionPassword.IsEmpty()) {
        PauseStatusTimer();
        AfxMessageBox(IDS_SAVED_PASSWORDS_DELETED, MB_OK);
        ResumeStatusTimer();
    }
    m_bSavePassword = false;
}

// ---------------------------------------------------------------------------
// The sheet and its pages

void CConfigView::CreatePages()
{
    // The view owns the sheet and the pages through these pointers, and DestroyPages deletes them.
    m_pSheet = new CPropertyConfig("Configuration", nullptr, 0);
    m_pPageInfo = new CPage1CamInfo;
    m_pPageNetwork = new CPage3NetworkVelkoDvr;
    m_pPageSystem = new CPage2SystemVelkoDvr;
    m_pPageCamera = new CPage5ChannelDVR;
    m_pPageProfiles = new CPage6Profiles;
    m_pPageRecording = new CPage8ScheduleDvrVelko;
    m_pPageDisk = new CPage10HddDvrVelko;
    m_pPageEvent = new CPage16Event;
    m_pPageSecurity = new CPage9SecurityVelko;
    // Shared, not copied: the page sees what FillSummary writes later.
    m_pPageInfo->m_pSummary = m_pSummary;
}

void CConfigView::SetViewOnPages()
{
    m_passwordEdit.GetWindowText(g_SessionPassword);
    static const uint8_t kNoExtra[16] = {};
    m_pPageInfo->SetConfigView(this);
    m_pPageNetwork->SetConfigView(this);
    m_pPageSystem->SetConfigView(this);
    m_pPageCamera->SetConfigView(this);
    m_pPageProfiles->SetConfigView(this);
    m_pPageRecording->SetConfigView(this, kNoExtra);
    m_pPageDisk->SetConfigView(this);
    m_pPageEvent->SetConfigView(this);
    m_pPageSecurity->SetConfigView(this);
}

void CConfigView::AddPages()
{
    // The order of these calls is the order of the tabs, which differs from the order of creation.
    m_pSheet->AddPage(m_pPageInfo);
    m_pSheet->AddPage(m_pPageCamera);
    m_pSheet->AddPage(m_pPageRecording);
    m_pSheet->AddPage(m_pPageEvent);
    m_pSheet->AddPage(m_pPageSystem);
    m_pSheet->AddPage(m_pPageNetwork);
    m_pSheet->AddPage(m_pPageProfiles);
    m_pSheet->AddPage(m_pPageDisk);
    m_pSheet->AddPage(m_pPageSecurity);
    // Stacking takes effect only when it is set before the sheet's window is created.
    m_pSheet->EnableStackedTabs(TRUE);
    m_pSheet->Create(this, WS_CHILD | DS_MODALFRAME | WS_TABSTOP, 0);
}

void CConfigView::LinkPages()
{
    // Plain references between pages, not ownership; they hold only until DestroyPages, which
    // deletes all the pages together.
    m_pPageSystem->m_pPageInfo = m_pPageInfo;
    m_pPageNetwork->m_pPageSystem = m_pPageSystem;
}

void CConfigView::ShowSheet()
{
    m_bLoginPanel = false;
    // After a sheet that could not be created there is nothing to size or show.
    if (!m_pSheet || !m_pSheet->IsWindow())
        return;
    CRect client;
    GetClientRect(&client);
    m_pSheet->MoveWindow(0, 0, client.Width(), client.Height());
    if (CTabCtrl* tab = m_pSheet->GetTabControl())
        tab->MoveWindow(0, 0, client.Width(), client.Height());
    m_pSheet->ShowWindow(SW_SHOW);
    FitActivePage();
}

void CConfigView::FitActivePage()
{
    if (m_pSheet)
        m_pSheet->FitActivePage();
}

// Can run with no pages built: delete accepts null, and each pointer is nulled, so a repeated call
// does nothing. It must not run while a page waits in an exchange, since that page's code is still
// on the stack; Login and the status timer check for this.
void CConfigView::DestroyPages()
{
    delete m_pPageInfo;
    m_pPageInfo = nullptr;
    delete m_pPageSystem;
    m_pPageSystem = nullptr;
    delete m_pPageNetwork;
    m_pPageNetwork = nullptr;
    delete m_pPageCamera;
    m_pPageCamera = nullptr;
    // The profiles page needs this call while it is still a complete object, so it comes ahead of
    // the delete.
    if (m_pPageProfiles)
        m_pPageProfiles->PreDestroy();
    delete m_pPageProfiles;
    m_pPageProfiles = nullptr;
    delete m_pPageRecording;
    m_pPageRecording = nullptr;
    delete m_pPageSecurity;
    m_pPageSecurity = nullptr;
    delete m_pPageDisk;
    m_pPageDisk = nullptr;
    delete m_pPageEvent;
    m_pPageEvent = nullptr;
    delete m_pSheet;
    m_pSheet = nullptr;
}

void CConfigView::OnOkBtn()
{
    CWaitCursor wait;
    // Only the page in front is applied; the others are destroyed as they stand.
    if (m_pSheet)
        if (CPropertyPage* page = m_pSheet->GetActivePage())
            page->OnApply();
    // With no session address, selecting the same recorder again leads to the login panel and not
    // back to pages.
    m_nSessionAddress = 0;
    m_bPagesBuilt = false;
    m_bLoginPanel = true;
    DestroyPages();
    ShowLoginPanel(true);
    UpdateTitle();
    m_savePasswordBtn.ShowWindow(SW_HIDE);
    g_SessionPassword.Empty();
    m_passwordEdit.SetWindowText("");
    m_passwordEdit.SetFocus();
}

// Ends a session from a page or from the status timer. The steps depend on each other: the end
// notice needs the session password, so that is emptied afterwards, and it travels over the
// dialled line, so that is closed last.
void CConfigView::OnCancelBtn()
{
    CWaitCursor wait;
    if (m_pSheet)
        if (CPropertyPage* page = m_pSheet->GetActivePage())
            page->OnCancel();
    m_nSessionAddress = 0;
    m_bPagesBuilt = false;
    m_bLoginPanel = true;
    DestroyPages();
    ShowLoginPanel(true);
    SendConfigEnd();
    UpdateTitle();
    g_SessionPassword.Empty();
    m_passwordEdit.SetWindowText("");
    m_passwordEdit.SetFocus();
    CloseDialOut(true, nullptr);
    ::OutputDebugStringA("OnCancelBtn() ");
}

void CConfigView::SetDvrName(const char name[32])
{
    // Copies the full field, so the caller's buffer must be readable to its whole length; a zero
    // inside it is not required.
    std::memcpy(g_SessionDevice.description, name, sizeof(g_SessionDevice.description));
    m_infoList.ShowDevice(&g_SessionDevice);
    if (CCamSelPane* pane = GetPane())
        pane->SetSelectedName(name);
}

void CConfigView::SetDvrPorts(int playbackPort, int livePort, int settingsPort)
{
    // Only the pane's record is told here; the settings port in g_SessionDevice is not touched by
    // this call.
    if (CCamSelPane* pane = GetPane())
        pane->SetSelectedPorts(playbackPort, livePort, settingsPort);
}

void CConfigView::ExpectNewAddress(uint32_t newAddress)
{
    m_bAwaitingRediscovery = true;
    if (CCamSelPane* pane = GetPane())
        pane->ExpectNewAddress(newAddress, true);
}

// Brackets each message box together with ResumeStatusTimer. A message box keeps dispatching
// messages, so a tick during it could open a second box or end the session underneath it.
void CConfigView::PauseStatusTimer()
{
    KillTimer(kStatusTimer);
}

void CConfigView::ResumeStatusTimer()
{
    SetTimer(kStatusTimer, kStatusPeriod, nullptr);
}

// ---------------------------------------------------------------------------
// The status display and the timers

CString CConfigView::StatusText(uint16_t status, bool sessionOpen)
{
    CString text;
    // An empty result means that nothing is to be shown; callers must test for it.
    if (status == ERR_CANCELLED)
        return text;  // the operator's own doing
    // Codes with a text of their own use it in either state. Otherwise a session that receives,
    // say, status 0x0123 shows that number, while a login gets an empty text and falls back to its
    // general message.
    if (const unsigned id = CfgStatusStringId(status, sessionOpen)) {
        text.LoadString(id);
    } else if (sessionOpen && status != ERR_NETWORK && status != 0) {
        // (Status 0 is a failure a page has shown itself: the session ends
        // without a second message.)
        // A code without a text of its own still ends the session: the
        // operator is told which code did.
        text.Format(AfxLoadFormat(IDS_STATUS_CODE, kStatusCodeText), static_cast<unsigned>(status));
    }
    return text;
}

// Runs at each tick, and leaves the error pending while an exchange waits, so that a later tick
// handles it.
void CConfigView::OnStatusTimer()
{
    // Ending the session destroys the pages: never under an exchange that
    // waits (this tick is one of the messages its wait runs).
    if (!g_CfgErrorPending || CExchangeWait::IsWaiting())
        return;
    m_strStatus.Empty();
    m_strStatus = StatusText(g_CfgErrorCode, m_bPagesBuilt);
    if (!m_strStatus.IsEmpty()) {
        // The flag is still set while the box is open, so a running timer would enter this
        // function again.
        PauseStatusTimer();
        AfxMessageBox(m_strStatus, MB_OK);
        ResumeStatusTimer();
    }
    // Closing the session sends an end notice, which can fail and raise the pair anew. Clearing
    // the flag after it drops that second error, which would only repeat the first.
    if (!m_bLoginPanel)
        OnCancelBtn();
    g_CfgErrorPending = false;
}

void CConfigView::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case kStatusTimer:
        OnStatusTimer();
        break;
    case kProbeTimer: {
        // Windows timers repeat, so a step meant to happen once has to stop its own timer.
        KillTimer(kProbeTimer);
        // A tick may have been queued before the change ended.
        if (!m_pIpChangeDlg)
            break;
        CCamSelPane* pane = GetPane();
        // The probe stayed unanswered, but the pane may know the address from its own list; the
        // recorder is not sent to an address already taken.
        if (pane && pane->IsIpInUse(m_nNewAddress)) {
            m_bProbePending = false;
            pane->WatchAddress(nullptr, 0);
            FinishAddressChange(IDS_ADDRESS_IN_USE);
            break;
        }
        char password[16] = {};
        std::strncpy(password, m_strChangePassword, sizeof(password));
        CMsgSocket* socket = pane ? pane->GetMsgSocket() : nullptr;
        // The request names the recorder by its MAC, since its IP address is the very thing being
        // changed.
        if (socket)
            socket->ReqChngIPAddrMsg(password, reinterpret_cast<const char*>(m_pSummary->mac), m_nNewAddress);
        SecureZeroMemory(password, sizeof(password));
        SetTimer(kRequeryTimer, kRequeryMs, nullptr);
        // Changes the meaning of the next answer: before this point it shows the address is taken,
        // after it that the recorder may have arrived there.
        m_bProbePending = false;
        if (pane)
            pane->WatchAddress(this, m_nNewAddress);
        SetTimer(kAddressTimeoutTimer, kAddressTimeoutMs, nullptr);
        break;
    }
    case kRequeryTimer: {
        CCamSelPane* pane = GetPane();
        // This timer is left running, so the question is repeated every kRequeryMs until an answer
        // or the time-out stops it.
        if (CMsgSocket* socket = pane ? pane->GetMsgSocket() : nullptr)
            socket->ReqUniQuestMsg(m_strNewAddress);
        break;
    }
    case kAddressTimeoutTimer:
        KillTimer(kAddressTimeoutTimer);
        KillTimer(kRequeryTimer);
        if (CCamSelPane* pane = GetPane())
            pane->WatchAddress(nullptr, 0);
        // The session keeps the address it had: the recorder was not found
        // at the new one.
        m_addressCtrl.SetAddress(g_SessionDevice.ip);
        FinishAddressChange(IDS_ADDRESS_CHANGE_FAILED);
        break;
    }
    CView::OnTimer(nIDEvent);
}

// ---------------------------------------------------------------------------
// The address change

void CConfigView::OnAddressFieldChanged(NMHDR*, LRESULT* result)
{
    DWORD address = 0;
    m_addressCtrl.GetAddress(address);
    // The button works only while the field differs from the recorder's address; typing the old
    // address back disables it again.
    m_changeAddressBtn.EnableWindow(address != g_SessionDevice.ip);
    if (result)
        *result = 0;
}

void CConfigView::OnChangeAddress()
{
    DWORD address = 0;
    // The control returns how many of its four fields are filled, so an address with a blank field
    // is refused, as is one made of zeros.
    const int filled = m_addressCtrl.GetAddress(address);
    if (filled < 4 || address == 0) {
        PauseStatusTimer();
        AfxMessageBox(IDS_INVALID_ADDRESS, MB_OK);
        ResumeStatusTimer();
        return;
    }
    CString password;
    m_passwordEdit.GetWindowText(password);
    StartAddressChange(address, password);
}

// First asks whether anyone answers at the new address. An answer within kProbeMs ends the change
// as "in use"; silence lets the probe timer send the real request.
void CConfigView::StartAddressChange(uint32_t newAddress, const CString& password)
{
    // The note window doubles as the sign that a change is running.
    if (m_pIpChangeDlg)
        return;  // one change at a time
    // With the mouse captured, clicks go to the view and not to its buttons or pages until
    // FinishAddressChange releases it.
    SetCapture();
    ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    m_pIpChangeDlg = new CIpChangeDlg;
    m_pIpChangeDlg->CreateNote();
    m_pIpChangeDlg->SetText(LoadText(IDS_ADDRESS_CHANGING));

    char text[32];
    m_nNewAddress = newAddress;
    FormatDottedAddress(newAddress, text, sizeof(text));
    m_strNewAddress = text;
    FormatDottedAddress(g_SessionDevice.ip, text, sizeof(text));
    m_strOldAddress = text;
    // Saved now because a notice may put the new address into g_SessionDevice before the ARP entry
    // of the old one is deleted.
    m_nOldAddress = g_SessionDevice.ip;
    m_strChangePassword = password;

    CCamSelPane* pane = GetPane();
    CMsgSocket* socket = pane ? pane->GetMsgSocket() : nullptr;
    // A missing pane also leaves the socket null, so past this test the pane can be used without
    // another check.
    if (!socket || !socket->ReqUniQuestMsg(m_strNewAddress)) {
        // Nothing went out: the change ends here rather than holding the
        // mouse with no timer to end it.
        FinishAddressChange(IDS_ADDRESS_CHANGE_FAILED);
        return;
    }
    m_bProbePending = true;
    pane->WatchAddress(this, newAddress);
    SetTimer(kProbeTimer, kProbeMs, nullptr);
}

// Handles an answer from the watched address, read according to the phase. During the probe any
// device answering means the address is taken; after the request the MAC decides whether it is
// this recorder.
void CConfigView::OnAddressChanged(const RES_DISCOVER_IVREL* answer)
{
    if (!m_pIpChangeDlg || !answer)
        return;
    if (m_bProbePending) {
        KillTimer(kProbeTimer);
        m_bProbePending = false;
        FinishAddressChange(IDS_ADDRESS_IN_USE);
        return;
    }
    KillTimer(kAddressTimeoutTimer);
    KillTimer(kRequeryTimer);
    if (std::memcmp(answer->mac, m_pSummary->mac, sizeof(answer->mac)) != 0) {
        // Another device answers there: the recorder did not move to it.
        FinishAddressChange(IDS_ADDRESS_IN_USE);
        return;
    }
    // Closes the note and frees the mouse before the steps below, which may open a message box. It
    // empties only the password; the old and new addresses stay for those steps.
    FinishAddressChange(IDS_ADDRESS_CHANGED);
    if (!RunArpDelete(m_nOldAddress)) {
        PauseStatusTimer();
        AfxMessageBox("exec error", MB_OK);
        ResumeStatusTimer();
    }
    m_bAwaitingRediscovery = true;
    if (CCamSelPane* pane = GetPane())
        pane->ExpectNewAddress(m_nNewAddress, true);
    m_changeAddressBtn.EnableWindow(FALSE);
}

namespace {
// Holds the program path given to SetArpProgram; while it is empty, RunArpDelete uses arp.exe from
// the system folder.
CString& ArpProgramOverride()
{
    static CString path;
    return path;
}
}  // namespace

void CConfigView::SetArpProgram(const char* path)
{
    ArpProgramOverride() = path ? path : "";
}

// Removes this computer's ARP entry for the old address, so that it no longer leads to the
// recorder's hardware address. True means that the program was started; its result is not waited
// for.
bool CConfigView::RunArpDelete(uint32_t oldAddress)
{
    char program[MAX_PATH + 16] = {};
    if (!ArpProgramOverride().IsEmpty()) {
        lstrcpynA(program, ArpProgramOverride(), MAX_PATH);
    } else {
        const UINT n = ::GetSystemDirectoryA(program, MAX_PATH);
        // A length of MAX_PATH or more means the path did not fit. At most 259 characters remain,
        // and with 8 for the file name and a terminator they make 268, within the 276 of the
        // buffer.
        if (n == 0 || n >= MAX_PATH)
            return false;
        lstrcatA(program, "\\arp.exe");
    }
    char dotted[32];
    FormatDottedAddress(oldAddress, dotted, sizeof(dotted));
    char line[MAX_PATH + 64];
    // The quotes keep a program path with spaces together as one argument.
    std::snprintf(line, sizeof(line), "\"%s\" -d %s", program, dotted);
    STARTUPINFOA start = {};
    start.cb = sizeof(start);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(program, line, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &start, &info))
        return false;
    // Closing the handles does not stop the program; it only gives up this process's hold on it.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

// The common end of a change, successful or not. It undoes what StartAddressChange set up: the
// stored password, the note window, the mouse capture and the wait cursor. The timers are not
// stopped here, so each caller stops those its phase has started.
void CConfigView::FinishAddressChange(UINT textId)
{
    m_nLastAddressResult = textId;
    m_strChangePassword.Empty();
    // Nulling the pointer is what allows the next change to start.
    if (m_pIpChangeDlg) {
        m_pIpChangeDlg->Finish(LoadText(textId));
        m_pIpChangeDlg->DestroyWindow();
        delete m_pIpChangeDlg;
        m_pIpChangeDlg = nullptr;
    }
    // Another window may have taken the capture meanwhile; only the view's own is released.
    if (GetCapture() == this)
        ReleaseCapture();
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
}
