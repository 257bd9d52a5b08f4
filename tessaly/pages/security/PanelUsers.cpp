/*
 * Presents a user table as rows of account controls and a grid of rights, and turns them back into
 * a table. SetUsers keeps the table and camera states, and ShowUsers fills the controls from them;
 * UpdateRow then greys whatever the in-use boxes and cameras rule out. GetUsers validates the
 * accounts, starts from the held table and overwrites the parts the panel shows. Until then an
 * edited right exists only as its cell's image index, to which 2 is added when the cell is greyed.
 * Names and passwords are scrambled in the table and clear in the controls.
 */
#include "framework/Framework.h"

#include "tessaly/pages/security/PanelUsers.h"

#include "protocol/DeviceUtil.h"
#include "tessaly/pages/SettingsGrid.h"
#include "tessaly/pages/TabbedSettingsPage.h"

#include <cstring>

namespace {

constexpr int kFieldSize = 16;
// One less than the field size, so a typed text leaves room for a terminating zero.
constexpr int kEditLimit = 15;
constexpr uint16_t kAdministratorFlags = 0xFFFF;

// Camera n (from 1) is bit (n-1) mod 8 of byte 7 - (n-1) div 8.
int RightsByte(int camera) { return 7 - (camera - 1) / 8; }
// Camera 10 is bit 1, value 0x02, of byte 6; camera 1 is value 0x01 of byte 7.
uint8_t RightsBit(int camera) { return static_cast<uint8_t>(1u << ((camera - 1) % 8)); }

// A received field in clear, cut at its first zero or after 16 bytes.
CString FieldText(const char scrambled[kFieldSize])
{
    // The extra byte ends the text when all 16 received bytes are used.
    char clear[kFieldSize + 1] = {};
    std::memcpy(clear, scrambled, kFieldSize);
    UnscrambleField16(clear);
    clear[kFieldSize] = '\0';
    CString text(clear);
    SecureZeroMemory(clear, sizeof(clear));
    return text;
}

}  // namespace

CPanelUsers::CPanelUsers(CTabbedSettingsPage* page) : CSettingsPanel(IDD), m_pPage(page) {}

CPanelUsers::~CPanelUsers()
{
    SecureZeroMemory(&m_table, sizeof(m_table));
}

BOOL CPanelUsers::OnInitDialog()
{
    ++m_nFilling;
    CSettingsPanel::OnInitDialog();
    // The column captions; a longer "Use" (a translation) gets more room.
    CString use;
    if (CWnd* w = GetDlgItem(IDC_USERS_USE_CAPTION)) {
        w->GetWindowText(use);
        if (use.GetLength() > 5)
            w->MoveWindow(45, 2, 50, 13);
        else
            w->MoveWindow(65, 2, 30, 13);
    }
    const struct {
        UINT id;
        int x;
    } captions[] = {{IDC_USERS_NAME_CAPTION, 95}, {IDC_USERS_PASSWORD_CAPTION, 199}, {IDC_USERS_REENTER_CAPTION, 302}};
    for (const auto& c : captions)
        if (CWnd* w = GetDlgItem(c.id))
            w->MoveWindow(c.x, 2, 104, 13);
    // Red marks the transparent pixels. The cells use index 0 for unchecked, 1 for checked, and 2
    // and 3 for the same two greyed.
    m_images.Create(IDB_GRID_CHECKS, 16, 2, RGB(255, 0, 0));
    SetSettingsGridLook(m_grid, TRUE, FALSE);
    m_grid.Create(CRect(0, 150, 482, 252), this, kGridId, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
    CreateRowControls();
    SetupGrid();
    --m_nFilling;
    return TRUE;
}

void CPanelUsers::CreateRowControls()
{
    CFont* font = GetFont();
    for (int r = 0; r < kAccounts; ++r) {
        const UINT row = static_cast<UINT>(r);
        // Rows are 23 pixels apart; row 3 sits at 27 + 69 = 96, and its label two pixels lower.
        const int y = 27 + 23 * r;
        CString label;
        if (r == 0) {
            label.LoadString(IDS_ADMIN_ROW);
        } else {
            label.LoadString(IDS_USER_ROW);
            label.AppendFormat("%d", r);
        }
        m_label[r].Create(label, WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(0, 29 + 23 * r, 60, 29 + 23 * r + 18), this,
                          IDC_USERS_ROW_LABEL + row);
        // BS_CHECKBOX doesn't toggle by itself; OnCommand flips the mark when the box is clicked.
        m_inUse[r].Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, CRect(73, y, 93, y + 18), this,
                          IDC_USERS_IN_USE + row);
        const DWORD edit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
        m_name[r].Create(edit, CRect(95, y, 195, y + 18), this, IDC_USERS_NAME + row);
        m_password[r].Create(edit | ES_PASSWORD, CRect(200, y, 300, y + 18), this, IDC_USERS_PASSWORD + row);
        m_reEntry[r].Create(edit | ES_PASSWORD, CRect(305, y, 405, y + 18), this, IDC_USERS_REENTER + row);
        CWnd* controls[] = {&m_label[r], &m_inUse[r], &m_name[r], &m_password[r], &m_reEntry[r]};
        for (CWnd* w : controls)
            if (w->m_hWnd && font)
                w->SetFont(font);
        m_name[r].SetLimitText(kEditLimit);
        m_password[r].SetLimitText(kEditLimit);
        m_reEntry[r].SetLimitText(kEditLimit);
    }
    // The administrator account is always in use and keeps its name.
    m_inUse[0].EnableWindow(FALSE);
    m_name[0].EnableWindow(FALSE);
}

