/*
 * Arranges a fixed set of channel windows in a grid and binds each to a recorder row and a
 * channel, while the recorder table keeps the way back from channel to window. Showing a recorder,
 * a group, an event or the next sequence step sets m_nCurrent and calls AssignChannel; CloseWindow
 * undoes the binding. m_nLayout says how many windows are in use and m_nZoomed which one fills the
 * view, or -1. The recorders' log and text streams hang on the table's records, are started and
 * deleted here, and are retried by a timer while their flag is set.
 */
#include "framework/Framework.h"

#include "quillon/MultiViewDlg.h"

#include "moravel/windows/SystemHelpers.h"
#include "orbisk/dialogs/DlgExplore.h"
#include "quillon/LiveMainWnd.h"
#include "quillon/AudioPanelDlg.h"
#include "quillon/DvrItemInfo.h"
#include "quillon/EventPanelDlg.h"
#include "quillon/HostNames.h"
#include "quillon/LogNetCtrl.h"
#include "quillon/RelayPanelDlg.h"
#include "quillon/TextNetCtrl.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// This is the timer's id; the period passed to SetTimer is a separate argument that has the same
// number, 20000 milliseconds.
constexpr UINT_PTR kStreamTimer = 20000;
const COLORREF kGridLit = RGB(147, 147, 147);
const COLORREF kFocusColour = RGB(50, 50, 150);

// The table compares recorders by resolved address on the window thread:
// it takes only what the program's host book knows (the status polls
// resolve each recorder's name on their own threads) and never waits for
// a resolver. A name not known yet is looked up in the background.
uint32_t ResolveKnownHost(const char* host)
{
    uint32_t address = 0;
    return CHostNames::Shared().Find(host, address) == CHostNames::Answer::kAddress ? address : 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMultiViewDlg, CDialog)
    ON_MESSAGE(WM_VIEW_SELECT, OnSelectWindow)
    ON_MESSAGE(WM_VIEW_ZOOM, OnZoomWindow)
    ON_MESSAGE(WM_VIEW_DROP, OnDropWindow)
    ON_MESSAGE(WM_CHANNEL_STATUS, OnWindowStatus)
    ON_MESSAGE(WM_LIVE_LOGENDED, OnLogStreamEnded)
    ON_MESSAGE(WM_LIVE_SHOWEVENT, OnShowEventChannel)
    ON_MESSAGE(WM_LIVE_TEXTENDED, OnTextStreamEnded)
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CMultiViewDlg::CMultiViewDlg(CDlgExplore* siteTree, int capacity)
    : m_pSiteTree(siteTree), m_table(capacity, this, ResolveKnownHost)
{
}

// Covers windows that still exist when the object goes; those already destroyed have no handle and
// are skipped.
CMultiViewDlg::~CMultiViewDlg()
{
    for (auto& window : m_windows)
        if (window && window->m_hWnd)
            window->DestroyWindow();
}

BOOL CMultiViewDlg::CreateView(CWnd* parent)
{
    return Create(IDD_MULTI_VIEW, parent);
}

BOOL CMultiViewDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < kChannelWindows; ++i) {
        m_windows[i].reset(new CChannelViewDlg(i, this));
        // The window asks for its record by row each time it needs one, so it holds no pointer
        // into the table.
        m_windows[i]->m_recordOf = [this](int row) -> const tagDVrInfo* { return m_table.GetRecord(row); };
        m_windows[i]->CreateWindowIn(this);
    }
    // An empty rectangle tells DrawFocus that there is no earlier frame to erase.
    m_focus.SetRectEmpty();
    SetWindowPos(nullptr, 3, 3, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetTimer(kStreamTimer, 20000, nullptr);
    return TRUE;
}

// The table's records only point to the streams, so they are deleted here explicitly, row by row,
// before the channel windows are destroyed.
void CMultiViewDlg::PostNcDestroy()
{
    for (int row = 0; row < m_table.GetCapacity(); ++row) {
        DeleteLogStream(row);
        DeleteTextStream(row);
    }
    for (auto& window : m_windows)
        if (window && window->m_hWnd)
            window->DestroyWindow();
    CDialog::PostNcDestroy();
}

// Marks one channel on or off in the site tree. The tree finds its entry through an item built
// from the record, so a row without a record, or a tree without a window, is passed over.
void CMultiViewDlg::TellSiteTree(int row, int channel, bool on)
{
    const tagDVrInfo* record = m_table.GetRecord(row);
    if (!m_pSiteTree || !m_pSiteTree->m_hWnd || !record)
        return;
    CItemInfo item;
    ItemInfoFromDvrInfo(item, *record);
    m_pSiteTree->SetChStatus(&item, channel, on);
}

// Places the first `layout` windows only; those beyond keep their old position and must be hidden
// or closed by the caller.
void CMultiViewDlg::LayoutWindows(int layout)
{
    CRect client;
    GetClientRect(&client);
    for (int i = 0; i < layout && i < kChannelWindows; ++i) {
        const tagLiveRect r = ChannelWindowRect(layout, i, client.Width(), client.Height());
        m_windows[i]->MoveWindow(r.left, r.top, r.Width(), r.Height());
    }
    RefreshWindows();
}

// Showing lays the windows out for m_nLayout, not for `count`, so m_nLayout must be set before
// this is called. Hiding leaves positions alone.
void CMultiViewDlg::ShowWindows(int count, bool show)
{
    if (show)
        LayoutWindows(m_nLayout);
    for (int i = 0; i < count && i < kChannelWindows; ++i)
        m_windows[i]->ShowWindow(show ? SW_SHOW : SW_HIDE);
    Invalidate();
}

