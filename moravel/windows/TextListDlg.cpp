/*
 * Keeps text entries in time order and mirrors them row for row in a report control. An arriving
 * frame becomes an entry, moves the main window's play time, and is posted back to this window,
 * where OnInsert places it or drops it. Position i in entries and row i in the report must stay
 * the same entry, because a double click finds its entry by row number. While the view is held,
 * new rows no longer scroll into sight and the hold button blinks instead. Closing only hides the
 * window; the entries live until Clear or destruction.
 */
#include "framework/Framework.h"

#include "moravel/windows/TextListDlg.h"

#include "moravel/media/DvrTime.h"
#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/MediaRangeDlg.h"
#include "moravel/windows/PlayControlDlg.h"
#include "moravel/windows/PlaybackMainWnd.h"
#include "moravel/windows/VideoPanesDlg.h"
#include "resources/moravel/MoravelRes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Not recursive: a thread that holds it must not call EntryCount, FindText, SaveTo or
// DeleteEntries, which lock it themselves.
std::mutex g_TextListLock;

namespace {

const COLORREF kPanelColour = RGB(0x4F, 0x75, 0xDE);
constexpr UINT kReportStyle = RVS_ROWTIPS | RVS_SHOWHGRID | RVS_SHOWSELALWAYS;  // 0x25

CString Text(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

// Drops the fraction, so distances of 1.2 and 1.9 seconds both count as 1 and tie.
int64_t WholeDistance(double a, double b)
{
    return static_cast<int64_t>(std::fabs(a - b));
}

}  // namespace

BEGIN_MESSAGE_MAP(CTextListDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_CTLCOLOR()
    ON_WM_ERASEBKGND()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_BN_CLICKED(IDC_TL_HOLD, OnHold)
    ON_BN_CLICKED(IDC_TL_SAVE, OnSave)
    ON_MESSAGE(WM_PB_TEXTFRAME, OnTextFrame)
    ON_MESSAGE(WM_TEXTLIST_INSERT, OnInsert)
    ON_NOTIFY(RVN_DRAWPREVIEW, IDC_TL_REPORT, OnDrawPreview)
    ON_NOTIFY(RVN_CLICK, IDC_TL_REPORT, OnRowClick)
    ON_NOTIFY(RVN_DBLCLICK, IDC_TL_REPORT, OnRowDoubleClick)
END_MESSAGE_MAP()

CTextListDlg::CTextListDlg() : CDialog(IDD_TEXT_LIST) {}

// The window goes first, while the members its OnDestroy handler uses still exist. The second
// DeleteEntries covers a dialog that never had a window; on an emptied list it does nothing.
CTextListDlg::~CTextListDlg()
{
    if (m_hWnd)
        DestroyWindow();
    DeleteEntries();
}

BOOL CTextListDlg::Create()
{
    return CDialog::Create(IDD_TEXT_LIST, CWnd::GetDesktopWindow());
}

BOOL CTextListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    lastTextTime = 0;
    // The rectangle is provisional; Layout at the end of this method sets the real size.
    report.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | kReportStyle, CRect(2, 30, 100, 100), this, IDC_TL_REPORT);
    report.SetColor(RVC_BACKGROUND, RGB(0xC0, 0xD8, 0xC0));
    report.SetColor(RVC_GRID, ::GetSysColor(COLOR_GRAYTEXT));
    report.SetColor(RVC_SELECTION_INACTIVE, RGB(0xC0, 0xC0, 0xD0));
    report.SetColor(RVC_SELECTION, RGB(0x00, 0x40, 0x80));
    CString heading;
    // Pads the time heading to 36 characters so that the text heading starts after it within the
    // single column.
    heading.Format("%-36s", static_cast<LPCSTR>(Text(IDS_EL_TIME)));
    heading.AppendFormat(" | %s", static_cast<LPCSTR>(Text(IDS_TL_TEXT)));
    report.DefineColumn(0, heading, 440);
    report.ActivateColumn(0, 0);
    report.EnableHeaderTips(TRUE);
    holdButton.SubclassDlgItem(IDC_TL_HOLD, this);
    saveButton.SubclassDlgItem(IDC_TL_SAVE, this);
    ShowHold(IDB_TL_FREE);
    hold = blinkTimerOn = blinkPhase = false;
    background.CreateSolidBrush(kPanelColour);
    HICON icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_TEXT_LIST));
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    // Set once the child controls exist: OnSize ignores earlier size messages, which would
    // otherwise move windows not yet created.
    created = true;
    CRect client;
    GetClientRect(&client);
    Layout(client.Width(), client.Height());
    return TRUE;
}