bool CPanelUsers::SetupGrid()
{
    if (!m_grid.m_hWnd)
        return false;
    m_grid.SetImageList(&m_images);
    // A grid that can't take its size stays unfilled; ShowUsers, UpdateRow and GetUsers test its
    // dimensions before they touch cells.
    if (!SetSettingsGridSize(m_grid, kGridRows, kGridColumns))
        return false;
    m_grid.SetPasswordColumn(3, 4);
    m_grid.SetEditFlags(false, false);
    for (int r = 0; r < kGridRows; ++r)
        m_grid.SetRowHeight(r, 20);
    m_grid.SetColumnWidth(0, 100);
    m_grid.SetColumnWidth(kColumnRL, 60);
    m_grid.SetColumnWidth(kColumnPB, 60);
    for (int c = kFirstCameraColumn; c < kGridColumns; ++c)
        m_grid.SetColumnWidth(c, 65);
    CString text;
    for (int r = 1; r < kGridRows; ++r) {
        text.LoadString(IDS_USER_ROW);
        text.AppendFormat("%d", r);
        m_grid.SetItemText(r, 0, text);
    }
    text.LoadString(IDS_RIGHT_RL);
    m_grid.SetItemText(0, kColumnRL, text);
    text.LoadString(IDS_RIGHT_PB);
    m_grid.SetItemText(0, kColumnPB, text);
    for (int c = kFirstCameraColumn; c < kGridColumns; ++c) {
        text.LoadString(IDS_CAMERA_COLUMN);
        // Column 3 gets number 1. The fixed 2 agrees with the cell layout only while
        // kFirstCameraColumn is 3.
        text.AppendFormat("%d", c - 2);
        m_grid.SetItemText(0, c, text);
    }
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c) {
            m_grid.SetItemFormat(r, c, kSettingsCellFormat);
            // Rights start unchecked, as image 0; captions get no image, which keeps OnNotify from
            // toggling them.
            if (r > 0 && c > 0)
                m_grid.SetItemImage(r, c, 0);
        }
    m_grid.MoveWindow(0, 150, 482, 102);
    m_grid.ResetScrollBars();
    return true;
}

void CPanelUsers::SetUsers(tagUserCameraInfo cameras, tagUserTableParm table)
{
    m_cameras = cameras;
    m_table = table;
    // The table came by value, so this wipes the parameter's copy, not the one just stored.
    SecureZeroMemory(&table, sizeof(table));
    ShowUsers();
}

void CPanelUsers::ShowUsers()
{
    if (!m_hWnd)
        return;
    ++m_nFilling;
    for (int r = 0; r < kAccounts; ++r) {
        // Fields come in pairs, name then password: account 2 uses fields 4 and 5.
        CString name = FieldText(m_table.fields[2 * r]);
        CString password = FieldText(m_table.fields[2 * r + 1]);
        m_name[r].SetWindowText(name);
        m_password[r].SetWindowText(password);
        // The re-entry gets the same text, so an account nobody touched passes the re-entry check.
        m_reEntry[r].SetWindowText(password);
        // The characters are overwritten before the string is cut to length 0, because the wipe
        // needs the old length.
        SecureZeroMemory(password.GetBuffer(0), static_cast<size_t>(password.GetLength()));
        password.ReleaseBuffer(0);
        // Set before the grid is filled because UpdateRow reads this box to decide what is greyed.
        m_inUse[r].SetCheck((m_table.flags[r] & kInUse) ? BST_CHECKED : BST_UNCHECKED);
    }
    if (m_grid.m_hWnd && m_grid.GetRowCount() == kGridRows && m_grid.GetColumnCount() == kGridColumns) {
        for (int r = 1; r < kAccounts; ++r) {
            const uint16_t flags = m_table.flags[r];
            m_grid.SetItemImage(r, kColumnRL, (flags & kRightRL) ? 1 : 0);
            m_grid.SetItemImage(r, kColumnPB, (flags & kRightPB) ? 1 : 0);
            for (int camera = 1; camera <= kCameraColumns; ++camera) {
                const bool right = (m_table.rights[r][RightsByte(camera)] & RightsBit(camera)) != 0;
                // A camera not in use shows its right greyed.
                const int image = (right ? 1 : 0) + (m_cameras.inUse[camera - 1] ? 0 : 2);
                // A right on an unused camera gives 1 + 2 = 3.
                m_grid.SetItemImage(r, kFirstCameraColumn + camera - 1, image);
            }
            UpdateRow(r);
        }
    }
    --m_nFilling;
}

