/*
 * Converts between packed password and key lock words and the edits and lists that show them.
 * SetPasswords and SetKeyLock store a word and display it; GetPasswords and GetKeyLock read the
 * controls back and report whether the result differs from the stored word. Passwords are checked
 * against their re-entry first, and a mismatch leaves the stored words untouched. m_nFilling is
 * raised while code fills the controls, so that OnCommand doesn't take the filling for the
 * operator's changes.
 */
#include "framework/Framework.h"

#include "tessaly/pages/security/PanelLocalPasswords.h"

#include "tessaly/pages/TabbedSettingsPage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Four digits reach 9999 at most, so kNoPassword, 10000, can't be typed.
constexpr int kEditLimit = 4;

// A password or code as the edit shows it: empty for none.
void ShowNumber(CEdit& edit, uint16_t value, const char* format)
{
    char text[16] = {};
    if (value != CPanelLocalPasswords::kNoPassword)
        std::snprintf(text, sizeof(text), format, value);
    edit.SetWindowText(text);
    // The buffer held a password in clear, so it is wiped before the stack space is reused.
    SecureZeroMemory(text, sizeof(text));
}

}  // namespace

CPanelLocalPasswords::CPanelLocalPasswords(CTabbedSettingsPage* page) : CSettingsPanel(IDD), m_pPage(page) {}

CPanelLocalPasswords::~CPanelLocalPasswords()
{
    m_values = 0;
    m_keyLockValue = 0;
}

CFilterEdit& CPanelLocalPasswords::Edit(UINT id)
{
    switch (id) {
    case IDC_LOCAL_USER_PASSWORD: return m_userPassword;
    case IDC_LOCAL_USER_REENTER: return m_userAgain;
    case IDC_LOCAL_ADMIN_PASSWORD: return m_adminPassword;
    case IDC_LOCAL_ADMIN_REENTER: return m_adminAgain;
    // An id not listed above yields the unlock code's edit.
    default: return m_unlockCode;
    }
}

BOOL CPanelLocalPasswords::OnInitDialog()
{
    ++m_nFilling;
    CSettingsPanel::OnInitDialog();
    m_userSwitch.SubclassDlgItem(IDC_LOCAL_USER_SWITCH, this);
    m_adminSwitch.SubclassDlgItem(IDC_LOCAL_ADMIN_SWITCH, this);
    m_keyLock.SubclassDlgItem(IDC_KEY_LOCK, this);
    const UINT edits[] = {IDC_LOCAL_USER_PASSWORD, IDC_LOCAL_USER_REENTER, IDC_LOCAL_ADMIN_PASSWORD,
                          IDC_LOCAL_ADMIN_REENTER, IDC_UNLOCK_CODE};
    // Each edit has to be attached to its window before the limit can be set, because SetLimitText
    // sends a message to it.
    for (UINT id : edits) {
        CFilterEdit& edit = Edit(id);
        edit.SubclassDlgItem(id, this);
        edit.SetFilterMode(id == IDC_UNLOCK_CODE ? CFilterEdit::kOneToFour : CFilterEdit::kDigits);
        edit.SetLimitText(kEditLimit);
    }
    // Labels at the left, lists (21 high, their drop-down added) and edits
    // (20 high) at the right, in pixels.
    const struct {
        UINT id;
        int x, y, w, h;
    } places[] = {
        {IDC_LOCAL_USER_LABEL, 3, 3, 129, 13},           {IDC_LOCAL_USER_SWITCH, 141, 0, 116, 21 + 60},
        {IDC_LOCAL_USER_PASSWORD_LABEL, 2, 34, 129, 13}, {IDC_LOCAL_USER_PASSWORD, 140, 31, 116, 20},
        {IDC_LOCAL_USER_REENTER_LABEL, 2, 63, 129, 13},  {IDC_LOCAL_USER_REENTER, 140, 60, 116, 20},
        {IDC_LOCAL_ADMIN_LABEL, 3, 97, 129, 13},         {IDC_LOCAL_ADMIN_SWITCH, 141, 94, 116, 21 + 60},
        {IDC_LOCAL_ADMIN_PASSWORD_LABEL, 2, 127, 129, 13}, {IDC_LOCAL_ADMIN_PASSWORD, 140, 124, 116, 20},
        {IDC_LOCAL_ADMIN_REENTER_LABEL, 2, 157, 129, 13}, {IDC_LOCAL_ADMIN_REENTER, 140, 154, 116, 20},
        {IDC_KEY_LOCK_LABEL, 3, 190, 129, 13},           {IDC_KEY_LOCK, 141, 187, 116, 21 + 60},
        {IDC_UNLOCK_CODE_LABEL, 2, 221, 129, 13},        {IDC_UNLOCK_CODE, 140, 218, 116, 20},
    };
    for (const auto& p : places)
        if (CWnd* w = GetDlgItem(p.id))
            w->MoveWindow(p.x, p.y, p.w, p.h);
    // The key lock's items come from the string table.
    m_keyLock.ResetContent();
    // The selection index is used as the key lock state, so Off must stay at 0 and On at 1; a list
    // that sorts its items could break that.
    CString text;
    text.LoadString(IDS_OFF);
    m_keyLock.AddString(text);
    text.LoadString(IDS_ON);
    m_keyLock.AddString(text);
    --m_nFilling;
    return TRUE;
}

