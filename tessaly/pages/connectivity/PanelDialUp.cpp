/*
 * Edits the dial-up account, line settings and script, the script in a grid of numbered lines
 * under a header row. SetDialUp stores the record and ShowDialUp spreads it over the controls
 * under a CFill, so that filling does not count as an edit. Notices from the controls meet in
 * OperatorChanged, which sets the flag that decides whether GetDialUp reads the controls at all or
 * returns the held record untouched.
 */
#include "framework/Framework.h"

#include "tessaly/pages/connectivity/PanelDialUp.h"

#include "tessaly/pages/SettingsGrid.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A command's place in this table is the number stored in the record, so the order must not
// change: 0 is the end command and 7 the delay.
constexpr UINT kCommandTexts[CPanelDialUp::kCommandCount] = {
    IDS_SCRIPT_END,     IDS_SCRIPT_WAIT_FOR, IDS_SCRIPT_WAIT_PROMPT,   IDS_SCRIPT_SEND,
    IDS_SCRIPT_SEND_CR, IDS_SCRIPT_SEND_ID,  IDS_SCRIPT_SEND_PASSWORD, IDS_SCRIPT_DELAY,
};
constexpr size_t kNameBlock = 64;

void TextToField(const char* text, char* field, size_t size)
{
    // Clearing the whole field first ends the text, cut to size - 1 characters, and leaves no old
    // bytes behind it for the comparison in GetDialUp to find. The size must be at least 1.
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

std::string DlgText(HWND panel, UINT id)
{
    char text[256] = {};
    ::GetDlgItemTextA(panel, static_cast<int>(id), text, sizeof(text));
    // Texts over 255 characters are cut by the buffer. It is wiped because the password passes
    // through here too; the returned string is the caller's to wipe.
    std::string out = text;
    SecureZeroMemory(text, sizeof(text));
    return out;
}

}  // namespace

CPanelDialUp::CPanelDialUp() : CConnectivityPanel(IDD) {}

CPanelDialUp::~CPanelDialUp()
{
    // The command names go before the panel.
    for (char*& name : m_commandNames) {
        delete[] name;
        name = nullptr;
    }
    SecureZeroMemory(m_held.password, sizeof(m_held.password));
}

BOOL CPanelDialUp::OnInitDialog()
{
    CFill fill(this);
    CConnectivityPanel::OnInitDialog();
    m_prefix.SubclassDlgItem(IDC_DIALUP_PREFIX, this);
    m_script.SubclassDlgItem(IDC_DIALUP_SCRIPT, this);
    m_phone.SubclassDlgItem(IDC_DIALUP_PHONE, this);
    m_assigned.SubclassDlgItem(IDC_DIALUP_ASSIGNED, this);
    static const tagPlace places[] = {
        {IDC_ACCOUNT_USER_LABEL, 8, 8, 102, 13},      {IDC_ACCOUNT_PASSWORD_LABEL, 8, 36, 102, 13},
        {IDC_DIALUP_ASSIGNED_LABEL, 8, 63, 110, 13},  {IDC_DIALUP_PHONE_LABEL, 8, 94, 102, 13},
        {IDC_DIALUP_PREFIX_LABEL, 8, 122, 102, 13},   {IDC_DIALUP_DISCONNECT_LABEL, 8, 150, 102, 13},
        {IDC_DIALUP_SCRIPT_LABEL, 8, 179, 102, 13},   {IDC_ACCOUNT_USER, 129, 5, 174, 20},
        {IDC_ACCOUNT_PASSWORD, 129, 33, 174, 20},     {IDC_DIALUP_ASSIGNED, 129, 60, 174, 20},
        {IDC_DIALUP_PHONE, 129, 88, 174, 23},         {IDC_DIALUP_DISCONNECT, 129, 145, 174, 23},
        {IDC_DIALUP_PREFIX, 129, 117, 174, 21 + 120}, {IDC_DIALUP_SCRIPT, 129, 176, 174, 21 + 60},
        {IDC_DIALUP_DISCONNECT_SPIN, 285, 145, 16, 23},
    };
    Place(places, sizeof(places) / sizeof(places[0]));
    // These limits hold for typing; TextToField cuts to the record's field sizes in any case.
    SendDlgItemMessage(IDC_ACCOUNT_USER, EM_LIMITTEXT, 127, 0);
    SendDlgItemMessage(IDC_ACCOUNT_PASSWORD, EM_LIMITTEXT, 63, 0);
    SendDlgItemMessage(IDC_DIALUP_PHONE, EM_LIMITTEXT, 31, 0);
    m_assigned.EnableWindow(FALSE);
    SendDlgItemMessage(IDC_DIALUP_DISCONNECT_SPIN, UDM_SETBUDDY,
                       reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_DIALUP_DISCONNECT)), 0);
    // The range is that of the 16-bit disconnect time, and GetDialUp passes over larger typed
    // values.
    SendDlgItemMessage(IDC_DIALUP_DISCONNECT_SPIN, UDM_SETRANGE32, 0, 65535);

    for (int i = 0; i < kCommandCount; ++i) {
        m_commandNames[i] = new char[kNameBlock]();
        CString text;
        text.LoadString(kCommandTexts[i]);
        // The grid offers these copies and ActionIndex compares with them, so a name cut at 63
        // characters still matches.
        lstrcpynA(m_commandNames[i], text, static_cast<int>(kNameBlock));
    }
    SetSettingsGridLook(m_grid, TRUE, TRUE);
    // A panel without its grid still opens; ShowDialUp and GetDialUp test m_grid.m_hWnd before
    // using it.
    if (!m_grid.Create(CRect(5, 233, 5 + 460, 233 + 178), this, kGridId, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP))
        return TRUE;
    if (!SetSettingsGridSize(m_grid, kScriptLines + 1, 3))
        return TRUE;
    const UINT headers[3] = {IDS_SCRIPT_NO, IDS_SCRIPT_COMMAND, IDS_SCRIPT_ARGUMENT};
    for (int col = 0; col < 3; ++col) {
        CString text;
        text.LoadString(headers[col]);
        m_grid.SetItemText(0, col, text);
    }
    for (int row = 1; row <= kScriptLines; ++row) {
        char number[8];
        std::snprintf(number, sizeof(number), "%d", row);
        m_grid.SetItemText(row, 0, number);
    }
    const char* names[kCommandCount];
    for (int i = 0; i < kCommandCount; ++i)
        names[i] = m_commandNames[i];
    m_grid.SetColumnOptions(1, names, kCommandCount);
    m_grid.SetColumnWidth(0, 50);
    m_grid.SetColumnWidth(1, 110);
    m_grid.SetColumnWidth(2, 298);
    return TRUE;
}