void CMultiViewDlg::SetFullScreen(bool on)
{
    m_bFullScreen = on;
    // A zoomed window fills the client area less a margin of 2 pixels on each side; laying out the
    // grid here would shrink it back to its place.
    if (m_nZoomed >= 0) {
        CRect client;
        GetClientRect(&client);
        m_windows[m_nZoomed]->MoveWindow(2, 2, client.Width() - 4, client.Height() - 4);
    } else {
        LayoutWindows(m_nLayout);
    }
    RefreshWindows();
}

void CMultiViewDlg::RefreshWindows()
{
    for (auto& window : m_windows)
        if (window && window->m_hWnd)
            window->Repaint();
}

void CMultiViewDlg::ClearWindows()
{
    for (auto& window : m_windows)
        if (window && window->m_hWnd)
            window->Redraw();
}

// Moves the current mark from the old window to window `n`. The old number is checked but `n` is
// not, so callers must pass a valid one.
void CMultiViewDlg::SetCurrent(int n)
{
    if (m_nCurrent >= 0 && m_nCurrent < kChannelWindows)
        m_windows[m_nCurrent]->SendMessage(WM_CHANNEL_CURRENT, 0);
    m_nCurrent = n;
    m_windows[n]->SendMessage(WM_CHANNEL_CURRENT, 1);
}

// Ends what window `n` shows and returns its recorder's row. The result is -1 for a bad number, an
// empty window (row below 0 or channel 255) and a window that is not connected; in the last case
// the channel is still marked off in the site tree.
int CMultiViewDlg::CloseWindow(int n)
{
    if (n < 0 || n >= kChannelWindows || !m_windows[n] || !m_windows[n]->m_hWnd)
        return -1;
    CChannelViewDlg& window = *m_windows[n];
    if (window.m_nRow < 0 || window.m_nChannel == 255)
        return -1;
    TellSiteTree(window.m_nRow, window.m_nChannel, false);
    if (!window.IsConnected())
        return -1;
    // The row is kept for the table update and the return value, because the window's own fields
    // are reset below.
    const int row = window.m_nRow;
    window.Disconnect(true);
    m_table.SetChannelWindow(row, window.m_nChannel, -1);
    window.m_nRow = -1;
    window.m_nChannel = 255;
    // Without this, a later swap would write a window number into a group that this window no
    // longer shows.
    window.m_pGroupByte = nullptr;
    return row;
}

void CMultiViewDlg::CloseAllWindows()
{
    for (int i = 0; i < kChannelWindows; ++i)
        CloseWindow(i);
    SetCurrent(0);
    DrawFocus(true);
}

// Finds the window through the table's channel map, which is indexed from 0 while channels count
// from 1. A map entry of -1 means no window, and CloseWindow ignores it.
void CMultiViewDlg::CloseChannel(int row, int channel)
{
    const tagChannelMapEntry* map = m_table.GetChannelMap(row);
    const tagDVrInfo* record = m_table.GetRecord(row);
    if (!map || !record || channel < 1 || channel > record->channelCount)
        return;
    const int window = map[channel - 1].window;
    CloseWindow(window);
    // With a zoom active, this call ends it, so the view does not stay filled by an emptied
    // window.
    if (window >= 0 && window == m_nZoomed)
        OnZoomWindow(static_cast<WPARAM>(window), 0);
}

// Puts a channel into the current window, closing what was there. Row and channel are set and
// entered in the table before Connect; if no connection results, CloseWindow is called again.
// Afterwards the current window moves on unless one is zoomed, so a caller that fills several
// windows must set m_nCurrent before each call.
void CMultiViewDlg::AssignChannel(int row, int channel)
{
    if (row < 0 || channel == 255)
        return;
    CloseWindow(m_nCurrent);
    CChannelViewDlg& window = *m_windows[m_nCurrent];
    window.m_nRow = row;
    window.m_nChannel = static_cast<uint8_t>(channel);
    m_table.SetChannelWindow(row, channel, m_nCurrent);
    window.Connect(m_table.GetRecord(row));
    if (!window.IsConnected())
        CloseWindow(m_nCurrent);
    if (m_nZoomed < 0)
        SelectNextFreeWindow();
}

// Searches from the window after the current one to the end of the layout, then from 0 up to the
// start. With layout 4 and window 1 current, the order is 2, 3, 0, 1. If all are connected, the
// mark simply moves to the next window, here 2.
void CMultiViewDlg::SelectNextFreeWindow()
{
    m_windows[m_nCurrent]->SendMessage(WM_CHANNEL_CURRENT, 0);
    const int start = (m_nCurrent + 1) % m_nLayout;
    int next = -1;
    for (int i = start; i < m_nLayout && next < 0; ++i)
        if (!m_windows[i]->IsConnected())
            next = i;
    for (int i = 0; i < start && next < 0; ++i)
        if (!m_windows[i]->IsConnected())
            next = i;
    m_nCurrent = next < 0 ? start : next;
    m_windows[m_nCurrent]->SendMessage(WM_CHANNEL_CURRENT, 1);
    DrawFocus(true);
}

