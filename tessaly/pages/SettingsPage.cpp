/*
 * Runs the read, edit, apply and leave cycle of a settings page over one request record and one
 * reply record. Derived pages plug in through ReadSettings and WriteSettings, which build a
 * request with Request or Get and pass it through Send. Pending changes live in two places, the
 * enabled state of the Apply button and m_bPendingFlag. A nesting counter raised by CFilling
 * separates the page's own control updates from the operator's edits. RunWrites resets the
 * refusals and the list of applied names, which Apply and the partial-failure message then use.
 */
#include "framework/Framework.h"

#include "tessaly/pages/SettingsPage.h"

#include "protocol/DeviceUtil.h"
#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"
#include "tessaly/shell/ThemeBrushes.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CSettingsPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CSettingsPage, CPropertyPage)
    ON_BN_CLICKED(IDC_PAGE_APPLY, OnApplyBtn)
    ON_BN_CLICKED(IDC_PAGE_OK, OnPageOk)
    ON_BN_CLICKED(IDC_PAGE_CANCEL, OnPageCancel)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CSettingsPage::CSettingsPage(UINT nIDTemplate)
    : CPropertyPage(nIDTemplate), m_pReq(new tagCfgRequest()), m_pReply(new tagCfgReply())
{
}

CSettingsPage::~CSettingsPage()
{
    // The record is wiped while m_pReq still owns it, because freeing memory does not clear it.
    SecureZeroMemory(m_pReq->password, sizeof(m_pReq->password));
    // The window goes here, while the subclassed button members still exist; they are destroyed
    // after this body.
    if (IsWindow())
        DestroyWindow();
}

// ---------------------------------------------------------------------------
// Helpers

CSettingsPage::CBusy::CBusy(CWnd* page, bool capture) : m_page(page)
{
    if (capture && page && page->IsWindow()) {
        // While the mouse is captured Windows sends no WM_SETCURSOR, so moving it does not replace
        // the wait cursor.
        page->SetCapture();
        m_bCaptured = true;
    }
    m_hOld = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
}

CSettingsPage::CBusy::~CBusy()
{
    ::SetCursor(m_hOld ? m_hOld : ::LoadCursor(nullptr, IDC_ARROW));
    // Capture may have passed to another window meanwhile, so it is released only if this page
    // still holds it.
    if (m_bCaptured && m_page->IsWindow() && ::GetCapture() == m_page->m_hWnd)
        ::ReleaseCapture();
}

// Returns the shared record, so a second call overwrites a request not yet sent. Callers fill the
// payload after this call, since it clears everything first.
tagCfgRequest& CSettingsPage::Request(uint16_t code, uint32_t payloadLength)
{
    tagCfgRequest& req = *m_pReq;
    std::memset(&req, 0, sizeof(req));
    req.code = code;
    req.flags = 0;
    // The one index byte of GetIndexed, for example, gives 33.
    req.length = 32 + payloadLength;
    std::strncpy(req.user, CFG_FIXED_USER, sizeof(req.user));
    std::strncpy(req.password, g_SessionPassword, sizeof(req.password));
    return req;
}

// The password is wiped whether or not the request succeeded, so each Send needs a fresh Request
// before it.
bool CSettingsPage::Send()
{
    const bool ok = m_cfgNet.ReqMsg(m_pReq.get(), m_pReply.get());
    SecureZeroMemory(m_pReq->password, sizeof(m_pReq->password));
    return ok;
}

bool CSettingsPage::Get(uint16_t code)
{
    Request(code);
    return Send();
}

bool CSettingsPage::GetIndexed(uint16_t code, uint8_t index)
{
    Request(code, 1).parm.byte = index;
    return Send();
}

int CSettingsPage::PageMessageBox(UINT textId, UINT type)
{
    CString text;
    text.LoadString(textId);
    return PageMessageBox(text, type);
}

// AfxMessageBox runs its own message loop, in which timers would still fire; hence the pause
// around it.
int CSettingsPage::PageMessageBox(LPCSTR text, UINT type)
{
    if (m_pConfigView)
        m_pConfigView->PauseStatusTimer();
    const int answer = AfxMessageBox(text, type);
    if (m_pConfigView)
        m_pConfigView->ResumeStatusTimer();
    return answer;
}

// UpdateData raises the same change notices as typing does; the filling count keeps them from
// enabling Apply.
void CSettingsPage::RefreshControls()
{
    if (!IsWindow())
        return;
    CFilling filling(this);
    UpdateData(FALSE);
}

