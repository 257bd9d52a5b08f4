/*
 * Runs the sound panel of the live view: a combo of sound sources, a listen button, a volume
 * slider and at most one CAudioNetCtrl stream. Entry 0 stands for no sound; the others read "name"
 * for a recorder's own sound or "name[n]" for channel n, and are parsed back when one is chosen.
 * Choosing an entry replaces the stream, whose first block posts a message that starts the blink
 * timer on the window's thread. m_nRow and m_nChannel name the stream's source and must change
 * together with m_pStream.
 */
#include "framework/Framework.h"

#include "quillon/AudioPanelDlg.h"

#include "quillon/LiveMainWnd.h"
#include "quillon/MultiViewDlg.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT kNoneString = 61101;
constexpr UINT kListenDisabled = 277, kListening = 278, kMuted = 279, kBlinkPhase = 280;
constexpr int kVolumeMax = 127;
constexpr int kVolumeStart = 100;

// Null while the main panel or its view does not exist, so callers test it before looking up a
// record.
CRecorderTable* LiveTable()
{
    return g_pMainPanel && g_pMainPanel->View() ? &g_pMainPanel->View()->Table() : nullptr;
}

CString RecordName(const tagDVrInfo& record)
{
    // The extra byte ends a name that fills its whole field without a zero.
    char name[sizeof record.name + 1] = {};
    std::memcpy(name, record.name, sizeof record.name);
    return CString(name);
}

}  // namespace

BEGIN_MESSAGE_MAP(CAudioPanelDlg, CLivePanelDlg)
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_CBN_SELCHANGE(IDC_AUDIO_COMBO, OnSelectEntry)
    ON_BN_CLICKED(IDC_AUDIO_LISTEN, OnListen)
    ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_AUDIO_VOLUME, OnVolumeReleased)
    ON_MESSAGE(WM_AUDIO_FIRSTBLOCK, OnFirstBlock)
END_MESSAGE_MAP()

CAudioPanelDlg::CAudioPanelDlg() = default;

CAudioPanelDlg::~CAudioPanelDlg() = default;

BOOL CAudioPanelDlg::OnInitDialog()
{
    CLivePanelDlg::OnInitDialog();
    m_combo.SubclassDlgItem(IDC_AUDIO_COMBO, this);
    CString none;
    if (!none.LoadString(kNoneString) || none.IsEmpty())
        none = "None";
    m_combo.InsertString(0, none);
    m_combo.SetCurSel(0);
    m_listen.SubclassDlgItem(IDC_AUDIO_LISTEN, this);
    m_listen.LoadBitmaps(kListening, 0, 0, kListenDisabled);
    m_listen.SizeToContent();
    m_listen.EnableWindow(FALSE);
    m_slider.SubclassDlgItem(IDC_AUDIO_VOLUME, this);
    m_slider.SetRange(0, kVolumeMax);
    m_slider.SetPos(kVolumeStart);
    m_slider.SetFaceColor(RGB(125, 125, 255));
    m_slider.SetSelectionColor(RGB(64, 64, 255));
    m_slider.SetChannelColor(RGB(196, 196, 255));
    m_slider.EnableWindow(FALSE);
    // Set only after the controls are attached: OnSize skips the layout until then, so the first
    // one is done here.
    m_bInitialised = true;
    CRect client;
    GetClientRect(&client);
    LayoutControls(client.Width(), client.Height());
    return TRUE;
}

void CAudioPanelDlg::OnSize(UINT type, int cx, int cy)
{
    CLivePanelDlg::OnSize(type, cx, cy);
    if (m_bInitialised)
        LayoutControls(cx, cy);
}

void CAudioPanelDlg::LayoutControls(int cx, int cy)
{
    if (CWnd* group = GetDlgItem(1045))
        group->MoveWindow(0, 0, cx, cy);
    // For a width of 330 the combo spans 6 to 146, the button 158 to 192 and the slider 202 to
    // 324. The combo's height of 300 includes its dropped list.
    m_combo.MoveWindow(6, cy / 3 + 2, (cx - 50) / 2, 300);
    m_listen.MoveWindow((cx - 10) / 8 * 4 - 2, cy / 3 + 1, 34, 23);
    const int a = (cx - 18) / 3;
    m_slider.MoveWindow(cx - a - 24, cy / 3 + 4, a + 18, 20);
}

CString CAudioPanelDlg::EntryName(const CString& entry)
{
    const int bracket = entry.Find('[');
    return bracket < 0 ? entry : entry.Left(bracket);
}

