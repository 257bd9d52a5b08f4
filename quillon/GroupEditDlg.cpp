/*
 * Runs the dialog that adds a camera group or edits an existing one in the list it is handed.
 * OnInitDialog builds the check-box tree, and OnOK turns its ticks into one group record and
 * stores it. Groups are looked up by name, so the name given at construction is kept apart from
 * the typed one and serves as the key of the record to replace. The dialog leaves the list alone
 * until the end of OnOK, so a cancel has nothing to undo.
 */
#include "framework/Framework.h"

#include "quillon/GroupEditDlg.h"

#include "quillon/RecorderTable.h"

#include <cstring>

namespace {

constexpr UINT kAddTitle = 61106, kEditTitle = 61107;
constexpr UINT kNoNameString = 61113;
constexpr UINT kDuplicateString = 61114;
constexpr UINT kNoChannelString = 61115;

// The copy has one byte more than the field, so a name that fills all 32 bytes still ends in a
// zero.
CString GroupName(const tagGroupRecord& group)
{
    char name[sizeof group.szName + 1] = {};
    std::memcpy(name, group.szName, sizeof group.szName);
    return CString(name);
}

}  // namespace

BEGIN_MESSAGE_MAP(CGroupEditDlg, CDialog)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CGroupEditDlg::CGroupEditDlg(CGroupList* groups, CRecorderTable* table, LPCSTR name, CWnd* parent)
    : CDialog(IDD_GROUP_EDIT, parent), m_pGroups(groups), m_pTable(table), m_strName(name ? name : ""),
      m_strPrevious(m_strName), m_bEditing(!m_strName.IsEmpty())
{
}

CGroupEditDlg::~CGroupEditDlg() = default;

// Gives the index of the first group with this name, or -1 when none has it or there is no list.
int CGroupEditDlg::FindGroup(const CString& name) const
{
    for (int g = 0; m_pGroups && g < m_pGroups->GetCount(); ++g)
        if (GroupName(m_pGroups->Group(g)) == name)
            return g;
    return -1;
}

int CGroupEditDlg::Ask(UINT text, UINT type)
{
    // With a handler set, neither the string table nor a message box is touched.
    if (m_ask)
        return m_ask(text, type);
    CString message;
    message.LoadString(text);
    return AfxMessageBox(message, type);
}

BOOL CGroupEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The table holds sixteen groups: a seventeenth is not added.
    if (!m_pGroups || (!m_bEditing && m_pGroups->GetCount() >= kMaxGroups)) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    CString title;
    title.LoadString(m_bEditing ? kEditTitle : kAddTitle);
    SetWindowText(title);
    const int edited = m_bEditing ? FindGroup(m_strPrevious) : -1;
    // The tree keeps a pointer to the record inside the list, not a copy, so the list has to
    // outlive it. A name that is no longer found opens the tree as for a new group.
    m_pTree.reset(new CGroupCheckTree(edited >= 0 ? &m_pGroups->Group(edited) : nullptr, this));
    // Handed over before CreateTree, so that the tree's questions go the same way from the start;
    // a handler set on the dialog after this point does not reach the tree.
    m_pTree->m_ask = m_ask;
    m_pTree->CreateTree(this, IDC_GROUP_TREE, m_pTable);
    if (CEdit* edit = static_cast<CEdit*>(GetDlgItem(IDC_GROUP_NAME))) {
        edit->LimitText(kMaxGroupName);
        edit->SetWindowText(m_strName);
    }
    // OnSize ignores sizes that arrive before this point, so the first layout is done by hand from
    // the client area.
    m_bInitialised = true;
    CRect client;
    GetClientRect(&client);
    LayoutControls(client.Width(), client.Height());
    return TRUE;
}

void CGroupEditDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (m_bInitialised)
        LayoutControls(cx, cy);
}