void CPanelDialUp::SetDialUp(tagDialUpParm parm)
{
    m_held = parm;
    // The parameter is a copy by value, so its password is wiped once m_held has it.
    SecureZeroMemory(parm.password, sizeof(parm.password));
    m_bOperatorChanged = false;
    ShowDialUp();
}

void CPanelDialUp::ShowDialUp()
{
    if (!m_hWnd)
        return;
    CFill fill(this);
    SetDlgItemText(IDC_ACCOUNT_USER, FieldText(m_held.user, sizeof(m_held.user)).c_str());
    std::string password = FieldText(m_held.password, sizeof(m_held.password));
    SetDlgItemText(IDC_ACCOUNT_PASSWORD, password.c_str());
    SecureZeroMemory(&password[0], password.size());
    SetDlgItemText(IDC_DIALUP_PHONE, FieldText(m_held.phone, sizeof(m_held.phone)).c_str());
    m_assigned.SetAddress(m_held.assignedAddress);
    // Item 0 stands for 255 and item n + 1 for prefix n: 9 selects item 10, and GetDialUp turns
    // item 10 back into 9.
    Select(m_prefix, m_held.dialPrefix == 255 ? 0 : m_held.dialPrefix + 1);
    Select(m_script, m_held.script);
    SetDlgItemInt(IDC_DIALUP_DISCONNECT, m_held.disconnectTime, FALSE);
    if (m_grid.m_hWnd) {
        for (int line = 0; line < kScriptLines; ++line) {
            const int row = line + 1;
            if (m_held.commands[line] < kCommandCount)
                m_grid.SetItemText(row, 1, m_commandNames[m_held.commands[line]]);
            m_grid.SetItemText(row, 2, FieldText(m_held.arguments[line], sizeof(m_held.arguments[line])).c_str());
            m_grid.SetItemFormat(row, 1, kSettingsCellFormat);
            m_grid.SetItemFormat(row, 2, kSettingsCellFormat);
        }
        m_grid.ResetScrollBars();
    }
}

bool CPanelDialUp::CheckTelephone()
{
    // An empty number passes, since the loop finds no character to refuse.
    const std::string phone = DlgText(m_hWnd, IDC_DIALUP_PHONE);
    for (char c : phone) {
        if (c < '0' || c > '9') {
            Message(IDS_PHONE_DIGITS_ONLY);
            m_phone.SetFocus();
            return false;
        }
    }
    return true;
}

uint8_t CPanelDialUp::ActionIndex(const char* text) const
{
    for (int i = 0; i < kCommandCount; ++i)
        if (m_commandNames[i] && text && std::strcmp(m_commandNames[i], text) == 0)
            return static_cast<uint8_t>(i);
    // No match gives 0, the same as the end command, so GetDialUp asks IsCommandName first for a
    // cell with text.
    return 0;
}

