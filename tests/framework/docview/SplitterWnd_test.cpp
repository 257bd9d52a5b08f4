// The static splitter: panes laid out by their ideal sizes with the bar and
// the sunken edges the splitter draws itself; a dragged bar moves the
// panes, and stops where a subclass's limits on the tracking say.
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"

namespace {

class CPaneView : public CView {
    DECLARE_DYNCREATE(CPaneView)
protected:
    void OnDraw(CDC* pDC) override
    {
        CRect client;
        GetClientRect(&client);
        pDC->FillSolidRect(client, RGB(255, 255, 255));
    }
};

IMPLEMENT_DYNCREATE(CPaneView, CView)

// A splitter that keeps its first column at least its minimum wide and the
// second at least its minimum, the way a program's splitter limits the
// tracking: the tracker's position, offset included, is held before the
// framework moves the tracker.
class CLimitSplitter : public CSplitterWnd {
public:
    BOOL Tracking() const { return m_bTracking; }
    int Border() const { return m_cxBorder; }
    int Bar() const { return m_cxSplitter; }
    BOOL limitsOn = TRUE;

    // Column 0 begins one border in from the splitter's edge, so a tracker position is the
    // column's width plus the border; at the minimum of 120 that is the border plus 120.
    int LowestX() const { return m_cxBorder + m_pColInfo[0].nMinSize; }
    // Counts back from the client's right edge: the border, the second column's minimum and the
    // bar. The mask clears the bar width's lowest bit, so a bar of 7 takes off 6.
    int HighestX() const
    {
        CRect client;
        GetClientRect(&client);
        return client.Width() - m_cxBorder - m_pColInfo[1].nMinSize - (m_cxSplitter & ~1);
    }

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point)
    {
        if (limitsOn && m_bTracking && GetCapture() == this) {
            // m_ptTrackOffset is the gap between mouse and tracker. The limits are in tracker
            // positions, so the offset is added before the clamp and taken off after, because the
            // base class adds it again. With an offset of -2 and a LowestX of 122, a mouse at 3
            // gives 1, is held at 122 and goes on as 124.
            CPoint tracked = point + m_ptTrackOffset;
            tracked.x = tracked.x < LowestX() ? LowestX() : tracked.x;
            // The upper limit is applied last, so it wins if the window is too narrow for both
            // minimums.
            tracked.x = tracked.x > HighestX() ? HighestX() : tracked.x;
            point = tracked - m_ptTrackOffset;
        }
        CSplitterWnd::OnMouseMove(nFlags, point);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLimitSplitter, CSplitterWnd)
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

constexpr int kIdealLeft = 150;
constexpr int kMinLeft = 120;
constexpr int kMinRight = 150;

// A frame of two columns, or of two rows and two columns.
class CSplitTestFrame : public CFrameWnd {
public:
    explicit CSplitTestFrame(int rows = 1) : m_rows(rows) {}
    CLimitSplitter splitter;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override
    {
        // CreateStatic comes first because the views become children of the splitter. Returning
        // FALSE makes the frame's Create fail, which SetUp asserts on.
        if (!splitter.CreateStatic(this, m_rows, 2))
            return FALSE;
        for (int row = 0; row < m_rows; ++row) {
            if (!splitter.CreateView(row, 0, RUNTIME_CLASS(CPaneView), CSize(kIdealLeft, 100), pContext) ||
                !splitter.CreateView(row, 1, RUNTIME_CLASS(CPaneView), CSize(200, 100), pContext))
                return FALSE;
        }
        // Rows share the columns, so each column's ideal and minimum width is set once, after the
        // loop; the limits above read these minimums back from m_pColInfo.
        splitter.SetColumnInfo(0, kIdealLeft, kMinLeft);
        splitter.SetColumnInfo(1, 200, kMinRight);
        return TRUE;
    }
    // CFrameWnd deletes itself at this point, which would be wrong for a frame that is a member of
    // the fixture and not made with new.
    void PostNcDestroy() override {}  // the test owns it

private:
    int m_rows;
};

class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame.Create(nullptr, "splitter test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(30, 30, 530, 350)));
        frame.UpdateWindow();
    }
    void TearDown() override
    {
        // TearDown also runs when the ASSERT in SetUp failed, so the window may not exist.
        if (frame.m_hWnd)
            frame.DestroyWindow();
        AfxDeleteTempObjects();
    }

