/*
 * Lays out up to four video panes in a two-by-two grid, or one pane enlarged over the whole area,
 * and hands each incoming frame to the first pane with the frame's channel. That pane tries its
 * kept pictures first and decodes only when they do not have the frame. Frame times also drive the
 * clearing of panes whose last picture is too far from the current play time. The layout, zoom,
 * selection and channel list are shared state, and the methods that rebuild them hold the
 * container's lock. OnInitDialog creates the panes, so it must run before channels are set.
 */
#include "framework/Framework.h"

#include "moravel/windows/VideoPanesDlg.h"

#include "moravel/windows/DDrawRenderer.h"
#include "moravel/windows/MiniViewerWnd.h"
#include "moravel/windows/VideoPanesHost.h"
#include "resources/moravel/VideoPanesRes.h"

#include <cstdlib>
#include <cstring>

namespace {

// The grid colour is also what DrawSelection uses to wipe out the previous selection rectangle, so
// both must draw with the same value.
const COLORREF kGridColour = RGB(147, 147, 147);
const COLORREF kSelectionColour = RGB(50, 50, 150);

// Holds the container's lock for a scope.
class CPanesLock {
public:
    // Scopes nest on one thread: SetChannels holds the lock while SetZoom, ResetPanes and
    // SetLayout take it again, so the lock has to stay re-entrant.
    explicit CPanesLock(CVideoPanesDlg& panes) : m_panes(panes) { m_panes.Lock(); }
    ~CPanesLock() { m_panes.Unlock(); }
    CPanesLock(const CPanesLock&) = delete;
    CPanesLock& operator=(const CPanesLock&) = delete;

private:
    CVideoPanesDlg& m_panes;
};

// The buffer comes from calloc and must be released with free, as the destructor does. The result
// is null when memory runs out.
uint8_t* ZeroBuffer(size_t size)
{
    return static_cast<uint8_t*>(std::calloc(1, size));
}

// Sizes of zero without a default-size flag load the bitmap at its own size. It is not a shared
// image, so the caller owns the handle and has to delete it.
HBITMAP LoadBitmapResource(UINT id)
{
    return static_cast<HBITMAP>(::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0));
}

}  // namespace

BEGIN_MESSAGE_MAP(CVideoPanesDlg, CPlaybackPanelDlg)
    ON_MESSAGE(PANE_ZOOM, OnZoomPaneMsg)
    ON_MESSAGE(PANE_CLICK, OnSelectPaneMsg)
    ON_MESSAGE(WM_PANES_START_WAIT, OnStartWaitMsg)
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CVideoPanesDlg::CVideoPanesDlg(IVideoPanesHost* host) : CPlaybackPanelDlg(IDD_VIDEO_PANES), m_pHost(host)
{
    ::InitializeCriticalSection(&m_csPanes);
}

// Each pane's window is destroyed before its object, so that the closing messages still reach a
// complete CVideoPaneDlg. The panes go before the buffers, icons and lock because they hold a
// pointer to this container.
CVideoPanesDlg::~CVideoPanesDlg()
{
    for (CVideoPaneDlg*& pane : m_pPanes) {
        if (pane && pane->GetSafeHwnd())
            pane->DestroyWindow();
        delete pane;
        pane = nullptr;
    }
    for (uint8_t* buffer : {m_pStill, m_pPrint, m_pConvert, m_pRegion, m_pScaled})
        std::free(buffer);
    for (HBITMAP bitmap : {m_hMotionIcon, m_hMotionMask, m_hAlarmIcon, m_hAlarmMask, m_hClockIcon, m_hClockMask})
        if (bitmap)
            ::DeleteObject(bitmap);
    ::DeleteCriticalSection(&m_csPanes);
}