// Exchanges two places without breaking a connection: the window objects themselves change slots
// in the array, along with their numbers. Nothing moves on the screen until the windows are laid
// out again.
void CMultiViewDlg::SwapWindows(int a, int b)
{
    if (a == b || a < 0 || b < 0 || a >= kChannelWindows || b >= kChannelWindows)
        return;
    // These references stay with the objects, not the slots, so they remain valid after the array
    // entries are swapped.
    CChannelViewDlg& wa = *m_windows[a];
    CChannelViewDlg& wb = *m_windows[b];
    // The table must follow the move, or CloseChannel would close the wrong window. Empty windows
    // have no entry to update.
    if (wa.m_nRow >= 0 && wa.m_nChannel != 255)
        m_table.SetChannelWindow(wa.m_nRow, wa.m_nChannel, b);
    if (wb.m_nRow >= 0 && wb.m_nChannel != 255)
        m_table.SetChannelWindow(wb.m_nRow, wb.m_nChannel, a);
    std::swap(wa.m_nNumber, wb.m_nNumber);
    std::swap(m_windows[a], m_windows[b]);
    // A window shown from a group writes its new place back into the group, counted from 1: a
    // window moved to slot 4 stores 5.
    for (int n : {a, b})
        if (m_windows[n]->m_pGroupByte)
            *m_windows[n]->m_pGroupByte = static_cast<uint8_t>(n + 1);
}

// Switches the number of windows in use and ends a zoom. Windows are first compacted, then laid
// out, and those beyond the new layout are closed last. Calling it with the current layout does
// nothing unless a window is zoomed, in which case it restores the grid.
void CMultiViewDlg::SetLayout(int layout)
{
    if (m_nZoomed < 0 && layout == m_nLayout)
        return;
    m_windows[m_nCurrent]->SendMessage(WM_CHANNEL_CURRENT, 0);
    const int old = m_nLayout;
    for (int i = 0; i < old; ++i)
        m_windows[i]->ShowWindow(SW_HIDE);
    // A smaller layout keeps the connected windows: each free place is
    // filled from the first connected window after it.
    if (layout < old)
        for (int i = 0; i < layout; ++i) {
            // Going from 9 to 4 with windows 0, 5 and 7 connected, 0 stays, 5 moves to 1 and 7 to
            // 2; for place 3 nothing is left and the loop stops.
            if (m_windows[i]->IsConnected())
                continue;
            int from = -1;
            for (int j = i + 1; j < old && from < 0; ++j)
                if (m_windows[j]->IsConnected())
                    from = j;
            if (from < 0)
                break;
            SwapWindows(i, from);
        }
    if (m_nZoomed >= 0) {
        m_nCurrent = m_nZoomed;
        m_nZoomed = -1;
        // The zoom had suspended the display of the other connected windows, so they must be
        // resumed before the grid shows them.
        for (auto& window : m_windows)
            if (window->IsConnected())
                window->SetDisplaySuspended(false);
        LayoutWindows(old);
    } else {
        m_nCurrent = 0;
    }
    m_nLayout = layout;
    ShowWindows(layout, true);
    // Runs only when the layout shrinks. After the compaction above, a connected window is still
    // found here only if more were connected than the new layout can hold.
    for (int i = layout; i < old; ++i)
        CloseWindow(i);
    // The current window must lie inside the layout and be connected; otherwise the first free
    // place is taken, or window 0 if there is none.
    if (m_nCurrent >= layout || !m_windows[m_nCurrent]->IsConnected()) {
        int free = 0;
        for (int i = 0; i < layout; ++i)
            if (!m_windows[i]->IsConnected()) {
                free = i;
                break;
            }
        m_nCurrent = free;
    }
    m_windows[m_nCurrent]->SendMessage(WM_CHANNEL_CURRENT, 1);
}

// Works as a switch: if the recorder already has as many windows as channels to show, they are
// closed; otherwise it takes over the view. Windows of other recorders are then closed, its own
// are sorted into channel order without reconnecting, and only the missing channels are connected.
void CMultiViewDlg::ShowRecorder(int row)
{
    const tagDVrInfo* record = m_table.GetRecord(row);
    if (!record || CRecorderTable::IsFree(*record))
        return;
    // Recorders whose connection is not 0 contribute their first enabled channel only.
    std::vector<int> channels;
    for (int c = 1; c <= 16; ++c)
        if (record->chEnabled[c - 1] && (record->connection == 0 || channels.empty()))
            channels.push_back(c);
    int shown = 0;
    for (auto& window : m_windows)
        if (window->m_nRow == row)
            ++shown;
    if (channels.empty())
        return;
    // With four enabled channels and four windows of this row, everything is closed; with three
    // windows, the code below adds the fourth.
    if (static_cast<int>(channels.size()) == shown) {
        for (int i = 0; i < kChannelWindows; ++i)
            if (m_windows[i]->m_nRow == row) {
                // The zoom is ended while the window is still there, which brings the grid back
                // before the window is emptied.
                if (i == m_nZoomed)
                    OnZoomWindow(static_cast<WPARAM>(i), 0);
                CloseWindow(i);
            }
        return;
    }
    for (int i = 0; i < kChannelWindows; ++i)
        if (m_windows[i]->m_nRow >= 0 && m_windows[i]->m_nRow != row)
            CloseWindow(i);
    // The k-th listed channel sits in window k.
    for (size_t k = 0; k < channels.size() && k < kChannelWindows; ++k)
        for (int i = 0; i < kChannelWindows; ++i)
            if (m_windows[i]->m_nRow == row && m_windows[i]->m_nChannel == channels[k] && i != static_cast<int>(k))
                SwapWindows(i, static_cast<int>(k));
    if (m_nZoomed >= 0) {
        m_nZoomed = -1;
        for (auto& window : m_windows)
            if (window->IsConnected())
                window->SetDisplaySuspended(false);
    }
    // Through the main panel, whose layout buttons follow.
    const int layout = LayoutForCount(static_cast<int>(channels.size()));
    if (g_pMainPanel && g_pMainPanel->View() == this)
        g_pMainPanel->SetLayout(layout, true);
    else
        SetLayout(layout);
    // SetLayout returns at once when the layout is unchanged, so the swapped windows are placed
    // and shown here in any case.
    ShowWindows(m_nLayout, true);
    m_nCurrent = 0;
    for (size_t k = 0; k < channels.size() && static_cast<int>(k) < m_nLayout; ++k) {
        if (m_windows[k]->m_nRow == row && m_windows[k]->m_nChannel == channels[k] && m_windows[k]->IsConnected())
            continue;
        m_nCurrent = static_cast<int>(k);
        // The tree is told first: if the connection then fails, AssignChannel closes the window
        // again and thereby takes the mark back. In the other order a failed channel would stay
        // marked on.
        TellSiteTree(row, channels[k], true);
        AssignChannel(row, channels[k]);
    }
}