void CPanelUsers::UpdateRow(int row)
{
    if (row < 0 || row >= kAccounts || !m_hWnd)
        return;
    const bool inUse = m_inUse[row].GetCheck() == BST_CHECKED;
    // Row 0 is the administrator: its box and name stay disabled, its password edits stay open,
    // and the grid's row 0 holds captions, not rights.
    if (row > 0) {
        m_name[row].EnableWindow(inUse ? TRUE : FALSE);
        m_password[row].EnableWindow(inUse ? TRUE : FALSE);
        m_reEntry[row].EnableWindow(inUse ? TRUE : FALSE);
    }
    if (row == 0 || !m_grid.m_hWnd || m_grid.GetRowCount() != kGridRows)
        return;
    for (int c = kColumnRL; c < kGridColumns; ++c) {
        const int image = m_grid.GetItemImage(row, c);
        // The mark is read from the image and written back with new greying, so it survives: for a
        // camera in use, clearing the in-use box turns 1 into 3, and setting it again turns 3 back
        // into 1.
        const bool checked = Checked(image);
        const bool cameraOff = c >= kFirstCameraColumn && !m_cameras.inUse[c - kFirstCameraColumn];
        const bool enabled = inUse && !cameraOff;
        m_grid.SetItemImage(row, c, (checked ? 1 : 0) + (enabled ? 0 : 2));
        m_grid.RedrawCell(row, c);
    }
}

CString CPanelUsers::Text(const CEdit& edit) const
{
    CString text;
    // An edit without a window reads as empty, which CheckUsers treats as a missing name.
    if (edit.m_hWnd)
        edit.GetWindowText(text);
    return text;
}

bool CPanelUsers::IsNameDuplicated(int row, const CString& name) const
{
    // Accounts not in use take part as well, and the comparison is exact, so names that differ
    // only in case count as different.
    for (int r = 0; r < kAccounts; ++r)
        if (r != row && Text(m_name[r]) == name)
            return true;
    return false;
}

bool CPanelUsers::CheckUsers()
{
    // Accounts are checked whether in use or not, and the first fault ends the search, so one
    // message is shown.
    for (int r = 0; r < kAccounts; ++r) {
        const CString name = Text(m_name[r]);
        UINT message = 0;
        CWnd* focus = nullptr;
        if (name.IsEmpty()) {
            message = IDS_USER_NAME_EMPTY;
            focus = &m_name[r];
        } else if (IsNameDuplicated(r, name)) {
            message = IDS_USER_NAME_DUPLICATED;
            focus = &m_name[r];
        } else {
            CString password = Text(m_password[r]);
            CString again = Text(m_reEntry[r]);
            const bool same = password == again;
            // The comparison result is kept in a variable because the wipe destroys both texts.
            SecureZeroMemory(password.GetBuffer(0), static_cast<size_t>(password.GetLength()));
            SecureZeroMemory(again.GetBuffer(0), static_cast<size_t>(again.GetLength()));
            if (!same) {
                message = r == 0 ? IDS_ADMIN_PASSWORDS_INVALID : IDS_PASSWORD_MISMATCH;
                focus = &m_reEntry[r];
            }
        }
        if (message) {
            if (m_pPage)
                m_pPage->PanelMessageBox(message, MB_OK);
            // The administrator's name edit is disabled; the focus goes
            // there all the same when it is the offending control.
            if (focus->m_hWnd)
                ::SetFocus(focus->m_hWnd);
            return false;
        }
    }
    return true;
}