// Without a window there are no controls to read, so the members stand as they are and count as
// valid.
bool CSettingsPage::TakeControlValues()
{
    if (!IsWindow())
        return true;
    // A failed validation shows the framework's message box.
    if (m_pConfigView)
        m_pConfigView->PauseStatusTimer();
    const BOOL ok = UpdateData(TRUE);
    if (m_pConfigView)
        m_pConfigView->ResumeStatusTimer();
    return ok != FALSE;
}

void CSettingsPage::EnableApply(bool enable)
{
    if (!m_applyBtn.IsWindow())
        return;
    m_applyBtn.EnableWindow(enable ? TRUE : FALSE);
    m_applyBtn.Invalidate();
}

void CSettingsPage::MarkEdited()
{
    EnableApply(true);
}

// The button's state is itself part of the answer: disabling Apply drops a pending edit unless
// m_bPendingFlag is also set.
bool CSettingsPage::HasPendingChanges() const
{
    return m_bPendingFlag || (m_applyBtn.IsWindow() && ::IsWindowEnabled(m_applyBtn.m_hWnd));
}

// False clears only the flag and leaves the button alone; true also goes through the virtual
// MarkEdited.
void CSettingsPage::SetModifiedFlag(bool modified)
{
    m_bPendingFlag = modified;
    if (modified)
        MarkEdited();
}

// ---------------------------------------------------------------------------
// The cycle

BOOL CSettingsPage::OnInitDialog()
{
    // Covers the framework's first transfer of members into controls, which would otherwise look
    // like edits.
    CFilling filling(this);
    CPropertyPage::OnInitDialog();
    struct {
        CSkinButton& button;
        UINT id;
        int left;
    } buttons[] = {{m_okBtn, IDC_PAGE_OK, 305}, {m_applyBtn, IDC_PAGE_APPLY, 380}, {m_cancelBtn, IDC_PAGE_CANCEL, 455}};
    // The left edges are 75 apart, which leaves 5 pixels between buttons 70 wide. A button absent
    // from the template is skipped, and later code tests IsWindow before using it.
    for (auto& b : buttons) {
        HWND window = ::GetDlgItem(m_hWnd, static_cast<int>(b.id));
        if (window && b.button.SubclassWindow(window))
            b.button.MoveWindow(b.left, kButtonTop, kButtonWidth, kButtonHeight);
    }
    if (m_okBtn.IsWindow())
        m_okBtn.ShowWindow(SW_HIDE);
    return TRUE;
}

// The inner scope gives cursor and capture back before the framework's activation runs.
BOOL CSettingsPage::OnSetActive()
{
    {
        CBusy busy(this, m_bCaptureWhileReading);
        CFilling filling(this);
        m_bLastReadOk = ReadSettings();
    }
    // After a failed read, a page that cleared m_bDisableApplyAfterFailedRead keeps its button as
    // it was.
    if (m_bLastReadOk || m_bDisableApplyAfterFailedRead)
        EnableApply(false);
    // The framework's activation transfers the members to the controls again, so it needs its own
    // filling guard.
    CFilling filling(this);
    return CPropertyPage::OnSetActive();
}

bool CSettingsPage::RunWrites()
{
    m_bRefused = false;
    m_applied.clear();
    bool ok;
    {
        // This guard ends before the report below, so its message box does not run with edit
        // notices suppressed.
        CFilling filling(this);
        ok = WriteSettings();
    }
    // A request that failed (the settings client has raised the error)
    // after others went through; a value the page refused itself has
    // been reported by its check.
    if (!ok && g_CfgErrorPending)
        ReportPartlyApplied();
    return ok;
}

void CSettingsPage::NoteApplied(UINT nameId)
{
    CString name;
    name.LoadString(nameId);
    NoteApplied(name);
}

// A name already noted keeps its first place, so a chain that writes several parts of one tab
// lists it once.
void CSettingsPage::NoteApplied(const CString& name)
{
    for (const CString& applied : m_applied)
        if (applied == name)
            return;
    m_applied.push_back(name);
}

CString CSettingsPage::CameraName(int number)
{
    CString camera;
    if (!camera.LoadString(IDS_TEXT_CAMERA))
        camera = "Camera";
    CString name;
    name.Format("%s %d", static_cast<LPCSTR>(camera), number);
    return name;
}