int CAudioPanelDlg::EntryChannel(const CString& entry)
{
    const int bracket = entry.Find('[');
    // atoi stops at the closing bracket: "Gate[3]" gives 3, and a plain "Gate" gives 0.
    return bracket < 0 ? 0 : std::atoi(static_cast<LPCSTR>(entry) + bracket + 1);
}

void CAudioPanelDlg::AddEntry(const CString& text)
{
    if (FindExactEntry(m_combo, text) == CB_ERR)
        m_combo.AddString(text);
}

// Rebuilds one recorder's entries from its audio flags, then restores the selection or stops the
// stream if its source is gone. A new recorder has no old entries to remove, so isNew skips that
// pass.
void CAudioPanelDlg::UpdateRecorderEntries(int row, bool isNew)
{
    CRecorderTable* table = LiveTable();
    const tagDVrInfo* record = table ? table->GetRecord(row) : nullptr;
    if (!record || !m_combo.m_hWnd)
        return;
    const CString name = RecordName(*record);
    const int selected = m_combo.GetCurSel();
    int rememberedChannel = -1;
    if (!isNew) {
        // Going backwards keeps the indexes still to be visited, and `selected`, valid while
        // entries are deleted; stopping at 1 spares the "None" entry.
        for (int i = m_combo.GetCount() - 1; i >= 1; --i) {
            CString entry;
            m_combo.GetLBText(i, entry);
            if (EntryName(entry) != name)
                continue;
            if (i == selected)
                rememberedChannel = EntryChannel(entry);
            m_combo.DeleteString(i);
        }
    }
    if (record->audioFlag)
        AddEntry(name);
    for (int n = 1; n <= 16; ++n)
        if (record->audioFlags[n - 1]) {
            CString entry;
            entry.Format("%s[%d]", static_cast<LPCSTR>(name), n);
            AddEntry(entry);
        }
    // Still -1 when none of the removed entries was selected, so there is nothing to restore.
    if (rememberedChannel < 0)
        return;
    const bool flagSet = rememberedChannel == 0 ? record->audioFlag != 0 : record->audioFlags[rememberedChannel - 1] != 0;
    if (m_pStream && m_nRow == row && flagSet) {
        CString entry = name;
        if (rememberedChannel)
            entry.Format("%s[%d]", static_cast<LPCSTR>(name), rememberedChannel);
        // Setting the selection from code sends no CBN_SELCHANGE, so the running stream goes on
        // without a new login.
        m_combo.SetCurSel(FindExactEntry(m_combo, entry));
    } else {
        if (m_pStream && m_nRow == row)
            StopAudio();
        m_combo.SetCurSel(0);
    }
}

// The record must still be in the table, because its name and entry count come from there.
void CAudioPanelDlg::RemoveRecorderEntries(int row)
{
    CRecorderTable* table = LiveTable();
    const tagDVrInfo* record = table ? table->GetRecord(row) : nullptr;
    if (!record || !m_combo.m_hWnd)
        return;
    const CString name = RecordName(*record);
    for (int k = 0; k < record->audioCount; ++k) {
        for (int i = 1; i < m_combo.GetCount(); ++i) {
            CString entry;
            m_combo.GetLBText(i, entry);
            if (EntryName(entry) != name)
                continue;
            // Asked before the deletion, after which the index would belong to the following
            // entry.
            const bool selected = m_combo.GetCurSel() == i;
            m_combo.DeleteString(i);
            if (selected) {
                m_combo.SetCurSel(0);
                StopAudio();
            }
            // Deleting shifts the later entries down, so the next pass searches again from 1.
            break;
        }
    }
}

void CAudioPanelDlg::RenameEntries(const char* oldName, const char* newName)
{
    if (!m_combo.m_hWnd)
        return;
    const int selected = m_combo.GetCurSel();
    for (int i = 1; i < m_combo.GetCount(); ++i) {
        CString entry;
        m_combo.GetLBText(i, entry);
        if (EntryName(entry) != oldName)
            continue;
        const int bracket = entry.Find('[');
        CString renamed;
        // Keeps the channel suffix: "Gate[3]" renamed to "Yard" becomes "Yard[3]".
        renamed.Format("%s%s", newName, bracket < 0 ? "" : static_cast<LPCSTR>(entry.Mid(bracket)));
        m_combo.DeleteString(i);
        m_combo.InsertString(i, renamed);
    }
    // Each renamed entry went back to its old index, so the saved index still names the same
    // source; deleting the selected entry had cleared the selection.
    m_combo.SetCurSel(selected);
}