bool CPanelUsers::GetUsers(tagUserTableParm* out, char* administratorPassword)
{
    m_bRejected = false;
    if (!CheckUsers()) {
        // On refusal out and administratorPassword are left as the caller set them.
        m_bRejected = true;
        return false;
    }
    tagUserTableParm now = m_table;
    for (int r = 0; r < kAccounts; ++r) {
        CString texts[2] = {Text(m_name[r]), Text(m_password[r])};
        for (int f = 0; f < 2; ++f) {
            char* field = now.fields[2 * r + f];
            // Zeroed first, so a shorter text is padded and nothing of the old field remains
            // behind it: a 3-character name leaves 13 zeros.
            std::memset(field, 0, kFieldSize);
            const int length = texts[f].GetLength();
            std::memcpy(field, static_cast<LPCSTR>(texts[f]), static_cast<size_t>(length < kFieldSize ? length : kFieldSize));
            // Taken before ScrambleField16 changes the field in place, since the caller needs the
            // clear password.
            if (r == 0 && f == 1 && administratorPassword)
                std::memcpy(administratorPassword, field, kFieldSize);
            ScrambleField16(field);
            SecureZeroMemory(texts[f].GetBuffer(0), static_cast<size_t>(length));
        }
    }
    // Account 0 gets all sixteen flag bits set, whatever was read.
    now.flags[0] = kAdministratorFlags;
    const bool gridReady = m_grid.m_hWnd && m_grid.GetRowCount() == kGridRows && m_grid.GetColumnCount() == kGridColumns;
    for (int r = 1; r < kAccounts; ++r) {
        // Bits the panel does not show go back as they were read.
        uint16_t flags = static_cast<uint16_t>(m_table.flags[r] & ~(kInUse | kRightRL | kRightPB));
        if (m_inUse[r].GetCheck() == BST_CHECKED)
            flags |= kInUse;
        if (gridReady && Checked(m_grid.GetItemImage(r, kColumnRL)))
            flags |= kRightRL;
        if (gridReady && Checked(m_grid.GetItemImage(r, kColumnPB)))
            flags |= kRightPB;
        now.flags[r] = flags;
        for (int camera = 1; camera <= kCameraColumns; ++camera) {
            uint8_t& byte = now.rights[r][RightsByte(camera)];
            // The camera's bit is cleared, then set again if its cell is checked; for camera 10
            // the mask is 0xFD. The byte's other bits are not touched.
            byte = static_cast<uint8_t>(byte & ~RightsBit(camera));
            // A greyed cell still counts.
            if (gridReady && Checked(m_grid.GetItemImage(r, kFirstCameraColumn + camera - 1)))
                byte = static_cast<uint8_t>(byte | RightsBit(camera));
        }
    }
    const bool changed = std::memcmp(&now, &m_table, sizeof(now)) != 0;
    m_table = now;
    *out = now;
    SecureZeroMemory(&now, sizeof(now));
    return changed;
}

BOOL CPanelUsers::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (!m_nFilling) {
        if (code == BN_CLICKED && id >= IDC_USERS_IN_USE && id < IDC_USERS_IN_USE + kAccounts) {
            const int row = static_cast<int>(id - IDC_USERS_IN_USE);
            // UpdateRow reads the new mark, so the toggle must come first. SetCheck sends no click
            // notice, so this doesn't re-enter OnCommand.
            m_inUse[row].SetCheck(m_inUse[row].GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
            UpdateRow(row);
            Modified();
            return TRUE;
        }
        const bool edit = (id >= IDC_USERS_NAME && id < IDC_USERS_NAME + kAccounts) ||
                          (id >= IDC_USERS_PASSWORD && id < IDC_USERS_PASSWORD + kAccounts) ||
                          (id >= IDC_USERS_REENTER && id < IDC_USERS_REENTER + kAccounts);
        if (code == EN_CHANGE && edit)
            Modified();
    }
    return CSettingsPanel::OnCommand(wParam, lParam);
}

BOOL CPanelUsers::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->idFrom == kGridId && header->code == GN_BEGINEDIT) {
        auto* notify = reinterpret_cast<tagGridNotify*>(lParam);
        // Column 0 holds the row captions, and its notices go to the base class.
        if (notify->col >= 1) {
            if (notify->row >= 1) {
                const int image = m_grid.GetItemImage(notify->row, notify->col);
                // A greyed cell, and a caption cell without image, stay.
                if (image == 0 || image == 1) {
                    // 1 - image swaps 0 and 1; the changed right is stored nowhere else until
                    // GetUsers reads the cell.
                    m_grid.SetItemImage(notify->row, notify->col, 1 - image);
                    m_grid.RedrawCell(notify->row, notify->col);
                    Modified();
                }
            }
            // The nonzero answer keeps the in-place editor shut, for greyed cells and the caption
            // row as well.
            if (pResult)
                *pResult = 1;
            return TRUE;
        }
    }
    return CSettingsPanel::OnNotify(wParam, lParam, pResult);
}