    CRect PaneInSplitter(int row, int col)
    {
        CRect rect;
        frame.splitter.GetPane(row, col)->GetWindowRect(&rect);
        // Mouse messages carry client coordinates, so the panes are given in the splitter's too
        // and can be used directly as drag points.
        frame.splitter.ScreenToClient(&rect);
        return rect;
    }

    int ColumnWidth(int col)
    {
        int current = 0;
        int minimum = 0;
        frame.splitter.GetColumnInfo(col, current, minimum);
        return current;
    }

    // A drag of the bar as the mouse would make it: press at from, move to
    // to, release there (splitter coordinates).
    void Drag(CPoint from, CPoint to)
    {
        HWND hWnd = frame.splitter.m_hWnd;
        ::PostMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        ::PostMessageA(hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, to.y));
        ::PostMessageA(hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        ::PostMessageA(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        // Tracking is off before the press is handled and again after the release, so the wait has
        // to see it on first; otherwise it would end before the drag had begun.
        bool started = false;
        ASSERT_TRUE(PumpUntil([&] {
            started = started || frame.splitter.Tracking();
            return started && !frame.splitter.Tracking();
        }));
    }

    CSplitTestFrame frame;
};

TEST_F(SplitterTest, PanesTakeTheirIdealSizesWithTheBarBetween)
{
    const int border = frame.splitter.Border();
    const int bar = frame.splitter.Bar();
    CRect client;
    frame.splitter.GetClientRect(&client);
    CRect left = PaneInSplitter(0, 0);
    CRect right = PaneInSplitter(0, 1);
    EXPECT_EQ(left, CRect(border, border, border + kIdealLeft, client.bottom - border));
    EXPECT_EQ(right.left, left.right + bar);
    EXPECT_EQ(right.right, client.right - border) << "the last column takes what remains";
    EXPECT_EQ(ColumnWidth(0), kIdealLeft);

    // What the splitter draws: the bar in the face colour, the sunken edge
    // (shadow outside, dark shadow inside) at the first pane's left.
    CWindowCapture capture;
    // The bar may not be painted yet, so the window is captured again until the bar's middle has
    // the face colour.
    ASSERT_TRUE(PumpUntil([&] {
        return capture.Capture(frame.splitter.m_hWnd) &&
               capture.Pixel(left.right + bar / 2, client.Height() / 2) == ::GetSysColor(COLOR_3DFACE);
    })) << capture.SaveForFailure("splitter_bar");
    EXPECT_EQ(capture.Pixel(left.left - 2, client.Height() / 2), ::GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(capture.Pixel(left.left - 1, client.Height() / 2), ::GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(capture.Pixel(left.left + 10, client.Height() / 2), RGB(255, 255, 255)) << "the pane paints itself";
}

TEST_F(SplitterTest, WiderFrameWidensTheLastColumn)
{
    const CRect before = PaneInSplitter(0, 1);
    // The frame grows from 500 to 700 wide, so the client area gains 200, and the first column's
    // fixed width leaves all of it to the second.
    frame.SetWindowPos(nullptr, 0, 0, 700, 400, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(ColumnWidth(0), kIdealLeft);
    EXPECT_EQ(PaneInSplitter(0, 1).Width(), before.Width() + 200);
}

TEST_F(SplitterTest, DraggedBarMovesTheColumns)
{
    frame.splitter.limitsOn = FALSE;
    const CRect left = PaneInSplitter(0, 0);
    const int barMiddle = left.right + frame.splitter.Bar() / 2;
    // The 30 pixels down must not matter; for a bar between columns only the 60 across count, from
    // 150 to 210.
    Drag(CPoint(barMiddle, 50), CPoint(barMiddle + 60, 80));
    EXPECT_EQ(ColumnWidth(0), kIdealLeft + 60);
    EXPECT_EQ(PaneInSplitter(0, 0).Width(), kIdealLeft + 60);
}

TEST_F(SplitterTest, DraggedBarStopsWhereTheSubclassLimitsSay)
{
    const int border = frame.splitter.Border();
    const CRect left = PaneInSplitter(0, 0);
    const int barMiddle = left.right + frame.splitter.Bar() / 2;
    Drag(CPoint(barMiddle, 50), CPoint(3, 50));
    EXPECT_EQ(ColumnWidth(0), frame.splitter.LowestX() - border) << "stopped at the left column's minimum";
    EXPECT_EQ(ColumnWidth(0), kMinLeft);

    const CRect now = PaneInSplitter(0, 0);
    const int newMiddle = now.right + frame.splitter.Bar() / 2;
    CRect client;
    frame.splitter.GetClientRect(&client);
    Drag(CPoint(newMiddle, 50), CPoint(client.right - 1, 50));
    EXPECT_EQ(ColumnWidth(0), frame.splitter.HighestX() - border) << "stopped short of the right column's minimum";
}

TEST_F(SplitterTest, BarDraggedPastItsPaneWithoutLimitsHidesThePane)
{
    // Without a subclass's limits the framework's layout hides a pane
    // dragged below its minimum, and the other takes the room.
    frame.splitter.limitsOn = FALSE;
    const CRect left = PaneInSplitter(0, 0);
    // The mouse moves 132 to the left, from 152 to 20 past the pane's left edge, which would leave
    // a width of 18. That is below the minimum of 120, so the column goes to 0.
    Drag(CPoint(left.right + 2, 50), CPoint(left.left + 20, 50));
    EXPECT_EQ(ColumnWidth(0), 0);
    CRect client;
    frame.splitter.GetClientRect(&client);
    EXPECT_EQ(PaneInSplitter(0, 1).right, client.right - frame.splitter.Border());
}

TEST_F(SplitterTest, EscapeLeavesTheBarWhereItWas)
{
    frame.splitter.limitsOn = FALSE;
    const CRect left = PaneInSplitter(0, 0);
    HWND hWnd = frame.splitter.m_hWnd;
    const int x = left.right + 3;
    ::PostMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 40));
    ::PostMessageA(hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 50, 40));
    ::PostMessageA(hWnd, WM_KEYDOWN, VK_ESCAPE, 1);
    // No button release is posted, so only Escape can end the tracking that this wait looks for.
    bool started = false;
    ASSERT_TRUE(PumpUntil([&] {
        started = started || frame.splitter.Tracking();
        return started && !frame.splitter.Tracking();
    }));
    EXPECT_EQ(ColumnWidth(0), kIdealLeft);
    // A cancelled drag must also let go of the mouse, or later input would keep going to the
    // splitter.
    EXPECT_EQ(::GetCapture(), nullptr);
}

class SplitterGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame.Create(nullptr, "splitter grid", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(30, 30, 530, 450)));
        frame.splitter.limitsOn = FALSE;
        // Replaces the height of 100 from CreateView with 150; the panes move only with the
        // RecalcLayout that follows.
        frame.splitter.SetRowInfo(0, 150, 0);
        frame.splitter.RecalcLayout();
    }
    void TearDown() override
    {
        if (frame.m_hWnd)
            frame.DestroyWindow();
        AfxDeleteTempObjects();
    }
    CSplitTestFrame frame{2};
};