// Two names A and B are added on a new line as "A, B"; with nothing applied no box appears.
void CSettingsPage::ReportPartlyApplied()
{
    if (m_applied.empty())
        return;
    CString text;
    if (!text.LoadString(IDS_PARTLY_APPLIED))
        text = "The settings were not all applied. The recorder took these before the failure:";
    for (size_t i = 0; i < m_applied.size(); ++i) {
        text += i == 0 ? "\n" : ", ";
        text += m_applied[i];
    }
    PageMessageBox(text, MB_OK | MB_ICONWARNING);
}

// Validation comes before any write, and the members are then written back so the controls show
// the values about to be sent. A failed chain and a refused value both return false before
// AfterApply, leaving m_bPendingFlag uncleared.
bool CSettingsPage::Apply()
{
    CBusy busy(this, true);
    if (!TakeControlValues())
        return false;
    RefreshControls();
    if (m_bDisableApplyBeforeSending)
        EnableApply(false);
    if (!RunWrites())
        return false;
    // The chain can succeed with a value left out; marking the page again also re-enables a button
    // disabled before sending.
    if (m_bRefused) {
        // A value the page refused was not sent: nothing is done yet.
        SetModifiedFlag(true);
        return false;
    }
    m_cfgNet.AfterApply();
    m_bPendingFlag = false;
    EnableApply(false);
    return true;
}

void CSettingsPage::OnApplyBtn()
{
    Apply();
}

BOOL CSettingsPage::OnKillActive()
{
    m_cfgNet.CloseSocket();
    // Any answer but OK drops the pending state without sending. A failed Apply does the same
    // unless m_bStayOnFailedApply is set; FALSE then keeps this page active.
    if (HasPendingChanges() && PageMessageBox(IDS_SAVE_SETTINGS, MB_OKCANCEL) == IDOK) {
        if (!Apply() && m_bStayOnFailedApply)
            return FALSE;
    }
    EnableApply(false);
    m_bPendingFlag = false;
    OnLeaving();
    return CPropertyPage::OnKillActive();
}

void CSettingsPage::OnPageOk()
{
    if (HasPendingChanges())
        Apply();
    // The view deletes this page: nothing of it is touched afterwards.
    if (CConfigView* view = m_pConfigView)
        view->OnOkBtn();
}

void CSettingsPage::OnPageCancel()
{
    m_bPendingFlag = false;
    if (CConfigView* view = m_pConfigView)
        view->OnCancelBtn();
}

// ---------------------------------------------------------------------------
// Edit notices

namespace {

bool IsClass(HWND window, const char* name)
{
    // Zeroed so that a failed class lookup compares as an empty name and matches none of the
    // classes asked for.
    char text[32] = {};
    ::GetClassNameA(window, text, sizeof(text));
    return ::lstrcmpiA(text, name) == 0;
}

}  // namespace

// Menu and accelerator commands carry no control handle and are passed over. The class test is
// needed because notice codes overlap between control types: CBN_SELCHANGE and LBN_SELCHANGE are
// both 1. Button clicks mark nothing here.
BOOL CSettingsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control && !IsFilling()) {
        const UINT code = HIWORD(wParam);
        if ((code == EN_CHANGE && IsClass(control, "Edit")) ||
            (code == CBN_SELCHANGE && IsClass(control, "ComboBox")) ||
            (code == LBN_SELCHANGE && IsClass(control, "ListBox")))
            MarkEdited();
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CSettingsPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && !IsFilling()) {
        // The label notice arrives in its ANSI or Unicode form depending on the control, so both
        // count.
        switch (header->code) {
        case UDN_DELTAPOS:
        case DTN_DATETIMECHANGE:
        case LVN_ENDLABELEDITA:
        case LVN_ENDLABELEDITW:
            MarkEdited();
            break;
        default:
            break;
        }
    }
    return CPropertyPage::OnNotify(wParam, lParam, pResult);
}

// ---------------------------------------------------------------------------
// Painting

BOOL CSettingsPage::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kDarkBackColor);
    // TRUE tells Windows the background is done, so it does not erase again.
    return TRUE;
}

bool CSettingsPage::UsesEditColours(CWnd*) const
{
    return false;
}

// Windows asks for read-only and disabled edits as CTLCOLOR_STATIC, so UsesEditColours must pick
// out those that should look like edits. The text background and the returned brush have to match,
// or the text would sit in a box of another colour.
HBRUSH CSettingsPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor == CTLCOLOR_EDIT || (nCtlColor == CTLCOLOR_STATIC && pWnd && UsesEditColours(pWnd))) {
        pDC->SetBkColor(kLightBackColor);
        return LightBrush();
    }
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkColor(kDarkBackColor);
        pDC->SetTextColor(kStaticTextColor);
        return DarkBrush();
    }
    return CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
}