// Draws the lines between the windows for the current layout, grey when lit and black to wipe
// them. Positions depend on m_nLayout, so old lines must be wiped before the layout changes.
void CMultiViewDlg::DrawGrid(bool lit)
{
    CClientDC dc(this);
    CRect client;
    GetClientRect(&client);
    CPen pen(PS_SOLID, 2, lit ? kGridLit : RGB(0, 0, 0));
    CPen* old = dc.SelectObject(&pen);
    // An empty brush keeps Rectangle from filling over the area it frames.
    HGDIOBJ brush = dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(1, 1, client.right - 1, client.bottom - 1);
    const int W = client.Width(), H = client.Height();
    auto line = [&](int x1, int y1, int x2, int y2) {
        dc.MoveTo(x1, y1);
        dc.LineTo(x2, y2);
    };
    if (m_nLayout == 4) {
        // The width less 6 pixels is shared by two windows: with W = 646 each gets 320 and the
        // vertical line lies at 323.
        const int w2 = (W - 6) / 2, h2 = (H - 6) / 2;
        line(0, h2 + 3, W, h2 + 3);
        line(w2 + 3, 0, w2 + 3, H);
    } else if (m_nLayout == 9) {
        // With W = 968 each column is 320 wide, and the lines fall at 323 and 645.
        const int w3 = (W - 8) / 3, h3 = (H - 8) / 3;
        for (int k = 1; k <= 2; ++k) {
            line(0, k * h3 + 2 * k + 1, W, k * h3 + 2 * k + 1);
            line(k * w3 + 2 * k + 1, 0, k * w3 + 2 * k + 1, H);
        }
    } else if (m_nLayout == 13 || m_nLayout == 16) {
        // With W = 1290 each column is 320 wide and the lines fall at 323, 645, 967 and 1289, the
        // last along the right edge.
        const int w4 = (W - 10) / 4, h4 = (H - 10) / 4;
        for (int k = 1; k <= 4; ++k) {
            const int y = k * h4 + 2 * k + 1, x = k * w4 + 2 * k + 1;
            // Layout 13 has one large window over the four middle cells, so the second line in
            // each direction is drawn only in the outer cells. With W = 1290 the horizontal one
            // stops at 323 and starts again at 967.
            if (m_nLayout == 13 && k == 2) {
                line(1, y, w4 + 3, y);
                line(3 * w4 + 7, y, W - 1, y);
                line(x, 1, x, h4 + 3);
                line(x, 3 * h4 + 7, x, H - 1);
            } else {
                line(0, y, W, y);
                line(x, 0, x, H);
            }
        }
    }
    ::SelectObject(dc.m_hDC, brush);
    dc.SelectObject(old);
}

// Moves the dotted frame to the current window. m_focus remembers where the last frame was drawn,
// so that it can be painted over first; `lit` chooses only the colour for that, grey where a grid
// line should remain or black.
void CMultiViewDlg::DrawFocus(bool lit)
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    HGDIOBJ brush = dc.SelectStockObject(NULL_BRUSH);
    if (!m_focus.IsRectEmpty()) {
        CPen erase(PS_SOLID, 1, lit ? kGridLit : RGB(0, 0, 0));
        CPen* old = dc.SelectObject(&erase);
        dc.Rectangle(m_focus.left - 1, m_focus.top - 1, m_focus.right + 1, m_focus.bottom + 1);
        dc.SelectObject(old);
    }
    // GetWindowRect gives screen coordinates, but the drawing and the stored rectangle use client
    // coordinates.
    m_windows[m_nCurrent]->GetWindowRect(&m_focus);
    ScreenToClient(&m_focus);
    // GDI draws dotted lines only with pens one pixel wide.
    CPen pen(PS_DOT, 1, kFocusColour);
    CPen* old = dc.SelectObject(&pen);
    dc.Rectangle(m_focus.left - 1, m_focus.top - 1, m_focus.right + 1, m_focus.bottom + 1);
    dc.SelectObject(old);
    ::SelectObject(dc.m_hDC, brush);
}

void CMultiViewDlg::OnPaint()
{
    // Must be constructed even if little is drawn: it validates the area, and without that Windows
    // would keep sending WM_PAINT.
    CPaintDC dc(this);
    RefreshWindows();
    // A zoomed window covers the grid, so its lines are left out.
    if (m_nZoomed < 0)
        DrawGrid(true);
    DrawFocus(true);
}

BOOL CMultiViewDlg::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(0, 0, 0));
    // TRUE tells Windows that the background is done, so it is not erased a second time.
    return TRUE;
}

LRESULT CMultiViewDlg::OnSelectWindow(WPARAM n, LPARAM)
{
    if (n >= kChannelWindows)
        return 0;
    SetCurrent(static_cast<int>(n));
    if (m_nZoomed < 0)
        DrawGrid(true);
    DrawFocus(true);
    return 0;
}