void CTextListDlg::OnSize(UINT nType, int w, int h)
{
    CDialog::OnSize(nType, w, h);
    if (created)
        Layout(w, h);
}

void CTextListDlg::Layout(int w, int h)
{
    holdButton.MoveWindow(2, 4, 30, 20);
    saveButton.MoveWindow(w - 60, 2, 58, 24);
    report.MoveWindow(2, 30, w - 4, h - 32);
}

// The brush is a member because the system paints with it after this handler returns. The text
// background has the same colour, so captions blend into the panel.
HBRUSH CTextListDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor == CTLCOLOR_STATIC || nCtlColor == CTLCOLOR_DLG) {
        pDC->SetTextColor(RGB(255, 255, 255));
        pDC->SetBkColor(kPanelColour);
        return static_cast<HBRUSH>(background.GetSafeHandle());
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

BOOL CTextListDlg::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    ::FillRect(pDC->m_hDC, &client, static_cast<HBRUSH>(background.GetSafeHandle()));
    return TRUE;
}

// Remembers the image for HoldImage and skips the repaint while the button has no window.
void CTextListDlg::ShowHold(UINT image)
{
    holdImage = image;
    holdButton.LoadBitmaps(image, 0, 0, 0);
    if (holdButton.m_hWnd)
        holdButton.Invalidate(FALSE);
}

// Copies what it needs from the frame, with the length capped at kMaxEtcData, so the frame can be
// released right afterwards.
std::unique_ptr<tagTEXTENTRY> CTextListDlg::EntryOf(const tagETCFRAME& frame)
{
    auto entry = std::make_unique<tagTEXTENTRY>();
    MakeTextEntry(*entry, frame.channel, frame.seconds, frame.subSeconds, frame.data,
                  std::min<size_t>(frame.length, kMaxEtcData));
    return entry;
}

// The time is padded to 24 characters to line up what follows. Channel 255 gets no channel tag;
// channel 3 gives "CH[3] Text input" after the time.
CString CTextListDlg::RowTitle(const tagTEXTENTRY& entry)
{
    char when[kDvrTimeTextSize];
    FormatDvrTime(when, static_cast<int64_t>(entry.time));
    CString title;
    title.Format("%-24s", when);
    if (entry.channel != 255)
        title.AppendFormat("CH[%d] ", entry.channel);
    title += "Text input";
    return title;
}

// Takes over the frame block and releases it as soon as the entry is made, also when the window is
// already gone. The play time moves before the row is inserted, even if OnInsert later drops the
// entry as a duplicate.
LRESULT CTextListDlg::OnTextFrame(WPARAM, LPARAM value)
{
    auto* frame = reinterpret_cast<tagETCFRAME*>(value);
    if (!frame)
        return 0;
    std::unique_ptr<tagTEXTENTRY> entry = EntryOf(*frame);
    ReleaseFrameBlock(frame);
    if (!m_hWnd)
        return 0;
    if (g_pMainWnd) {
        lastTextTime = static_cast<int32_t>(entry->time);
        if (g_pMainWnd->m_pNetCtrl)
            g_pMainWnd->m_pNetCtrl->SetCurrentTime(lastTextTime);
        if (g_pMainWnd->m_pMediaRange)
            g_pMainWnd->m_pMediaRange->PostPlayTime(lastTextTime, 0);
        // Pictures far from the text's time no longer belong to it.
        if (CVideoPanesDlg* panes = g_pMainWnd->Panes())
            panes->ClearIdlePanes(lastTextTime, 2);
    }
    // The posted message owns the entry only if posting succeeded; otherwise the unique_ptr frees
    // it here.
    if (PostMessage(WM_TEXTLIST_INSERT, 0, reinterpret_cast<LPARAM>(entry.get())))
        entry.release();
    return 0;
}