void CPanelLocalPasswords::SetPasswords(uint32_t flags, uint32_t values)
{
    m_flags = flags;
    m_values = values;
    ShowPasswords();
}

void CPanelLocalPasswords::ShowPasswords()
{
    if (!m_hWnd)
        return;
    ++m_nFilling;
    m_userSwitch.SetCurSel((m_flags & kUserOn) ? 1 : 0);
    m_adminSwitch.SetCurSel((m_flags & kAdminOn) ? 1 : 0);
    const uint16_t user = static_cast<uint16_t>(m_values & 0xFFFF);
    const uint16_t admin = static_cast<uint16_t>(m_values >> 16);
    // The edit and its re-entry are filled with the same value, so an untouched pair passes
    // CheckPasswords; 42 shows as 0042.
    ShowNumber(m_userPassword, user, "%04d");
    ShowNumber(m_userAgain, user, "%04d");
    ShowNumber(m_adminPassword, admin, "%04d");
    ShowNumber(m_adminAgain, admin, "%04d");
    --m_nFilling;
}

void CPanelLocalPasswords::SetKeyLock(uint32_t value)
{
    m_keyLockValue = value;
    if (!m_hWnd)
        return;
    ++m_nFilling;
    // A state the list does not hold leaves it without a selection.
    const uint16_t state = static_cast<uint16_t>(value & 0xFFFF);
    // State 5 in the two-item list gives -1, and GetKeyLock then returns the stored 5 instead of a
    // selection.
    m_keyLock.SetCurSel(state < m_keyLock.GetCount() ? state : -1);
    ShowNumber(m_unlockCode, static_cast<uint16_t>(value >> 16), "%d");
    --m_nFilling;
}

uint16_t CPanelLocalPasswords::EditNumber(CFilterEdit& edit) const
{
    char text[16] = {};
    if (edit.m_hWnd)
        ::GetWindowTextA(edit.m_hWnd, text, sizeof(text));
    // An empty edit means none, while a typed 0 is a real password of 0.
    uint16_t value = kNoPassword;
    if (text[0] != '\0') {
        const unsigned long number = std::strtoul(text, nullptr, 10);
        // Larger numbers are capped, because the cast alone would wrap: 65578 would become 42.
        value = static_cast<uint16_t>(number > 0xFFFF ? 0xFFFF : number);
    }
    SecureZeroMemory(text, sizeof(text));
    return value;
}

