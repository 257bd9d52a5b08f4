/*
 * Keeps one of five time spans chosen, passes the choice to the main window and shows the visible
 * range as text. SelectSpan, ShowRange and SetActive act at once on the window's own thread and
 * post WM_TIMESPAN_CALL from another, so controls are touched on one thread. A click and a call to
 * SelectSpan end in the same ApplySelectSpan. The range is handed over through a mutex-guarded
 * pair of members, the other values in the message itself.
 */
#include "framework/Framework.h"

#include "moravel/windows/TimeSpanDlg.h"

#include "moravel/media/DvrTime.h"
#include "moravel/windows/DibBitmap.h"
#include "moravel/windows/PlaybackMainWnd.h"
#include "resources/moravel/MoravelRes.h"

#include <algorithm>

namespace {
constexpr UINT WM_TIMESPAN_CALL = WM_APP + 0x121;
// LPARAM holds the seconds for kCallSelect and 0 or 1 for kCallActive; kCallRange leaves it
// unused.
enum PanelCall : WPARAM { kCallSelect, kCallRange, kCallActive };

struct tagSpanButton {
    int id;
    UINT normal, pressed, disabled;
    int x;
};
// Row i belongs to kSpans[i], spanButtons[i] and shownImages[i], so the orders must stay the same.
// The x values step by 27 for buttons 24 wide, leaving 3 pixels between them.
constexpr tagSpanButton kButtons[CTimeSpanDlg::kSpanCount] = {
    {IDC_TS_15MIN, IDB_TS_15MIN, IDB_TS_15MIN_DOWN, IDB_TS_15MIN_DISABLED, 27},
    {IDC_TS_1HOUR, IDB_TS_1HOUR, IDB_TS_1HOUR_DOWN, IDB_TS_1HOUR_DISABLED, 54},
    {IDC_TS_6HOURS, IDB_TS_6HOURS, IDB_TS_6HOURS_DOWN, IDB_TS_6HOURS_DISABLED, 81},
    {IDC_TS_24HOURS, IDB_TS_24HOURS, IDB_TS_24HOURS_DOWN, IDB_TS_24HOURS_DISABLED, 108},
    {IDC_TS_1WEEK, IDB_TS_1WEEK, IDB_TS_1WEEK_DOWN, IDB_TS_1WEEK_DISABLED, 135},
};
}  // namespace

// Zero must not appear here: currentSpan uses it for "no span chosen".
const uint32_t CTimeSpanDlg::kSpans[kSpanCount] = {900, 3600, 21600, 86400, 604800};

BEGIN_MESSAGE_MAP(CTimeSpanDlg, CDialog)
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_TIMESPAN_CALL, OnPanelCall)
END_MESSAGE_MAP()

CTimeSpanDlg::CTimeSpanDlg() : CDialog(IDD_TIME_SPAN) {}

CTimeSpanDlg::~CTimeSpanDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CTimeSpanDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_TIME_SPAN, parent);
}

// Needs an existing window; the callers test m_hWnd first.
bool CTimeSpanDlg::OnOwnThread() const
{
    return ::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId();
}

BOOL CTimeSpanDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < kSpanCount; ++i) {
        spanButtons[i].SubclassDlgItem(kButtons[i].id, this);
        spanButtons[i].MoveWindow(kButtons[i].x, 25, 24, 24);
        // SizeToContent measures the loaded bitmap, so the images have to be set before it.
        ShowButton(i, false);
        spanButtons[i].SizeToContent();
    }
    rangeLabel.SubclassDlgItem(IDC_TS_RANGE, this);
    rangeLabel.SetBitmaps(IDB_DISK_LABEL_ACTIVE, IDB_DISK_LABEL_INACTIVE);
    rangeLabel.MoveWindow(0, 55, 188, 50);
    ApplyActive(false);
    currentSpan = 0;
    return TRUE;
}

BOOL CTimeSpanDlg::OnEraseBkgnd(CDC* pDC)
{
    CDibBitmap panel, title;
    if (panel.LoadResource(IDB_DISK_BACKGROUND))
        panel.Draw(pDC, 0, 0);
    if (title.LoadResource(IDB_TS_TITLE))
        title.Draw(pDC, 0, 10);
    // TRUE tells Windows that the background is done, so no default fill covers the bitmaps.
    return TRUE;
}

void CTimeSpanDlg::ShowButton(int index, bool pressed)
{
    const tagSpanButton& b = kButtons[index];
    // The chosen span looks pressed: its pressed bitmap as its normal image.
    if (pressed)
        spanButtons[index].LoadBitmaps(b.pressed, b.normal, 0, b.disabled);
    else
        spanButtons[index].LoadBitmaps(b.normal, b.pressed, 0, b.disabled);
    // Records the image for ShownImage, as the button itself keeps the bitmap and not its resource
    // id.
    shownImages[index] = pressed ? b.pressed : b.normal;
    if (spanButtons[index].m_hWnd)
        spanButtons[index].Invalidate(FALSE);
}