// Height of the preview area below a row's title, or 0 for an entry without text. Without a device
// context a fixed 56 pixels stands in for the measured height.
int CTextListDlg::RowExtraHeight(const tagTEXTENTRY& entry)
{
    if (entry.text[0] == '\0')
        return 0;
    int h = 56;
    CClientDC dc(&report);
    if (dc.GetSafeHdc()) {
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(report.SendMessage(WM_GETFONT));
        // A control that answers no font draws with the system font; the GUI font is taken as its
        // measure here.
        if (!font)
            font = ::GetStockObject(DEFAULT_GUI_FONT);
        HGDIOBJ old = ::SelectObject(dc.m_hDC, font);
        TEXTMETRICA tm = {};
        ::GetTextMetricsA(dc.m_hDC, &tm);
        ::SelectObject(dc.m_hDC, old);
        h = entry.lines * (tm.tmHeight + tm.tmExternalLeading);
    }
    // Three lines of 13 pixels without leading give 39 + 5 = 44. OnDrawPreview takes 2 pixels off
    // the top and bottom, which leaves 40 for the 39 of text.
    return h + 5;
}

// Takes over the entry from the message. Until the release near the end, each early return frees
// it through the unique_ptr.
LRESULT CTextListDlg::OnInsert(WPARAM, LPARAM value)
{
    std::unique_ptr<tagTEXTENTRY> entry(reinterpret_cast<tagTEXTENTRY*>(value));
    if (!entry || !m_hWnd)
        return 0;
    // Measured before the lock is taken, so the font and device context calls do not prolong it.
    const int extra = RowExtraHeight(*entry);
    int index = -1;
    {
        std::lock_guard<std::mutex> hold(g_TextListLock);
        if (report.GetItemCount() >= kMaxEntries && !entries.empty()) {
            // A full list gives up the end farther from the new entry, so it follows the play
            // position. With entries from 100 to 900, a new one at 850 is 750 from the first and
            // 50 from the last, so the first goes. A tie drops the last.
            const int64_t dFirst = WholeDistance(entry->time, entries.front()->time);
            const int64_t dLast = WholeDistance(entry->time, entries.back()->time);
            if (dFirst <= dLast) {
                delete entries.back();
                entries.pop_back();
                report.DeleteItem(report.GetItemCount() - 1);
            } else {
                delete entries.front();
                entries.erase(entries.begin());
                report.DeleteItem(0);
            }
        }
        // Finds the first entry that is not earlier, so the new entry goes in front of others of
        // the same time.
        size_t i = 0;
        while (i < entries.size() && entries[i]->time < entry->time)
            ++i;
        // The whole run of this time is checked: another channel's entry of
        // the same time must not hide a duplicate after it.
        for (size_t k = i; k < entries.size() && entries[k]->time == entry->time; ++k)
            if (entries[k]->channel == entry->channel)
                return 0;
        if (i >= static_cast<size_t>(kMaxEntries))
            return 0;  // every slot holds an earlier entry
        // The vector holds the pointer while the unique_ptr still owns it. If the report refuses
        // the row, the pointer is taken out again and the return frees the entry, which keeps rows
        // and entries in step.
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i), entry.get());
        if (entries.size() > static_cast<size_t>(kMaxEntries)) {
            delete entries.back();
            entries.pop_back();
        }
        index = static_cast<int>(i);
        if (report.InsertItem(index, RowTitle(*entry), extra, reinterpret_cast<LPARAM>(entry.get())) < 0) {
            entries.erase(entries.begin() + index);
            return 0;
        }
        entry.release();
    }
    // This is the member hold again; the lock guard of that name ended with the block above. The
    // view is scrolled after the lock is released.
    if (!hold) {
        report.EnsureVisible(index);
    } else if (!blinkTimerOn) {
        // The flag lets only the first arrival during a hold start the timer; later ones leave its
        // rhythm undisturbed.
        blinkTimerOn = true;
        SetTimer(kBlinkTimer, 300, nullptr);
    }
    return 0;
}