void CAudioPanelDlg::ShowListenImage(UINT bitmap)
{
    m_listen.LoadBitmaps(bitmap, 0, 0, kListenDisabled);
    m_listen.RedrawWindow();
}

// Ends the stream and puts the controls in their idle state. The combo is left alone, so callers
// select entry 0 themselves.
void CAudioPanelDlg::StopAudio()
{
    m_nRow = -1;
    m_nChannel = 255;
    m_pStream.reset();
    m_bListening = false;
    KillTimer(kBlinkTimer);
    m_bBlinking = false;
    ShowListenImage(kListening);
    m_listen.EnableWindow(FALSE);
    m_slider.EnableWindow(FALSE);
}

void CAudioPanelDlg::OnSelectEntry()
{
    const int selected = m_combo.GetCurSel();
    if (selected < 0)
        return;
    if (selected == 0) {
        StopAudio();
        return;
    }
    CString entry;
    m_combo.GetLBText(selected, entry);
    const CString name = EntryName(entry);
    const int channel = EntryChannel(entry);
    CRecorderTable* table = LiveTable();
    const int row = table ? table->FindRecorderByName(name) : -1;
    const tagDVrInfo* record = table ? table->GetRecord(row) : nullptr;
    // The channel was parsed from text, so it is checked before it indexes the 16 flags.
    if (!record || channel < 0 || channel > 16)
        return;
    if (channel == 0 ? !record->audioFlag : !record->audioFlags[channel - 1])
        return;
    if (m_pStream && m_nRow == row && m_nChannel == channel)
        return;
    // The old stream goes before the new one is constructed; the later reset alone would have both
    // alive for a moment.
    m_pStream.reset();
    m_nRow = row;
    m_nChannel = channel;
    m_pStream.reset(new CAudioNetCtrl(this));
    // Set before connecting, so that the first block already plays at the slider's level.
    m_pStream->SetVolume(VolumeOf(m_slider.GetPos()));
    m_pStream->Connect(record, row, static_cast<uint8_t>(channel));
    m_bListening = true;
    m_bBlinkPhase = false;
    KillTimer(kBlinkTimer);
    m_bBlinking = false;
    ShowListenImage(kListening);
    m_slider.EnableWindow(TRUE);
    m_listen.EnableWindow(TRUE);
}

// Muting only sets the volume to 0 and keeps the stream connected, so listening resumes without a
// new login.
void CAudioPanelDlg::OnListen()
{
    if (m_bListening) {
        m_bListening = false;
        ShowListenImage(kMuted);
        if (m_pStream)
            m_pStream->SetVolume(0);
    } else {
        m_bListening = true;
        m_bBlinkPhase = false;
        // The blink timer ends itself while muted; clearing the mark makes the next block post
        // WM_AUDIO_FIRSTBLOCK and start it again.
        if (m_pStream && m_pStream->IsConnected())
            m_pStream->ClearFirstAudio();
        ShowListenImage(kListening);
        if (m_pStream)
            m_pStream->SetVolume(VolumeOf(m_slider.GetPos()));
    }
    m_slider.EnableWindow(m_bListening);
}

void CAudioPanelDlg::OnVolumeReleased(NMHDR*, LRESULT* result)
{
    *result = 0;
    if (m_pStream && m_bListening)
        m_pStream->SetVolume(VolumeOf(m_slider.GetPos()));
}

LRESULT CAudioPanelDlg::OnFirstBlock(WPARAM, LPARAM)
{
    // The message is posted, so it can arrive after the stream was stopped, or while the timer
    // still runs.
    if (m_pStream && !m_bBlinking) {
        m_bBlinking = true;
        SetTimer(kBlinkTimer, 1000, nullptr);
    }
    return 0;
}

void CAudioPanelDlg::OnTimer(UINT_PTR id)
{
    if (id != kBlinkTimer) {
        CLivePanelDlg::OnTimer(id);
        return;
    }
    // Stopping before any redraw leaves the muted picture in place.
    if (!m_bListening) {
        KillTimer(kBlinkTimer);
        m_bBlinking = false;
        return;
    }
    m_bBlinkPhase = !m_bBlinkPhase;
    ShowListenImage(m_bBlinkPhase ? kBlinkPhase : kListening);
}