bool CPanelDialUp::IsCommandName(const char* text) const
{
    for (int i = 0; i < kCommandCount; ++i)
        if (m_commandNames[i] && text && std::strcmp(m_commandNames[i], text) == 0)
            return true;
    return false;
}

bool CPanelDialUp::GetDialUp(tagDialUpParm* out)
{
    m_bRefused = false;
    // Untouched, the part goes back exactly as it was read: nothing of it
    // is lost on the way through controls that cannot show it.
    if (!m_hWnd || !m_bOperatorChanged) {
        if (out)
            *out = m_held;
        return false;
    }
    if (!CheckTelephone()) {
        // The held record goes out and m_bOperatorChanged stays set, so the next call checks the
        // number again; m_bRefused tells this false from one that means no change.
        m_bRefused = true;
        if (out)
            *out = m_held;
        return false;
    }
    // Starting from the held record means that a list with nothing selected keeps its field.
    tagDialUpParm now = m_held;
    std::string text = DlgText(m_hWnd, IDC_ACCOUNT_USER);
    TextToField(text.c_str(), now.user, sizeof(now.user));
    text = DlgText(m_hWnd, IDC_ACCOUNT_PASSWORD);
    TextToField(text.c_str(), now.password, sizeof(now.password));
    SecureZeroMemory(&text[0], text.size());
    text = DlgText(m_hWnd, IDC_DIALUP_PHONE);
    TextToField(text.c_str(), now.phone, sizeof(now.phone));
    DWORD assigned = 0;
    m_assigned.GetAddress(assigned);
    now.assignedAddress = assigned;
    const int prefix = m_prefix.GetCurSel();
    if (prefix >= 0)
        now.dialPrefix = prefix == 0 ? 255 : static_cast<uint8_t>(prefix - 1);
    BOOL ok = FALSE;
    const UINT seconds = GetDlgItemInt(IDC_DIALUP_DISCONNECT, &ok, FALSE);
    // An empty or unreadable number, or one such as 70000, leaves the held time in place.
    if (ok && seconds <= 65535)
        now.disconnectTime = static_cast<uint16_t>(seconds);
    if (m_script.GetCurSel() >= 0)
        now.script = static_cast<uint8_t>(m_script.GetCurSel());
    if (m_grid.m_hWnd) {
        for (int line = 0; line < kScriptLines && line + 1 < m_grid.GetRowCount(); ++line) {
            const CString command = m_grid.GetItemText(line + 1, 1);
            // An empty cell reads as "End" (0), except that a command this
            // program has no name for stays as read while its cell is
            // empty; a text that names no command changes nothing.
            if (command.IsEmpty() ? m_held.commands[line] < kCommandCount : IsCommandName(command))
                now.commands[line] = ActionIndex(command);
            TextToField(m_grid.GetItemText(line + 1, 2), now.arguments[line], sizeof(now.arguments[line]));
        }
    }
    // The comparison is by bytes: retyping the same text yields no change, given that the held
    // field was zero after its text.
    const bool changed = std::memcmp(&now, &m_held, sizeof(now)) != 0;
    m_held = now;
    m_bOperatorChanged = false;
    if (out)
        *out = now;
    SecureZeroMemory(now.password, sizeof(now.password));
    return changed;
}

void CPanelDialUp::OperatorChanged()
{
    if (IsFilling())
        return;
    // Stays set until SetDialUp or a completed GetDialUp clears it; Changed just informs the page.
    m_bOperatorChanged = true;
    Changed();
}

BOOL CPanelDialUp::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT code = HIWORD(wParam);
    // A nonzero lParam marks a control as the sender, not a menu or accelerator, so the panel's
    // edits and lists are covered without naming their ids.
    if (lParam && (code == EN_CHANGE || code == CBN_SELCHANGE))
        OperatorChanged();
    return CConnectivityPanel::OnCommand(wParam, lParam);
}

BOOL CPanelDialUp::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // These three report by WM_NOTIFY. UDN_DELTAPOS arrives before the spin moves, but the value
    // itself is read later, in GetDialUp.
    if (header && ((header->idFrom == kGridId && header->code == GN_ENDEDIT) ||
                   (header->idFrom == IDC_DIALUP_ASSIGNED && header->code == static_cast<UINT>(IPN_FIELDCHANGED)) ||
                   (header->idFrom == IDC_DIALUP_DISCONNECT_SPIN && header->code == static_cast<UINT>(UDN_DELTAPOS))))
        OperatorChanged();
    return CConnectivityPanel::OnNotify(wParam, lParam, pResult);
}