// Only the tree and the name box stretch; the buttons keep their size and follow the lower right
// corner. In a client area of 400 by 300 the tree spans y 34 to 266 and the buttons start at y
// 271, with OK at x 250 and Cancel at x 326.
void CGroupEditDlg::LayoutControls(int w, int h)
{
    auto place = [this](UINT id, int x, int y, int cx, int cy) {
        if (CWnd* control = GetDlgItem(id))
            control->MoveWindow(x, y, cx, cy);
    };
    place(IDC_GROUP_TREE, 10, 34, w - 20, h - 68);
    place(1023, 10, 5, 100, 24);
    place(IDC_GROUP_NAME, 110, 5, w - 120, 24);
    place(IDOK, w - 150, h - 29, 64, 24);
    place(IDCANCEL, w - 74, h - 29, 64, 24);
}

void CGroupEditDlg::OnOK()
{
    CString name;
    if (CWnd* edit = GetDlgItem(IDC_GROUP_NAME))
        edit->GetWindowText(name);
    // Longer names are cut to the field, as the edit box limits typing.
    name = name.Left(kMaxGroupName);
    if (name.IsEmpty()) {
        Ask(kNoNameString, MB_OK | MB_ICONWARNING);
        GetDlgItem(IDC_GROUP_NAME)->SetFocus();
        return;
    }
    // An edited group that keeps its name would find itself here, so the search is made only for a
    // new group or a changed name.
    if ((!m_bEditing || name != m_strPrevious) && FindGroup(name) >= 0) {
        Ask(kDuplicateString, MB_OK | MB_ICONWARNING);
        GetDlgItem(IDC_GROUP_NAME)->SetFocus();
        return;
    }
    // The group is made aside and written into the table only when it
    // holds a channel, so a refused OK leaves the table as it was.
    tagGroupRecord group = {};
    // At most 31 characters go into the zeroed 32-byte field, so a name written here ends in a
    // zero.
    std::memcpy(group.szName, static_cast<LPCSTR>(name), static_cast<size_t>(name.GetLength()));
    CGroupCheckTree& tree = *m_pTree;
    int slot = 0;
    // A slot is used up only by a recorder with a checked channel, so the entries stay packed from
    // 0 and slot equals nEntryCount.
    for (size_t n = 0; n < tree.Recorders().size() && slot < kMaxGroupMembers; ++n) {
        const tagDVrInfo& record = *tree.Recorders()[n];
        HTREEITEM recorder = tree.RecorderItem(static_cast<int>(n));
        tagGroupMember& member = group.Entries[slot];
        std::memset(&member, 0, sizeof member);
        int checked = 0;
        for (HTREEITEM c = tree.GetChildItem(recorder); c; c = tree.GetNextSiblingItem(c)) {
            if (tree.GetCheckState(c) != CGroupCheckTree::kChecked)
                continue;
            const int channel = static_cast<int>(tree.GetItemData(c));
            if (channel < 1 || channel > kGroupChannels || group.nWindowCount >= kGroupChannels)
                continue;
            // Windows are numbered in tree order across all recorders. With channels 3 and 7
            // checked on the first recorder and channel 1 on the second, the first gets Windows[2]
            // = 1 and Windows[6] = 2, the second Windows[0] = 3. Editing a group numbers its
            // windows anew in this way.
            member.Windows[channel - 1] = static_cast<uint8_t>(++group.nWindowCount);
            ++checked;
        }
        if (!checked)
            continue;
        std::memcpy(member.szName, record.name, sizeof member.szName);
        std::memcpy(member.szSerial, record.serial, sizeof member.szSerial);
        std::memcpy(member.Mac, record.mac, sizeof member.Mac);
        std::memcpy(member.szAddress, record.address, sizeof member.szAddress);
        member.nPort3 = static_cast<uint16_t>(record.port3 & 0xFFFF);
        member.nConnection = record.connection;
        std::memcpy(member.szPhone, record.phone, sizeof member.szPhone);
        ++group.nEntryCount;
        ++slot;
    }
    if (group.nEntryCount == 0) {
        Ask(kNoChannelString, MB_OK | MB_ICONWARNING);
        return;
    }
    // Searched by the old name, since the typed one may be new. If the old name is gone, the
    // record is appended instead; should the list be full, the dialog stays open.
    const int edited = m_bEditing ? FindGroup(m_strPrevious) : -1;
    if (edited >= 0)
        m_pGroups->Group(edited) = group;
    else if (!m_pGroups->Add(group))
        return;
    m_strName = name;
    EndDialog(IDOK);
}