// Toggles the zoom. With none active, window `n` fills the view, provided the layout has more than
// one window; with one active, any valid `n` ends it. The current window is not changed by either.
LRESULT CMultiViewDlg::OnZoomWindow(WPARAM wParam, LPARAM)
{
    const int n = static_cast<int>(wParam);
    if (n < 0 || n >= kChannelWindows)
        return 0;
    if (m_nZoomed < 0) {
        if (m_nLayout <= 1)
            return 0;
        for (int i = 0; i < m_nLayout; ++i)
            m_windows[i]->ShowWindow(SW_HIDE);
        m_nZoomed = n;
        // The other windows stay connected and merely stop displaying, so ending the zoom needs no
        // reconnection.
        for (int i = 0; i < kChannelWindows; ++i)
            if (i != n && m_windows[i]->IsConnected())
                m_windows[i]->SetDisplaySuspended(true);
        CRect client;
        GetClientRect(&client);
        m_windows[n]->MoveWindow(2, 2, client.Width() - 4, client.Height() - 4);
        m_windows[n]->ShowWindow(SW_SHOW);
        m_windows[n]->Repaint();
    } else {
        m_nZoomed = -1;
        for (auto& window : m_windows)
            if (window->IsConnected())
                window->SetDisplaySuspended(false);
        ShowWindows(m_nLayout, true);
    }
    m_windows[m_nCurrent]->SendMessage(WM_CHANNEL_CURRENT, 1);
    return 0;
}

// The message carries only the target; the source is the first window in the layout that has its
// drag mark set. The two change places and the target becomes current. Dropping a window on itself
// only clears the mark, as SwapWindows ignores equal numbers.
LRESULT CMultiViewDlg::OnDropWindow(WPARAM target, LPARAM)
{
    const int to = static_cast<int>(target);
    if (to < 0 || to >= kChannelWindows)
        return 0;
    int dragged = -1;
    for (int i = 0; i < m_nLayout && dragged < 0; ++i)
        if (m_windows[i]->m_bDragMark)
            dragged = i;
    if (dragged < 0)
        return 0;
    m_windows[dragged]->m_bDragMark = false;
    m_windows[dragged]->SendMessage(WM_CHANNEL_CURRENT, 0);
    SwapWindows(dragged, to);
    m_nCurrent = to;
    m_windows[to]->SendMessage(WM_CHANNEL_CURRENT, 1);
    ShowWindows(m_nLayout, true);
    return 0;
}

LRESULT CMultiViewDlg::OnWindowStatus(WPARAM status, LPARAM window)
{
    const int n = static_cast<int>(window);
    // Read before CloseWindow, which resets the window's row to -1.
    const int row = n >= 0 && n < kChannelWindows ? m_windows[n]->m_nRow : -1;
    CloseWindow(n);
    // This status ends the whole recorder's display and streams; with another status only the one
    // window is closed.
    if (status == NET_ERR_CLOSED)
        OnConnectionFailed(row, 0);
    return 0;
}

// Closes the recorder's windows, and `mode` decides the rest: 0 also shows the failure in each
// window closed here, a positive value stops the streams without showing it, and a negative value
// leaves streams and status untouched. A row below 0 is ignored, which covers windows that showed
// nothing.
void CMultiViewDlg::OnConnectionFailed(int row, int mode)
{
    if (row < 0)
        return;
    const tagDVrInfo* record = m_table.GetRecord(row);
    for (int i = 0; i < kChannelWindows; ++i) {
        CChannelViewDlg& window = *m_windows[i];
        // The range check comes before the array access, since an empty window holds channel 255.
        if (window.m_nRow != row || !record || window.m_nChannel < 1 || window.m_nChannel > 16 ||
            !record->chEnabled[window.m_nChannel - 1])
            continue;
        CloseWindow(i);
        if (mode == 0)
            window.ShowFailure();
    }
    if (mode < 0)
        return;
    StopRecorderStreams(row);
    if (tagDVrInfo* r = m_table.GetRecord(row)) {
        r->status = 0;
        if (m_pSiteTree && m_pSiteTree->m_hWnd) {
            CItemInfo item;
            ItemInfoFromDvrInfo(item, *r);
            m_pSiteTree->SetDVRStatus(&item, 0);
        }
    }
}

// Marks the connected channels of a recorder on in the site tree again, from what the windows show
// at present.
void CMultiViewDlg::SetChannelsOn(int row)
{
    if (row < 0)
        return;
    for (auto& window : m_windows)
        if (window && window->m_nRow == row && window->IsConnected() && window->m_nChannel != 255)
            TellSiteTree(row, window->m_nChannel, true);
}

bool CMultiViewDlg::IsRecorderShown(const tagDVrInfo& record)
{
    const int row = m_table.FindRecorder(record);
    if (row < 0)
        return false;
    for (auto& window : m_windows)
        if (window->m_nRow == row)
            return true;
    return false;
}

// Returns the recorder's row even if no window had to be closed, and -1 if the table has no record
// for it.
int CMultiViewDlg::CloseRecorderWindows(const tagDVrInfo& record)
{
    const int row = m_table.FindRecorder(record);
    const tagDVrInfo* stored = m_table.GetRecord(row);
    if (!stored)
        return -1;
    for (int i = 0; i < kChannelWindows; ++i) {
        const int c = m_windows[i]->m_nChannel;
        if (m_windows[i]->m_nRow == row && c >= 1 && c <= 16 && stored->chEnabled[c - 1])
            CloseWindow(i);
    }
    return row;
}

