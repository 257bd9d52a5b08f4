/*
 * Draws the relay state of the recorder chosen in a combo box and passes clicks on the switchable
 * relays to the event panel. Entry 0 of the combo stands for no recorder, so the code that looks a
 * recorder up ignores that index. A recorder is found again by its name in the live table each
 * time, since the panel keeps no row numbers. State reaches the buttons through DrawRelayState,
 * whether the user picks a recorder or a message brings a record.
 */
#include "framework/Framework.h"

#include "quillon/RelayPanelDlg.h"

#include "quillon/EventPanelDlg.h"
#include "quillon/LiveMainWnd.h"
#include "quillon/MultiViewDlg.h"

#include <cstring>

namespace {

constexpr UINT kNoneString = 61101;

// Relay n's three looks.
UINT DisabledLook(int relay) { return 278 + 3 * relay; }
// The ids run in threes: relay 1 takes 281 to 283 and relay 4 takes 290 to 292.
UINT OffLook(int relay) { return 279 + 3 * relay; }
UINT OnLook(int relay) { return 280 + 3 * relay; }

CString NoneText()
{
    CString text;
    if (!text.LoadString(kNoneString) || text.IsEmpty())
        text = "None";
    return text;
}

// Null until the main panel and its view exist, so callers test the result before they look for a
// row.
CRecorderTable* LiveTable()
{
    return g_pMainPanel && g_pMainPanel->View() ? &g_pMainPanel->View()->Table() : nullptr;
}

}  // namespace

// WM_LIVE_RELAYSHOW and the event panel's WM_LIVE_RELAYSWITCH have the same value; only the
// receiving window tells them apart. The command range covers 1052 and 1053, relays 3 and 4.
BEGIN_MESSAGE_MAP(CRelayPanelDlg, CLivePanelDlg)
    ON_WM_SIZE()
    ON_CBN_SELCHANGE(IDC_RELAY_COMBO, OnSelectRecorder)
    ON_COMMAND_RANGE(IDC_RELAY_FIRST + 2, IDC_RELAY_FIRST + 3, OnRelayButton)
    ON_MESSAGE(WM_LIVE_RELAYSHOW, OnRelayShow)
    ON_MESSAGE(WM_LIVE_RELAYSELECT, OnRelaySelect)
END_MESSAGE_MAP()

BOOL CRelayPanelDlg::OnInitDialog()
{
    CLivePanelDlg::OnInitDialog();
    m_combo.SubclassDlgItem(IDC_RELAY_COMBO, this);
    m_combo.InsertString(0, NoneText());
    for (int relay = 1; relay <= kRelays; ++relay)
        m_buttons[relay - 1].SubclassDlgItem(IDC_RELAY_FIRST + relay - 1, this);
    // Loads the first bitmaps, which SizeToContent needs below.
    ResetButtons();
    for (CBitmapButton& button : m_buttons)
        button.SizeToContent();
    // WM_SIZE can arrive while the dialog is still being created, before the controls are
    // attached. OnSize skips the layout until this is set, so it is done once by hand here.
    m_bInitialised = true;
    CRect client;
    GetClientRect(&client);
    LayoutControls(client.Width(), client.Height());
    return TRUE;
}

void CRelayPanelDlg::OnSize(UINT type, int cx, int cy)
{
    CLivePanelDlg::OnSize(type, cx, cy);
    if (m_bInitialised)
        LayoutControls(cx, cy);
}

void CRelayPanelDlg::LayoutControls(int cx, int cy)
{
    if (CWnd* group = GetDlgItem(1049))
        group->MoveWindow(0, 0, cx, cy);
    // The height of 300 includes the dropped list.
    m_combo.MoveWindow(6, cy / 3 + 2, (cx - 50) / 2, 300);
    // With cx 410 the step is 50: relay 1 stands at x 200 and relay 4 at 350, while the combo ends
    // at 186.
    const int a = (cx - 10) / 8;
    for (int relay = 1; relay <= kRelays; ++relay)
        m_buttons[relay - 1].MoveWindow((3 + relay) * a, cy / 4 + 2, 30, 30);
}

void CRelayPanelDlg::LoadRelayBitmaps(int relay, bool on)
{
    CBitmapButton& button = m_buttons[relay - 1];
    // The second bitmap is the pressed look, so a press previews the opposite state. Relays 1 and
    // 2 stay disabled, so their disabled bitmap must carry the on state itself.
    if (on)
        button.LoadBitmaps(OnLook(relay), OffLook(relay), 0, relay <= 2 ? OnLook(relay) : DisabledLook(relay));
    else
        button.LoadBitmaps(OffLook(relay), OnLook(relay), 0, DisabledLook(relay));
}