BOOL CVideoPanesDlg::OnInitDialog()
{
    CPlaybackPanelDlg::OnInitDialog();
    m_pStill = ZeroBuffer(kPaneBufferBytes);
    m_pPrint = ZeroBuffer(kPrintBufferBytes);
    m_pConvert = ZeroBuffer(kPaneBufferBytes);
    m_pRegion = ZeroBuffer(kPaneBufferBytes);
    m_pScaled = ZeroBuffer(kPaneBufferBytes);
    m_hMotionIcon = LoadBitmapResource(IDB_MOTION_ICON);
    m_hAlarmIcon = LoadBitmapResource(IDB_ALARM_ICON);
    m_hMotionMask = LoadBitmapResource(IDB_MOTION_MASK);
    m_hAlarmMask = LoadBitmapResource(IDB_ALARM_MASK);
    m_hClockIcon = LoadBitmapResource(IDB_CLOCK_ICON);
    m_hClockMask = LoadBitmapResource(IDB_CLOCK_MASK);
    m_nChannelCount = 0;
    // -1 means none for all three. The loops over m_nLayout then do nothing, and the first
    // SetLayout sees a change.
    m_nLayout = m_nZoomed = m_nSelected = -1;
    for (int i = 0; i < kPaneCount; ++i) {
        m_pPanes[i] = new CVideoPaneDlg(i, this);
        m_pPanes[i]->Create(IDD_VIDEO_PANE, this);
        // Channel 255 marks a pane without a channel; it stays disabled until SetChannels assigns
        // one.
        m_pPanes[i]->m_nChannel = 255;
        m_pPanes[i]->EnableWindow(FALSE);
    }
    SetWindowPos(nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetRectEmpty(&m_rcSelection);
    slack = kDefaultSlack;
    m_bWaitArmed = false;
    m_nWaitTime = 0;
    return TRUE;
}

// Channels count from 1 and the names are fixed-size records: channel 3 starts at 2 *
// kChannelNameSize. A name may fill its record without a terminator, so strnlen stops at the
// record's end. A channel outside 1 to 16 gives an empty string.
CString CVideoPanesDlg::ChannelName(int channel) const
{
    if (!m_pChannelNames || channel < 1 || channel > 16)
        return CString();
    const char* name = m_pChannelNames + (channel - 1) * kChannelNameSize;
    return CString(name, static_cast<int>(strnlen(name, kChannelNameSize)));
}

void CVideoPanesDlg::ComputeCells()
{
    CRect client;
    GetClientRect(&client);
    m_nAreaWidth = client.Width();
    m_nAreaHeight = client.Height();
    // The 6 pixels are three gaps of 2: left, middle and right. A width of 706 gives cells of 350,
    // at 2 to 351 and 354 to 703. An odd width leaves one more pixel at the right.
    m_nCellWidth = (m_nAreaWidth - 6) / 2;
    m_nCellHeight = (m_nAreaHeight - 6) / 2;
}

// Panes fill the cells left to right, then top to bottom. Hidden panes are moved too, which
// SetZoom uses to put a formerly enlarged pane back before another takes its place.
void CVideoPanesDlg::ArrangePanes(int n)
{
    ComputeCells();
    const int cw = m_nCellWidth, ch = m_nCellHeight;
    const POINT at[kPaneCount] = {{2, 2}, {cw + 4, 2}, {2, ch + 4}, {cw + 4, ch + 4}};
    for (int i = 0; i < n && i < kPaneCount; ++i)
        if (m_pPanes[i] && m_pPanes[i]->GetSafeHwnd())
            m_pPanes[i]->SetWindowPos(nullptr, at[i].x, at[i].y, cw, ch, SWP_NOZORDER | SWP_NOACTIVATE);
    RefreshPanes();
}

void CVideoPanesDlg::PlaceZoomedPane()
{
    ComputeCells();
    CVideoPaneDlg* pane = Pane(m_nZoomed);
    if (pane && pane->GetSafeHwnd())
        pane->SetWindowPos(nullptr, 2, 2, m_nAreaWidth - 4, m_nAreaHeight - 4, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Panes are placed before they are shown so that they appear in their cells; hiding leaves their
// positions alone.
void CVideoPanesDlg::ShowPanes(int n, int command)
{
    if (command != SW_HIDE)
        ArrangePanes(n);
    for (int i = 0; i < n && i < kPaneCount; ++i)
        if (m_pPanes[i] && m_pPanes[i]->GetSafeHwnd())
            m_pPanes[i]->ShowWindow(command);
    Invalidate();
}

// The pane's lock is held because frames may be drawn on another thread while the renderer is used
// here. Reposition and DispatchFrame take the container's lock first and the pane's second; code
// that takes them the other way round could deadlock.
void CVideoPanesDlg::RefreshPanes()
{
    for (int i = 0; i < m_nLayout && i < kPaneCount; ++i) {
        CVideoPaneDlg* pane = m_pPanes[i];
        if (!pane || !pane->GetSafeHwnd())
            continue;
        ::EnterCriticalSection(&pane->m_csLock);
        if (pane->m_pRenderer)
            pane->m_pRenderer->UpdateDestRect();
        else
            pane->Invalidate(FALSE);
        ::LeaveCriticalSection(&pane->m_csLock);
    }
}

void CVideoPanesDlg::Reposition()
{
    CPanesLock hold(*this);
    if (m_nZoomed < 0)
        ArrangePanes(m_nLayout);
    else
        PlaceZoomedPane();
    // PlaceZoomedPane does not refresh, so the enlarged pane depends on this call.
    RefreshPanes();
}

// The messages are posted, so a caller holding the lock does not wait for the panes; m_nSelected
// changes at once, the panes' own state later. Unlike a click, this does not tell the Mini Viewer
// or the audio.
void CVideoPanesDlg::SelectPane(int index)
{
    if (CVideoPaneDlg* old = Pane(m_nSelected))
        old->PostMessage(PANE_SELECT, 0);
    m_nSelected = index;
    if (CVideoPaneDlg* pane = Pane(m_nSelected))
        pane->PostMessage(PANE_SELECT, 1);
}

void CVideoPanesDlg::SetLayout(int n)
{
    CPanesLock hold(*this);
    if (n == m_nLayout) {
        Invalidate();
        return;
    }
    if (m_nLayout > 0)
        ShowPanes(m_nLayout, SW_HIDE);
    m_nLayout = n;
    ShowPanes(n, SW_SHOW);
    // A selection beyond the new layout moves to its last pane: going from 4 panes to 1 with pane
    // 2 selected gives 0 < 2, so pane 0 is selected. With nothing selected (-1) it stays so.
    if (n - 1 < m_nSelected)
        SelectPane(n - 1);
}

void CVideoPanesDlg::ResetPanes()
{
    CPanesLock hold(*this);
    if (CVideoPaneDlg* selected = Pane(m_nSelected))
        selected->PostMessage(PANE_SELECT, 0);
    for (CVideoPaneDlg* pane : m_pPanes) {
        if (!pane || !pane->GetSafeHwnd())
            continue;
        pane->m_strStatus.Empty();
        pane->ClearPicture();
        pane->m_nChannel = 255;
        pane->EnableWindow(FALSE);
    }
    m_nZoomed = m_nSelected = -1;
    // With m_nSelected already -1, this only wipes the old rectangle.
    RedrawSelection();
    slack = kDefaultSlack;
    m_bWaitArmed = false;
    m_nWaitTime = 0;
    m_nChannelCount = 0;
    std::memset(m_Channels, 0, sizeof(m_Channels));
}

void CVideoPanesDlg::SetChannels(int n, const uint8_t* channels)
{
    CPanesLock hold(*this);
    if (n > kPaneCount)
        n = kPaneCount;
    if (n <= 0) {
        Host()->EnablePanels(false);
    } else if (m_nChannelCount == 0) {
        Host()->EnablePanels(true);
    }
    // ResetPanes merely forgets the zoom. The enlarged pane must return to its cell here, because
    // SetLayout at the end returns early when the grid layout is already set.
    if (m_nZoomed >= 0)
        SetZoom(255);
    ResetPanes();
    m_nChannelCount = n > 0 ? n : 0;
    for (int i = 0; i < m_nChannelCount; ++i) {
        m_Channels[i] = channels[i];
        m_pPanes[i]->m_nChannel = channels[i];
        m_pPanes[i]->EnableWindow(TRUE);
    }
    if (n > 0) {
        m_nSelected = 0;
        m_pPanes[0]->PostMessage(PANE_SELECT, 1);
        Host()->ShowInMiniViewer(0);
        Host()->SetAudioChannel(m_pPanes[0]->m_nChannel);
    }
    SetLayout(kPaneCount);
}

// Index 255 returns to the grid, and a pane's index enlarges that pane. The selection follows the
// zoom both ways. Even when nothing changes, the host is told the selected pane again.
void CVideoPanesDlg::SetZoom(int index)
{
    CPanesLock hold(*this);
    int s = m_nSelected;
    if (index == 255) {
        if (m_nZoomed >= 0) {
            s = m_nZoomed;
            m_nZoomed = -1;
            ShowPanes(m_nLayout, SW_SHOW);
            if (Host())
                Host()->SelectAllChannels();
        }
    } else if (index >= 0 && index < kPaneCount && index != m_nZoomed) {
        ShowPanes(m_nLayout, SW_HIDE);
        // Going straight from one enlarged pane to another, the first still has the full size. It
        // is returned to its cell while hidden, or it would cover the grid later.
        if (m_nZoomed >= 0) {
            m_nZoomed = -1;
            ArrangePanes(m_nLayout);
        }
        m_nZoomed = index;
        PlaceZoomedPane();
        m_pPanes[index]->ShowWindow(SW_SHOW);
        Host()->SelectChannel(m_pPanes[index]->m_nChannel);
        s = index;
    }
    if (s != m_nSelected) {
        if (CVideoPaneDlg* old = Pane(m_nSelected))
            old->PostMessage(PANE_SELECT, 0);
        m_nSelected = s;
        if (CVideoPaneDlg* pane = Pane(m_nSelected))
            pane->PostMessage(PANE_SELECT, 1);
    }
    if (CVideoPaneDlg* pane = Pane(m_nSelected)) {
        Host()->ShowInMiniViewer(m_nSelected);
        Host()->SetAudioChannel(pane->m_nChannel);
    }
    Invalidate();
}

// Works as a toggle: while a pane is enlarged, a message from any pane returns to the grid and its
// index is ignored. Enlarging pane 2 marks button 3; returning marks button 5.
LRESULT CVideoPanesDlg::OnZoomPaneMsg(WPARAM wParam, LPARAM)
{
    if (!Host()->IsMainWindowUp() || Host()->IsDialOut())
        return 0;
    if (m_nZoomed >= 0) {
        SetZoom(255);
        Host()->MarkChannelButton(5);
    } else {
        const int index = static_cast<int>(wParam);
        SetZoom(index);
        Host()->MarkChannelButton(index + 1);
    }
    return 0;
}

LRESULT CVideoPanesDlg::OnSelectPaneMsg(WPARAM wParam, LPARAM)
{
    const int index = static_cast<int>(wParam);
    if (index == m_nSelected || !Pane(index))
        return 0;
    if (CVideoPaneDlg* old = Pane(m_nSelected))
        old->PostMessage(PANE_SELECT, 0);
    m_pPanes[index]->PostMessage(PANE_SELECT, 1);
    m_nSelected = index;
    Host()->ShowInMiniViewer(index);
    Host()->SetAudioChannel(m_pPanes[index]->m_nChannel);
    Invalidate();
    return 0;
}

// The result tells only that the frame was accepted, not that a pane showed it: true is returned
// even when no pane has the channel.
bool CVideoPanesDlg::DispatchFrame(const tagVIDEOFRAME* frame)
{
    if (!frame || !Host()->IsMainWindowUp())
        return false;
    // The frame must begin with exactly the fields of tagPaneFrameHeader, in the same layout, for
    // this view of it to hold.
    const tagPaneFrameHeader& h = *reinterpret_cast<const tagPaneFrameHeader*>(frame);
    {
        CPanesLock hold(*this);
        for (int i = 0; i < m_nChannelCount && ::IsWindow(m_hWnd); ++i) {
            CVideoPaneDlg* pane = m_pPanes[i];
            if (!pane || pane->m_nChannel != frame->channel)
                continue;
            if (pane->ShowFromGop(h) == 1)
                pane->DecodeFrame(h, frame->data, false);
            break;
        }
        if (Host()->HasNetThread() && !frame->bit5)
            ClearIdlePanes(static_cast<int32_t>(frame->seconds), 0);
    }
    // The host is called after the lock is released, so these calls do not keep other threads out
    // of the panes.
    if (Host()->HasNetThread() && !frame->bit5) {
        Host()->SetCurrentTime(static_cast<int32_t>(frame->seconds));
        Host()->PostPlayTime(static_cast<int32_t>(frame->seconds), static_cast<int>(slack / 2));
    }
    return true;
}

void CVideoPanesDlg::DispatchFrameBatch(FrameBatchPtr batch)
{
    if (!batch || !Host()->IsMainWindowUp())
        return;
    CPanesLock hold(*this);
    for (int i = 0; i < m_nChannelCount; ++i) {
        CVideoPaneDlg* pane = m_pPanes[i];
        // The first entry's channel picks the pane for the whole batch. Ownership moves to
        // StoreGop, so the loop must end there: the next test would read a batch no longer held.
        if (pane && pane->m_nChannel == batch.get()[0].channel) {
            pane->StoreGop(std::move(batch));
            return;
        }
    }
}

void CVideoPanesDlg::BlankMiniViewerOf(int index)
{
    CMiniViewerWnd* mini = Host()->MiniViewer();
    if (mini && mini->m_nCurrentPane == index)
        mini->Blank(false);
}

// A last time of 0 marks the pane as having no picture, which ClearIdlePanes relies on. The
// repaint is needed only to show a status text.
void CVideoPanesDlg::BlankPane(CVideoPaneDlg* pane, const CString& status)
{
    pane->m_strStatus = status;
    pane->ClearPicture();
    pane->m_bShown = false;
    pane->m_nLastTime = 0;
    BlankMiniViewerOf(pane->m_nIndex);
    if (!status.IsEmpty())
        pane->Invalidate(FALSE);
}

void CVideoPanesDlg::ClearIdlePanes(int32_t t, int extra)
{
    CPanesLock hold(*this);
    const bool dialOut = Host()->IsDialOut();
    for (int i = 0; i < m_nChannelCount && ::IsWindow(m_hWnd); ++i) {
        CVideoPaneDlg* pane = m_pPanes[i];
        const int64_t last = pane->m_nLastTime;
        if (last > 0 && !dialOut) {
            // The distance counts both ways, for forward and backward play. With a slack of 10 and
            // no extra, a pane last shown at 100 is kept at 110 and blanked at 111 or 89. A pane
            // with no picture, or any pane during dial-out, only loses its status text.
            const int64_t gap = last > t ? last - t : t - last;
            if (gap > static_cast<int64_t>(slack) + extra)
                BlankPane(pane, CString());
        } else if (!pane->m_strStatus.IsEmpty()) {
            pane->m_strStatus.Empty();
            pane->ClearPicture();
        }
    }
}

void CVideoPanesDlg::ShowLoading(int32_t t, bool loading)
{
    if (loading || m_nZoomed < 0)
        MarkIdlePanes(t, loading);
}

// Unlike ClearIdlePanes, a last time of 0 is measured like any other, so panes that have no
// picture yet also get the loading text. Panes within the slack lose any old status.
void CVideoPanesDlg::MarkIdlePanes(int32_t t, bool loading)
{
    CPanesLock hold(*this);
    const bool dialOut = Host()->IsDialOut();
    CString text;
    if (loading)
        text.LoadString(IDS_LOADING);
    for (int i = 0; i < m_nChannelCount && ::IsWindow(m_hWnd); ++i) {
        CVideoPaneDlg* pane = m_pPanes[i];
        const int64_t last = pane->m_nLastTime;
        const int64_t gap = last > t ? last - t : t - last;
        if (gap > static_cast<int64_t>(slack) && !dialOut) {
            BlankPane(pane, text);
        } else if (!pane->m_strStatus.IsEmpty()) {
            pane->m_strStatus.Empty();
            pane->ClearPicture();
        }
    }
}

void CVideoPanesDlg::StartWaitTimer(int32_t t)
{
    // Time and flag are stored before the message is posted, since the handler carries no
    // parameters and checks the flag.
    m_nWaitTime = t;
    m_bWaitArmed = true;
    // A timer can only be set by the window's own thread; the network
    // thread's seeks ask from theirs.
    if (m_hWnd && ::GetWindowThreadProcessId(m_hWnd, nullptr) != ::GetCurrentThreadId()) {
        PostMessage(WM_PANES_START_WAIT, 0, 0);
        return;
    }
    OnStartWaitMsg(0, 0);
}

LRESULT CVideoPanesDlg::OnStartWaitMsg(WPARAM, LPARAM)
{
    // A stop that came in between keeps the timer off.
    if (!m_hWnd || !m_bWaitArmed)
        return 0;
    KillTimer(WAIT_TIMER);
    SetTimer(WAIT_TIMER, kWaitPeriod, nullptr);
    return 0;
}

// KillTimer does not remove a timer message already in the queue; the cleared time and flag make
// OnTimer ignore it.
void CVideoPanesDlg::StopWaitTimer()
{
    m_nWaitTime = 0;
    KillTimer(WAIT_TIMER);
    m_bWaitArmed = false;
}

void CVideoPanesDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != WAIT_TIMER) {
        CPlaybackPanelDlg::OnTimer(nIDEvent);
        return;
    }
    // The wait fires once per start. Panes still without a picture near the awaited time are then
    // blanked, and a time of 0 counts as no wait.
    KillTimer(WAIT_TIMER);
    if (m_nWaitTime != 0 && m_bWaitArmed)
        MarkIdlePanes(m_nWaitTime, false);
}

void CVideoPanesDlg::DrawGrid(CDC& dc)
{
    ComputeCells();
    const int w = m_nAreaWidth, h = m_nAreaHeight;
    HPEN pen = ::CreatePen(PS_SOLID, 2, kGridColour);
    HDC hdc = dc.GetSafeHdc();
    HGDIOBJ old = ::SelectObject(hdc, pen);
    ::MoveToEx(hdc, 1, 1, nullptr);
    ::LineTo(hdc, w - 1, 1);
    ::LineTo(hdc, w - 1, h - 1);
    ::LineTo(hdc, 1, h - 1);
    ::LineTo(hdc, 1, 1);
    // The cross runs in the gaps between cells: with cells 350 wide the gap is 352 to 353 and the
    // line is drawn at 353.
    if (m_nLayout == kPaneCount) {
        ::MoveToEx(hdc, 1, m_nCellHeight + 3, nullptr);
        ::LineTo(hdc, w - 1, m_nCellHeight + 3);
        ::MoveToEx(hdc, m_nCellWidth + 3, 1, nullptr);
        ::LineTo(hdc, m_nCellWidth + 3, h - 1);
    }
    ::SelectObject(hdc, old);
    ::DeleteObject(pen);
}

// The rectangle lies one pixel outside the pane, on the container's own area. Its position is
// remembered so that it can be wiped after the pane has moved, and the null brush keeps the inside
// unfilled.
void CVideoPanesDlg::DrawSelection(CDC& dc)
{
    HDC hdc = dc.GetSafeHdc();
    HGDIOBJ oldBrush = ::SelectObject(hdc, ::GetStockObject(NULL_BRUSH));
    HPEN erase = ::CreatePen(PS_SOLID, 1, kGridColour);
    HGDIOBJ oldPen = ::SelectObject(hdc, erase);
    if (!::IsRectEmpty(&m_rcSelection))
        ::Rectangle(hdc, m_rcSelection.left - 1, m_rcSelection.top - 1, m_rcSelection.right + 1,
                    m_rcSelection.bottom + 1);
    if (CVideoPaneDlg* pane = Pane(m_nSelected)) {
        if (pane->GetSafeHwnd()) {
            CRect r;
            pane->GetWindowRect(&r);
            ScreenToClient(&r);
            m_rcSelection = r;
            // PS_DOT needs a width of 1. The grid pen is selected again before this one is
            // deleted, because a pen still in use by a device context cannot be deleted.
            HPEN dotted = ::CreatePen(PS_DOT, 1, kSelectionColour);
            ::SelectObject(hdc, dotted);
            ::Rectangle(hdc, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
            ::SelectObject(hdc, erase);
            ::DeleteObject(dotted);
        }
    }
    ::SelectObject(hdc, oldPen);
    ::SelectObject(hdc, oldBrush);
    ::DeleteObject(erase);
}

void CVideoPanesDlg::RedrawSelection()
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    DrawSelection(dc);
}

void CVideoPanesDlg::OnPaint()
{
    CPaintDC dc(this);
    // The grid goes first, because the selection rectangle is drawn over its lines.
    if (m_nZoomed < 0)
        DrawGrid(dc);
    DrawSelection(dc);
}

// Reports the background as erased without filling it, which avoids flicker; whatever OnPaint and
// the panes do not cover keeps its old pixels.
BOOL CVideoPanesDlg::OnEraseBkgnd(CDC*)
{
    return TRUE;
}