namespace {

// This and the two functions below give a panel only while its window exists, so callers need just
// one null check.
CEventPanelDlg* LiveEventPanel()
{
    CEventPanelDlg* panel = g_pMainPanel ? g_pMainPanel->EventPanel() : nullptr;
    return panel && panel->m_hWnd ? panel : nullptr;
}

CRelayPanelDlg* LiveRelayPanel()
{
    CRelayPanelDlg* panel = g_pMainPanel ? g_pMainPanel->RelayPanel() : nullptr;
    return panel && panel->m_hWnd ? panel : nullptr;
}

CAudioPanelDlg* LiveAudioPanel()
{
    CAudioPanelDlg* panel = g_pMainPanel ? g_pMainPanel->AudioPanel() : nullptr;
    return panel && panel->m_hWnd ? panel : nullptr;
}

}  // namespace

// Channel 0 stands for the whole recorder: the block then goes to every window of the row, as log
// blocks do. Otherwise only windows showing that channel receive it.
void CMultiViewDlg::AppendToRecordings(int row, int channel, const tagETCFRAME& frame)
{
    if (row < 0)
        return;
    for (auto& window : m_windows)
        if (window && window->m_nRow == row && (channel == 0 || window->m_nChannel == channel))
            window->AppendRecordedBlock(frame);
}

// The pointer in the record is cleared after the delete: a null there is what marks the stream as
// missing and lets the timer open a new one.
void CMultiViewDlg::DeleteLogStream(int row)
{
    tagDVrInfo* record = m_table.GetRecord(row);
    if (!record || !record->logStream)
        return;
    delete static_cast<CLogNetCtrl*>(record->logStream);
    record->logStream = nullptr;
}

void CMultiViewDlg::DeleteTextStream(int row)
{
    tagDVrInfo* record = m_table.GetRecord(row);
    if (!record || !record->textStream)
        return;
    delete static_cast<CTextNetCtrl*>(record->textStream);
    record->textStream = nullptr;
}

// Does nothing without an event panel to own the stream, or if one already runs. The record takes
// the stream only after Connect has succeeded; otherwise it stays null and the next timer tick
// tries again.
void CMultiViewDlg::StartTextStream(int row)
{
    tagDVrInfo* record = m_table.GetRecord(row);
    CEventPanelDlg* panel = LiveEventPanel();
    if (!record || !panel || record->textStream)
        return;
    auto* stream = new CTextNetCtrl(panel);
    if (stream->Connect(record, row))
        record->textStream = stream;
    else
        delete stream;
}

// Starts what the new recorder's flags ask for. The log flag also enters its name in the relay
// panel, since relay requests travel over the log stream.
void CMultiViewDlg::OnRecorderAdded(int row)
{
    const tagDVrInfo* record = m_table.GetRecord(row);
    if (!record)
        return;
    if (record->logFlag) {
        if (CEventPanelDlg* panel = LiveEventPanel())
            panel->StartLogStream(row);
        if (CRelayPanelDlg* relays = LiveRelayPanel())
            relays->AddRecorderName(record->name);
    }
    if (record->audioCount)
        if (CAudioPanelDlg* audio = LiveAudioPanel())
            audio->UpdateRecorderEntries(row, true);
    if (record->textFlag)
        StartTextStream(row);
}

void CMultiViewDlg::OnLogFlagChanged(int row, bool on)
{
    const tagDVrInfo* record = m_table.GetRecord(row);
    if (!record)
        return;
    if (on) {
        if (CEventPanelDlg* panel = LiveEventPanel())
            panel->StartLogStream(row);
        if (CRelayPanelDlg* relays = LiveRelayPanel())
            relays->AddRecorderName(record->name);
        return;
    }
    // The stream goes first, then its events and the relay entry, so no further blocks come in
    // from it after its events are removed.
    DeleteLogStream(row);
    if (CEventPanelDlg* panel = LiveEventPanel())
        panel->RemoveRecorderEvents(row);
    if (CRelayPanelDlg* relays = LiveRelayPanel())
        relays->RemoveRecorderName(record->name);
}

void CMultiViewDlg::OnTextFlagChanged(int row, bool on)
{
    if (on)
        StartTextStream(row);
    else
        DeleteTextStream(row);
}

void CMultiViewDlg::OnAudioChanged(int row, bool added)
{
    if (CAudioPanelDlg* audio = LiveAudioPanel())
        audio->UpdateRecorderEntries(row, added);
}

void CMultiViewDlg::OnAudioRemoved(int row, int)
{
    if (CAudioPanelDlg* audio = LiveAudioPanel())
        audio->RemoveRecorderEntries(row);
}

// Takes down everything that runs beside the pictures. The flags are not cleared here, so streams
// of a recorder that remains in the table are tried again by the timer.
void CMultiViewDlg::StopRecorderStreams(int row)
{
    const tagDVrInfo* record = m_table.GetRecord(row);
    if (!record)
        return;
    // Either condition is enough: a flag that is on may have left entries in the panels without a
    // stream, and a stream may remain after the flag went off.
    if (record->logFlag || record->logStream) {
        DeleteLogStream(row);
        if (CEventPanelDlg* panel = LiveEventPanel())
            panel->RemoveRecorderEvents(row);
        if (CRelayPanelDlg* relays = LiveRelayPanel())
            relays->RemoveRecorderName(record->name);
    }
    DeleteTextStream(row);
    if (record->audioCount)
        if (CAudioPanelDlg* audio = LiveAudioPanel())
            audio->RemoveRecorderEntries(row);
}

void CMultiViewDlg::OnTimer(UINT_PTR id)
{
    if (id == kStreamTimer)
        OnStreamTimer();
    else
        CDialog::OnTimer(id);
}