TEST_F(SplitterGridTest, IntersectionMovesRowAndColumnTogether)
{
    CRect topLeft;
    frame.splitter.GetPane(0, 0)->GetWindowRect(&topLeft);
    frame.splitter.ScreenToClient(&topLeft);
    const CPoint crossing(topLeft.right + 3, topLeft.bottom + 3);
    EXPECT_GE(frame.splitter.HitTest(crossing), CSplitterWnd::intersection1);
    HWND hWnd = frame.splitter.m_hWnd;
    ::PostMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(crossing.x, crossing.y));
    ::PostMessageA(hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(crossing.x + 40, crossing.y - 30));
    ::PostMessageA(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(crossing.x + 40, crossing.y - 30));
    bool started = false;
    ASSERT_TRUE(PumpUntil([&] {
        started = started || frame.splitter.Tracking();
        return started && !frame.splitter.Tracking();
    }));
    int width = 0;
    int height = 0;
    int minimum = 0;
    frame.splitter.GetColumnInfo(0, width, minimum);
    frame.splitter.GetRowInfo(0, height, minimum);
    // The drag goes 40 to the right and 30 up at once: from 150 by 150 to 190 by 120.
    EXPECT_EQ(width, topLeft.Width() + 40);
    EXPECT_EQ(height, topLeft.Height() - 30);
}

}  // namespace