void CTextListDlg::OnTimer(UINT_PTR id)
{
    if (id != kBlinkTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // Each tick swaps the two images, so the button blinks until OnHold or OnClose stops the
    // timer.
    blinkPhase = !blinkPhase;
    ShowHold(blinkPhase ? IDB_TL_BLINK : IDB_TL_HELD);
}

// Holding shows a steady image at first; blinking starts only when OnInsert adds an entry.
// Releasing stops the timer and returns to the free image, without scrolling to what arrived
// meanwhile.
void CTextListDlg::OnHold()
{
    if (hold) {
        hold = blinkTimerOn = false;
        KillTimer(kBlinkTimer);
        ShowHold(IDB_TL_FREE);
    } else {
        hold = true;
        ShowHold(IDB_TL_HELD);
    }
}

// Tells the play control, ends any hold and hides the window. The base handler is not called, so
// the window and its rows survive and can be shown again.
void CTextListDlg::OnClose()
{
    if (g_pMainWnd && g_pMainWnd->m_pPlayControl)
        g_pMainWnd->m_pPlayControl->OnTextListClosed();
    hold = blinkTimerOn = false;
    KillTimer(kBlinkTimer);
    ShowHold(IDB_TL_FREE);
    ShowWindow(SW_HIDE);
}

void CTextListDlg::OnDestroy()
{
    // The entries go before the rows. A row drawn in between still carries its old pointer, but
    // OnDrawPreview no longer finds it in the list and draws nothing.
    DeleteEntries();
    if (report.m_hWnd)
        report.DeleteAllItems();
    created = false;
    CDialog::OnDestroy();
}

// Frees the entries but leaves the report's rows alone; a caller that keeps the window must delete
// those too.
void CTextListDlg::DeleteEntries()
{
    std::lock_guard<std::mutex> hold(g_TextListLock);
    for (tagTEXTENTRY* e : entries)
        delete e;
    entries.clear();
}

void CTextListDlg::Clear()
{
    DeleteEntries();
    if (m_hWnd) {
        report.DeleteAllItems();
        // Goes through OnClose, so clearing also ends a hold, informs the play control and hides
        // the window.
        SendMessage(WM_CLOSE);
    }
}

int CTextListDlg::EntryCount()
{
    std::lock_guard<std::mutex> hold(g_TextListLock);
    return static_cast<int>(entries.size());
}

// Gives null for an index out of range. The pointer is good only while the lock is held, since an
// insertion into a full list may delete the entry.
const tagTEXTENTRY* CTextListDlg::Entry(int index)
{
    return index >= 0 && static_cast<size_t>(index) < entries.size() ? entries[static_cast<size_t>(index)] : nullptr;
}

// An entry with exactly this time and channel ends the search at once. Otherwise the first loop
// leaves the last entry of another time within two seconds as the candidate, and the second walks
// back for a nearer one without comparing channels.
std::unique_ptr<char[]> CTextListDlg::FindText(double t, uint8_t channel)
{
    std::lock_guard<std::mutex> hold(g_TextListLock);
    int candidate = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        const tagTEXTENTRY& e = *entries[i];
        if (e.time == t && e.channel == channel) {
            candidate = static_cast<int>(i);
            break;
        }
        if (e.time != t && e.time >= t - 2 && e.time <= t + 2)
            candidate = static_cast<int>(i);
    }
    if (candidate < 0)
        return nullptr;
    const tagTEXTENTRY* best = entries[static_cast<size_t>(candidate)];
    if (!(best->time == t && best->channel == channel)) {
        for (int i = candidate - 1; i >= 0; --i) {
            const tagTEXTENTRY& e = *entries[static_cast<size_t>(i)];
            // Only a strictly smaller distance replaces the best, so a tie keeps the later entry.
            // For t = 100 and entries at 98, 99, 101 and 102, the candidate 102 yields to 101, and
            // 99 is no nearer.
            if (e.time >= t - 2 && e.time <= t + 2 && WholeDistance(e.time, t) < WholeDistance(best->time, t))
                best = &e;
        }
    }
    // The copy stays valid after the lock is released, whatever happens to the entry.
    const size_t n = std::strlen(best->text);
    std::unique_ptr<char[]> copy(new char[n + 1]);
    std::memcpy(copy.get(), best->text, n + 1);
    return copy;
}