// Opens missing streams of recorders whose flag is set, after a failed start as well as after a
// stream that ended. Without an event panel the whole round is skipped, as log and text streams
// both need it.
void CMultiViewDlg::OnStreamTimer()
{
    CEventPanelDlg* panel = LiveEventPanel();
    if (!panel)
        return;
    for (int row = 0; row < m_table.GetCapacity(); ++row) {
        const tagDVrInfo* record = m_table.GetRecord(row);
        if (!record || CRecorderTable::IsFree(*record))
            continue;
        if (record->logFlag && !record->logStream)
            panel->StartLogStream(row);
        if (record->textFlag && !record->textStream)
            StartTextStream(row);
    }
}

// Deletes the ended stream, which leaves the record's pointer null; the timer then reconnects it
// on a later tick while the flag is still on.
LRESULT CMultiViewDlg::OnLogStreamEnded(WPARAM row, LPARAM)
{
    const tagDVrInfo* record = m_table.GetRecord(static_cast<int>(row));
    if (m_hWnd && record && m_table.GetUsedCount() > 0 && record->logFlag)
        DeleteLogStream(static_cast<int>(row));
    return 0;
}

LRESULT CMultiViewDlg::OnTextStreamEnded(WPARAM row, LPARAM)
{
    const tagDVrInfo* record = m_table.GetRecord(static_cast<int>(row));
    if (m_hWnd && record && m_table.GetUsedCount() > 0 && record->textFlag)
        DeleteTextStream(static_cast<int>(row));
    return 0;
}

// Returns channel numbers from 1 to 16 in rising order, or an empty list for a row without a
// record. With channels 2, 3 and 5 enabled and a connection other than 0, `dialupFirstOnly` gives
// just 2; without it, all three.
std::vector<int> CMultiViewDlg::EnabledChannels(int row, bool dialupFirstOnly)
{
    std::vector<int> channels;
    const tagDVrInfo* record = m_table.GetRecord(row);
    for (int c = 1; record && c <= 16; ++c)
        if (record->chEnabled[c - 1] && (!dialupFirstOnly || record->connection == 0 || channels.empty()))
            channels.push_back(c);
    return channels;
}

void CMultiViewDlg::SelectLayout(int layout)
{
    // Through the main panel, whose layout buttons follow.
    if (g_pMainPanel && g_pMainPanel->View() == this)
        g_pMainPanel->SetLayout(layout, true);
    else
        SetLayout(layout);
}

// Builds a search key for FindRecorder from a group member. Fields not copied stay zero. Each copy
// takes the size of the key's field, so the member's arrays must be at least that long.
tagDVrInfo CMultiViewDlg::MemberKey(const tagGroupMember& member)
{
    tagDVrInfo key = {};
    std::memcpy(key.name, member.szName, sizeof key.name);
    std::memcpy(key.serial, member.szSerial, sizeof key.serial);
    std::memcpy(key.address, member.szAddress, sizeof key.address);
    std::memcpy(key.mac, member.Mac, sizeof key.mac);
    key.port3 = member.nPort3;
    key.connection = member.nConnection;
    std::memcpy(key.phone, member.szPhone, sizeof key.phone);
    return key;
}

// Shows a stored group: each member's Windows array gives a window number, counted from 1, for
// each channel. Members whose recorder is not in the table are skipped. The windows keep pointers
// into `group`, so it must stay where it is while shown, or be moved with MoveGroupBytes.
void CMultiViewDlg::ShowGroup(tagGroupRecord& group)
{
    // Wipes the old lines while m_nLayout still describes them.
    DrawGrid(false);
    SelectLayout(LayoutForCount(group.nWindowCount));
    ShowWindows(m_nLayout, true);
    DrawFocus(false);
    DrawGrid(true);
    for (int e = 0; e < group.nEntryCount && e < kMaxGroupMembers; ++e) {
        tagGroupMember& member = group.Entries[e];
        const int row = m_table.FindRecorder(MemberKey(member));
        if (row < 0)
            continue;
        for (int c = 1; c <= kGroupChannels; ++c) {
            // If Windows[2] is 5, channel 3 goes to the window at index 4. Values outside 1 to
            // kChannelWindows mean the channel is not shown.
            const int window = member.Windows[c - 1];
            if (window < 1 || window > kChannelWindows)
                continue;
            m_nCurrent = window - 1;
            AssignChannel(row, c);
            // Set after AssignChannel, which clears the pointer when it closes the window. The
            // window number is used again because m_nCurrent may have moved on.
            m_windows[window - 1]->m_pGroupByte = &member.Windows[c - 1];
        }
    }
}

// Redirects the windows' pointers when a group record changes its address: a byte 40 bytes into
// `from` becomes the one 40 bytes into `to`. Pointers into other groups are left alone.
void CMultiViewDlg::MoveGroupBytes(const tagGroupRecord& from, tagGroupRecord& to)
{
    // Compared as integers, because ordering pointers into different objects is not defined in
    // C++.
    const auto begin = reinterpret_cast<uintptr_t>(&from);
    for (auto& window : m_windows) {
        if (!window || !window->m_pGroupByte)
            continue;
        const auto byte = reinterpret_cast<uintptr_t>(window->m_pGroupByte);
        if (byte >= begin && byte < begin + sizeof from)
            window->m_pGroupByte = reinterpret_cast<uint8_t*>(&to) + (byte - begin);
    }
}