void CRelayPanelDlg::ResetButtons()
{
    for (int relay = 1; relay <= kRelays; ++relay) {
        LoadRelayBitmaps(relay, false);
        m_buttons[relay - 1].EnableWindow(FALSE);
        m_buttons[relay - 1].RedrawWindow();
        m_on[relay - 1] = false;
    }
    // SetCurSel sends no CBN_SELCHANGE, so this does not come back through OnSelectRecorder.
    m_combo.SetCurSel(0);
}

void CRelayPanelDlg::DrawRelayState(uint32_t bits)
{
    for (int relay = 1; relay <= kRelays; ++relay) {
        CBitmapButton& button = m_buttons[relay - 1];
        // Relays 1 and 2 only show their state.
        if (relay >= 3)
            button.EnableWindow(TRUE);
        // For bits 0xA, relays 2 and 4 are on and relays 1 and 3 are off.
        const bool on = (bits >> (relay - 1)) & 1;
        m_on[relay - 1] = on;
        LoadRelayBitmaps(relay, on);
        button.RedrawWindow();
    }
}

void CRelayPanelDlg::AddRecorderName(const char* name)
{
    if (m_combo.m_hWnd && FindExactEntry(m_combo, name) == CB_ERR)
        m_combo.AddString(name);
}

void CRelayPanelDlg::RemoveRecorderName(const char* name)
{
    if (!m_combo.m_hWnd)
        return;
    const int entry = FindExactEntry(m_combo, name);
    if (entry == CB_ERR || entry == 0)
        return;
    // Asked before the deletion, which would clear the selection if this entry had it.
    const bool selected = m_combo.GetCurSel() == entry;
    m_combo.DeleteString(entry);
    if (selected)
        ResetButtons();
}

void CRelayPanelDlg::RenameEntries(const char* oldName, const char* newName)
{
    if (!m_combo.m_hWnd)
        return;
    const int entry = FindExactEntry(m_combo, oldName);
    if (entry == CB_ERR || entry == 0)
        return;
    const int selected = m_combo.GetCurSel();
    m_combo.DeleteString(entry);
    // InsertString puts the new name at the old index without sorting, so the saved selection
    // index still fits. The buttons need no redraw, as the recorder stays the same.
    m_combo.InsertString(entry, newName);
    m_combo.SetCurSel(selected);
}

void CRelayPanelDlg::OnSelectRecorder()
{
    const int entry = m_combo.GetCurSel();
    if (entry < 0)
        return;
    if (entry == 0) {
        ResetButtons();
        return;
    }
    CString name;
    m_combo.GetLBText(entry, name);
    CRecorderTable* table = LiveTable();
    const int row = table ? table->FindRecorderByName(name) : -1;
    if (row >= 0)
        DrawRelayState(table->GetRecord(row)->relayState);
}

void CRelayPanelDlg::OnRelayButton(UINT id)
{
    const int entry = m_combo.GetCurSel();
    if (entry <= 0)
        return;
    CString name;
    m_combo.GetLBText(entry, name);
    CRecorderTable* table = LiveTable();
    const int row = table ? table->FindRecorderByName(name) : -1;
    CEventPanelDlg* events = g_pMainPanel ? g_pMainPanel->EventPanel() : nullptr;
    // The relay bit counts from 0, so relay 3 sends 2. The button's look is left alone here; it
    // changes when a state is drawn.
    if (row >= 0 && events && events->m_hWnd)
        events->SendMessage(WM_LIVE_RELAYSWITCH, id - IDC_RELAY_FIRST, row);
}

LRESULT CRelayPanelDlg::OnRelayShow(WPARAM, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const tagDVrInfo*>(lParam);
    const int entry = m_combo.GetCurSel();
    if (!record || entry <= 0)
        return 0;
    CString name;
    m_combo.GetLBText(entry, name);
    // The name field may fill its array without a terminator; the extra zero byte ends the copy.
    char recordName[sizeof record->name + 1] = {};
    std::memcpy(recordName, record->name, sizeof record->name);
    if (name == recordName)
        DrawRelayState(record->relayState);
    return 0;
}

LRESULT CRelayPanelDlg::OnRelaySelect(WPARAM, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const tagDVrInfo*>(lParam);
    if (!record)
        return 0;
    char recordName[sizeof record->name + 1] = {};
    std::memcpy(recordName, record->name, sizeof record->name);
    const int entry = FindExactEntry(m_combo, recordName);
    if (entry == CB_ERR || entry == 0)
        return 0;
    // No selection message follows from this call, so the state is drawn here too. It comes from
    // the table's row, not from the record passed in.
    m_combo.SetCurSel(entry);
    CRecorderTable* table = LiveTable();
    const int row = table ? table->FindRecorder(*record) : -1;
    if (row >= 0)
        DrawRelayState(table->GetRecord(row)->relayState);
    return 0;
}