// Builds the whole text in memory under the lock and writes it afterwards, so a slow disk does not
// block insertion or drawing. A null recorder name is written as empty.
bool CTextListDlg::SaveTo(const char* path, const char* recorderName)
{
    // A text file of the PC: every line ends in CR LF.
    std::string text;
    // Puts a CR before each LF, including those inside an entry's own text.
    auto put = [&text](const std::string& part) {
        for (char c : part) {
            if (c == '\n')
                text += '\r';
            text += c;
        }
    };
    const std::string equals(80, '='), dashes(80, '-');
    {
        std::lock_guard<std::mutex> hold(g_TextListLock);
        put("\nDVR Name : " + std::string(recorderName ? recorderName : "") + "\n" + equals + "\n");
        for (const tagTEXTENTRY* e : entries) {
            char when[kDvrTimeTextSize];
            FormatDvrTime(when, static_cast<int64_t>(e->time));
            put("\nTime :\t" + std::string(when) + "\n" + dashes + "\nText Contents :\t" + e->text + "\n" + dashes +
                "\n");
        }
    }
    HANDLE file = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
    // A write that stores fewer bytes than asked is a failure too.
    return ok && written == text.size();
}

void CTextListDlg::OnSave()
{
    CFileDialog dialog(FALSE, "*.txt", nullptr,
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT | OFN_NOCHANGEDIR | OFN_ENABLESIZING,
                       "Text Files (*.txt)|*.txt||", this);
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    const CString caption = "Text List";
    if (::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        CString question;
        question.Format(AfxLoadFormat(IDS_TL_REPLACE, "The %s already exists.\nDo you want to replace it?"),
                        static_cast<LPCSTR>(path));
        if (MessageBox(question, caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // Without a main window the file is saved with an empty recorder name.
    const CString name = g_pMainWnd ? g_pMainWnd->m_strDvrName : CString();
    if (!SaveTo(path, name))
        MessageBox(Text(IDS_TL_OPEN_FAILED), caption, MB_OK | MB_ICONWARNING);
}

void CTextListDlg::OnDrawPreview(NMHDR* header, LRESULT* result)
{
    if (result)
        *result = 0;
    const auto* draw = reinterpret_cast<NMRVDRAWPREVIEW*>(header);
    std::lock_guard<std::mutex> hold(g_TextListLock);
    const auto* entry = reinterpret_cast<const tagTEXTENTRY*>(draw->lParam);
    // The row's pointer is only compared, not followed, until it is found among the entries,
    // because a row can outlast its entry. The lock stays held through the drawing so that the
    // text cannot be freed meanwhile.
    if (!entry || std::find(entries.begin(), entries.end(), entry) == entries.end())
        return;
    RECT r = draw->rect;
    r.left += 40;
    r.top += 2;
    r.bottom -= 2;
    ::SetBkMode(draw->hDC, TRANSPARENT);
    ::SetTextColor(draw->hDC, ::GetSysColor(draw->bSelected && draw->bFocus ? COLOR_HIGHLIGHTTEXT : COLOR_HIGHLIGHT));
    ::DrawTextA(draw->hDC, entry->text, -1, &r, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CTextListDlg::OnRowClick(NMHDR*, LRESULT* result)
{
    if (result)
        *result = 0;
}

void CTextListDlg::OnRowDoubleClick(NMHDR* header, LRESULT* result)
{
    if (result)
        *result = 0;
    const auto* item = reinterpret_cast<NMRVITEM*>(header);
    // A negative index means the double click hit no row.
    if (item->iItem < 0)
        return;
    int32_t t = 0;
    {
        std::lock_guard<std::mutex> hold(g_TextListLock);
        const tagTEXTENTRY* entry = Entry(item->iItem);
        if (!entry)
            return;
        // The time is copied out so that the jump is posted without the lock and without touching
        // the entry again.
        t = static_cast<int32_t>(entry->time);
    }
    if (g_pMainWnd && g_pMainWnd->m_pMediaRange)
        g_pMainWnd->m_pMediaRange->PostJumpTo(t);
}