// Shows the next portion of the sequence, from one recorder per call. m_nSequenceRow and
// m_nSequenceChannel hold where to go on; the channel is an index into the enabled list, not a
// channel number. A restart begins at the first recorder online.
void CMultiViewDlg::SequenceStep(bool restart)
{
    const int capacity = m_table.GetCapacity();
    if (capacity <= 0)
        return;
    auto online = [this](int row) {
        const tagDVrInfo* r = m_table.GetRecord(row);
        return r && m_table.IsRecorderOnline(*r);
    };
    if (restart) {
        m_nSequenceLastRow = -1;
        m_nSequenceChannel = 0;
        m_nSequenceRow = 0;
        for (int row = 0; row < capacity; ++row)
            if (online(row)) {
                m_nSequenceRow = row;
                break;
            }
    } else {
        int count = 0, only = -1;
        for (int row = 0; row < capacity; ++row)
            if (online(row)) {
                ++count;
                only = row;
            }
        // If the only recorder online was shown last and its channels call for the present layout,
        // a new step would just reconnect the same pictures.
        if (count == 1 && only == m_nSequenceLastRow &&
            LayoutForCount(static_cast<int>(EnabledChannels(only, true).size())) == m_nLayout)
            return;
    }
    // The sequence uses at most four windows.
    if (m_nLayout > 4)
        SelectLayout(4);
    CloseAllWindows();
    ShowWindows(m_nLayout, false);
    if (m_nZoomed >= 0) {
        m_nZoomed = -1;
        LayoutWindows(m_nLayout);
    }
    ShowWindows(m_nLayout, true);

    int window = 0;
    bool shown = false;
    // Brings the saved row back into the table's range before it is used.
    m_nSequenceRow %= capacity;
    // Looks at each row at most once, so the loop ends even when no recorder is online.
    for (int looked = 0; looked < capacity && window < m_nLayout; ++looked) {
        const int row = m_nSequenceRow;
        const tagDVrInfo* record = m_table.GetRecord(row);
        if (!online(row) || !record || record->videoChCount <= 0) {
            m_nSequenceRow = (row + 1) % capacity;
            m_nSequenceChannel = 0;
            continue;
        }
        // With a single window, all channels of a recorder whose connection is not 0 take their
        // turn; with more, only its first, so that several are not opened at once.
        const std::vector<int> channels = EnabledChannels(row, m_nLayout != 1);
        while (m_nSequenceChannel < static_cast<int>(channels.size()) && window < m_nLayout) {
            const int channel = channels[static_cast<size_t>(m_nSequenceChannel++)];
            m_nCurrent = window++;
            TellSiteTree(row, channel, true);
            AssignChannel(row, channel);
            shown = true;
        }
        m_nSequenceLastRow = row;
        // With layout 4 and six channels, the first call shows indexes 0 to 3 and stops here with
        // 4 saved. The next shows 4 and 5, then resets the index and moves to the next row.
        if (m_nSequenceChannel < static_cast<int>(channels.size()))
            break;  // the windows are full; the recorder's next channels come next time
        m_nSequenceChannel = 0;
        m_nSequenceRow = (row + 1) % capacity;
        if (shown)
            break;
    }
}

// Brings up the channel an event belongs to, or all enabled channels of its recorder if the
// event's channel is 255. Mode 0 acts only if that needs another layout; other modes always act.
// In mode 2 the event belongs to this handler.
LRESULT CMultiViewDlg::OnShowEventChannel(WPARAM mode, LPARAM lParam)
{
    auto* event = reinterpret_cast<tagEVENTITEM*>(lParam);
    if (!event)
        return 0;
    const int row = event->recorder;
    std::vector<int> wanted;
    if (row >= 0 && m_table.GetRecord(row)) {
        if (event->channel == 255)
            wanted = EnabledChannels(row, false);
        else if (event->channel >= 1 && event->channel <= 16)
            wanted.push_back(event->channel);
    }
    if (!wanted.empty()) {
        const int layout = LayoutForCount(static_cast<int>(wanted.size()));
        if (mode != 0 || layout != m_nLayout) {
            // SendMessage returns only after the main panel has handled it, so the event is still
            // alive while the panel reads it.
            if (g_pMainPanel && g_pMainPanel->m_hWnd)
                g_pMainPanel->SendMessage(WM_LIVE_SHOWEVENT, static_cast<WPARAM>(layout), lParam);
            ShowWindows(m_nLayout, false);
            for (int i = 0; i < kChannelWindows; ++i) {
                CChannelViewDlg& window = *m_windows[i];
                // Windows that already show a wanted channel are kept and only moved, which spares
                // them a new connection.
                const bool keep = window.m_nRow == row &&
                                  std::find(wanted.begin(), wanted.end(), window.m_nChannel) != wanted.end();
                if (window.IsConnected() && !keep)
                    CloseWindow(i);
            }
            // Puts the k-th wanted channel into window k, so the loop below needs to connect only
            // the places that do not match.
            for (size_t k = 0; k < wanted.size() && k < kChannelWindows; ++k)
                for (int i = 0; i < kChannelWindows; ++i)
                    if (m_windows[i]->m_nRow == row && m_windows[i]->m_nChannel == wanted[k] &&
                        i != static_cast<int>(k))
                        SwapWindows(i, static_cast<int>(k));
            for (size_t k = 0; k < wanted.size() && k < kChannelWindows; ++k) {
                if (m_windows[k]->m_nRow == row && m_windows[k]->m_nChannel == wanted[k])
                    continue;
                m_nCurrent = static_cast<int>(k);
                TellSiteTree(row, wanted[k], true);
                AssignChannel(row, wanted[k]);
            }
            SetLayout(layout);
            ShowWindows(m_nLayout, true);
        }
    }
    // Stands outside the conditions above so that the event is freed even when there was nothing
    // to show.
    if (mode == 2)
        delete event;
    return 0;
}