bool CPanelLocalPasswords::CheckPasswords(uint16_t user, uint16_t userAgain, uint16_t admin, uint16_t adminAgain)
{
    UINT message = 0;
    CWnd* focus = nullptr;
    // Numbers are compared, not texts, so 42 and 0042 match. The user pair is tested first, so
    // with two mismatches only that one is reported.
    if (user != userAgain) {
        message = IDS_PASSWORD_MISMATCH;
        focus = &m_userPassword;
    } else if (admin != adminAgain) {
        message = IDS_ADMIN_PASSWORDS_INVALID;
        focus = &m_adminPassword;
    }
    if (!message)
        return true;
    if (m_pPage)
        m_pPage->PanelMessageBox(message, MB_OK);
    if (focus->m_hWnd)
        focus->SetFocus();
    return false;
}

bool CPanelLocalPasswords::GetPasswords(uint32_t out[2])
{
    m_bRejected = false;
    // CB_ERR stands both for a list without a window and for one without a selection; the stored
    // bit decides in either case.
    const int userSel = m_userSwitch.m_hWnd ? m_userSwitch.GetCurSel() : CB_ERR;
    const int adminSel = m_adminSwitch.m_hWnd ? m_adminSwitch.GetCurSel() : CB_ERR;
    const uint16_t user = EditNumber(m_userPassword);
    const uint16_t userAgain = EditNumber(m_userAgain);
    const uint16_t admin = EditNumber(m_adminPassword);
    const uint16_t adminAgain = EditNumber(m_adminAgain);
    if (!CheckPasswords(user, userAgain, admin, adminAgain)) {
        m_bRejected = true;
        // The held values are returned, not the typed ones, so a caller that goes on to send them
        // sends what the panel already had.
        out[0] = m_flags;
        out[1] = m_values;
        return false;
    }
    // A switch without a selection keeps the bit read.
    uint32_t flags = 0;
    if (userSel == CB_ERR ? (m_flags & kUserOn) != 0 : userSel == 1)
        flags |= kUserOn;
    if (adminSel == CB_ERR ? (m_flags & kAdminOn) != 0 : adminSel == 1)
        flags |= kAdminOn;
    // Administrator 1234 with an empty user password gives 0x04D22710.
    const uint32_t values = (uint32_t{admin} << 16) | user;
    const bool changed = flags != m_flags || values != m_values;
    m_flags = flags;
    m_values = values;
    out[0] = flags;
    out[1] = values;
    // Shown again so that the edits take the padded form, such as 42 turning into 0042.
    ShowPasswords();
    return changed;
}

bool CPanelLocalPasswords::GetKeyLock(uint16_t out[2])
{
    const int sel = m_keyLock.m_hWnd ? m_keyLock.GetCurSel() : CB_ERR;
    out[0] = sel == CB_ERR ? static_cast<uint16_t>(m_keyLockValue & 0xFFFF) : static_cast<uint16_t>(sel);
    out[1] = EditNumber(m_unlockCode);
    // Code 123 with state 1 packs to 0x007B0001, the same layout SetKeyLock stored.
    return ((uint32_t{out[1]} << 16) | out[0]) != m_keyLockValue;
}

BOOL CPanelLocalPasswords::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (!m_nFilling) {
        const UINT code = HIWORD(wParam);
        const UINT id = LOWORD(wParam);
        // Lists count when their selection changes and edits when their text does; other notices
        // pass to the base class without marking anything.
        const bool list = code == CBN_SELCHANGE &&
                          (id == IDC_LOCAL_USER_SWITCH || id == IDC_LOCAL_ADMIN_SWITCH || id == IDC_KEY_LOCK);
        const bool edit = code == EN_CHANGE && (id == IDC_LOCAL_USER_PASSWORD || id == IDC_LOCAL_USER_REENTER ||
                                                id == IDC_LOCAL_ADMIN_PASSWORD || id == IDC_LOCAL_ADMIN_REENTER ||
                                                id == IDC_UNLOCK_CODE);
        if (list || edit)
            Modified();
    }
    return CSettingsPanel::OnCommand(wParam, lParam);
}
