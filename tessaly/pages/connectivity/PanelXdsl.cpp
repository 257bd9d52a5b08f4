/*
 * Shows an xDSL account and its status line, and reads user and password back from the edits.
 * SetXdsl keeps the record in m_held and fills the controls; GetXdsl overlays the edits on that
 * copy, reports whether a byte differs and holds the result. As the record contains a password,
 * the working copies made here are overwritten after use.
 */
#include "framework/Framework.h"

#include "tessaly/pages/connectivity/PanelXdsl.h"

#include <cstring>
#include <string>

namespace {

// An edit's text into a field, zero-padded, at most size - 1 characters.
void EditToField(CWnd* panel, UINT id, char* field, size_t size)
{
    char text[256] = {};
    ::GetDlgItemTextA(panel->m_hWnd, static_cast<int>(id), text, sizeof(text));
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
    // The buffer may have held the password. SecureZeroMemory is used because a compiler may drop
    // a plain memset on memory that is not read again.
    SecureZeroMemory(text, sizeof(text));
}

}  // namespace

CPanelXdsl::CPanelXdsl() : CConnectivityPanel(IDD) {}

CPanelXdsl::~CPanelXdsl()
{
    SecureZeroMemory(m_held.password, sizeof(m_held.password));
}

BOOL CPanelXdsl::OnInitDialog()
{
    CFill fill(this);
    CConnectivityPanel::OnInitDialog();
    static const tagPlace places[] = {
        {IDC_ACCOUNT_USER_LABEL, 3, 10, 100, 13}, {IDC_ACCOUNT_PASSWORD_LABEL, 3, 34, 100, 13},
        {IDC_ACCOUNT_USER, 110, 5, 291, 20},      {IDC_ACCOUNT_PASSWORD, 110, 33, 291, 20},
        {IDC_XDSL_STATUS, 3, 65, 347, 13},
    };
    Place(places, sizeof(places) / sizeof(places[0]));
    SendDlgItemMessage(IDC_ACCOUNT_USER, EM_LIMITTEXT, kTypedChars, 0);
    SendDlgItemMessage(IDC_ACCOUNT_PASSWORD, EM_LIMITTEXT, kTypedChars, 0);
    return TRUE;
}

void CPanelXdsl::SetXdsl(tagXdslParm parm)
{
    m_held = parm;
    // parm is this function's own copy, so clearing it does not touch the caller's record; m_held
    // keeps the password until the destructor.
    SecureZeroMemory(parm.password, sizeof(parm.password));
    if (!m_hWnd)
        return;
    CFill fill(this);
    // A text from the recorder is shown whole (up to its field), even
    // beyond what the operator can type.
    SetDlgItemText(IDC_ACCOUNT_USER, FieldText(m_held.user, sizeof(m_held.user)).c_str());
    std::string password = FieldText(m_held.password, sizeof(m_held.password));
    SetDlgItemText(IDC_ACCOUNT_PASSWORD, password.c_str());
    SecureZeroMemory(&password[0], password.size());
    const std::string status = FieldText(m_held.statusText, sizeof(m_held.statusText));
    CString shown;
    // The match is exact, including the full stop that only the second text has. Other texts are
    // shown as received.
    if (status == "xDSL not activated")
        shown.LoadString(IDS_XDSL_NOT_ACTIVATED);
    else if (status == "xDSL not connected.")
        shown.LoadString(IDS_XDSL_NOT_CONNECTED);
    else
        shown = status.c_str();
    CString line;
    line.LoadString(IDS_XDSL_STATUS);
    line += " : ";
    line += shown;
    SetDlgItemText(IDC_XDSL_STATUS, line);
}

// Without a window the held record goes out as it is and the result is false. The status text is
// never read from the dialog. The copy in out still contains the password, and clearing it is left
// to the caller.
bool CPanelXdsl::GetXdsl(tagXdslParm* out)
{
    tagXdslParm now = m_held;
    if (m_hWnd) {
        EditToField(this, IDC_ACCOUNT_USER, now.user, sizeof(now.user));
        EditToField(this, IDC_ACCOUNT_PASSWORD, now.password, sizeof(now.password));
    }
    const bool changed = std::memcmp(&now, &m_held, sizeof(now)) != 0;
    m_held = now;
    if (out)
        *out = now;
    SecureZeroMemory(now.password, sizeof(now.password));
    return changed;
}

BOOL CPanelXdsl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == EN_CHANGE && (id == IDC_ACCOUNT_USER || id == IDC_ACCOUNT_PASSWORD))
        Changed();
    return CConnectivityPanel::OnCommand(wParam, lParam);
}