BOOL CTimeSpanDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // Menu commands also arrive with a high word of 0, the value of BN_CLICKED; a nonzero lParam
    // shows that a control sent it.
    if (HIWORD(wParam) == BN_CLICKED && lParam)
        for (int i = 0; i < kSpanCount; ++i)
            if (kButtons[i].id == id) {
                ApplySelectSpan(kSpans[i]);
                return TRUE;
            }
    return CDialog::OnCommand(wParam, lParam);
}

void CTimeSpanDlg::SelectSpan(uint32_t seconds)
{
    if (!m_hWnd)
        return;
    if (OnOwnThread())
        ApplySelectSpan(seconds);
    else
        PostMessage(WM_TIMESPAN_CALL, kCallSelect, static_cast<LPARAM>(seconds));
}

void CTimeSpanDlg::ApplySelectSpan(uint32_t seconds)
{
    // Choosing the current span again does nothing, so the main window is not told twice.
    if (seconds == currentSpan)
        return;
    for (int i = 0; i < kSpanCount; ++i)
        if (kSpans[i] == currentSpan)
            ShowButton(i, false);
    // A value outside kSpans presses no button but is still stored and passed on.
    for (int i = 0; i < kSpanCount; ++i)
        if (kSpans[i] == seconds)
            ShowButton(i, true);
    // Stored before the main window is called, so a call back with the same span would return at
    // once.
    currentSpan = seconds;
    if (g_pMainWnd)
        g_pMainWnd->SetTimeSpan(seconds);
}

CString CTimeSpanDlg::RangeText(int32_t from, int32_t to)
{
    const int64_t earliest = g_DvrStatus.firstTime, latest = g_DvrStatus.lastTime;
    // Clips each end separately: a view of 1000..5000 over a recording of 2000..4000 shows 2000
    // and 4000.
    const int64_t a = std::max<int64_t>(from, earliest), b = std::min<int64_t>(to, latest);
    char fromText[kDvrTimeTextSize], toText[kDvrTimeTextSize];
    FormatDvrTime(fromText, a);
    FormatDvrTime(toText, b);
    const CString format = AfxLoadFormat(IDS_TIME_RANGE, " From\t : %s\n To\t : %s");
    CString text;
    text.Format(format, fromText, toText);
    return text;
}

void CTimeSpanDlg::ShowRange(int32_t from, int32_t to)
{
    if (!m_hWnd)
        return;
    if (OnOwnThread()) {
        rangeLabel.SetText(RangeText(from, to));
        return;
    }
    {
        // Both ends change under one lock, so the panel can't pair a new start with an old end. If
        // two ranges arrive before the message is handled, the later one is shown.
        std::lock_guard<std::mutex> hold(pendingLock);
        pendingFrom = from;
        pendingTo = to;
    }
    PostMessage(WM_TIMESPAN_CALL, kCallRange, 0);
}

void CTimeSpanDlg::SetActive(bool on)
{
    if (!m_hWnd)
        return;
    if (OnOwnThread())
        ApplyActive(on);
    else
        PostMessage(WM_TIMESPAN_CALL, kCallActive, on ? 1 : 0);
}

void CTimeSpanDlg::ApplyActive(bool on)
{
    active = on;
    rangeLabel.SetActive(on ? 1 : 0);
    const bool dialOut = g_pMainWnd && g_pMainWnd->m_nDialOut != 0;
    // During a dial-out connection just the first two spans, 15 minutes and 1 hour, can be chosen.
    for (int i = 0; i < kSpanCount; ++i)
        spanButtons[i].EnableWindow(on && (i < 2 || !dialOut));
    if (!on) {
        for (int i = 0; i < kSpanCount; ++i)
            if (kSpans[i] == currentSpan)
                ShowButton(i, false);
        // Forgetting the span lets the same one be selected again after reactivation; otherwise
        // ApplySelectSpan would return early. The main window is not told of this reset.
        currentSpan = 0;
        rangeLabel.SetText(CString());
    }
}

LRESULT CTimeSpanDlg::OnPanelCall(WPARAM call, LPARAM value)
{
    switch (call) {
    case kCallSelect:
        ApplySelectSpan(static_cast<uint32_t>(value));
        break;
    case kCallRange: {
        int32_t from, to;
        {
            // Copies under the lock and formats after it, so the posting thread waits as briefly
            // as possible.
            std::lock_guard<std::mutex> hold(pendingLock);
            from = pendingFrom;
            to = pendingTo;
        }
        rangeLabel.SetText(RangeText(from, to));
        break;
    }
    case kCallActive:
        ApplyActive(value != 0);
        break;
    default:
        break;
    }
    return 0;
}
