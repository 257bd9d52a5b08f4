/*
 * Checks how the grid control paints, measures and scrolls itself in a real window. The drawing
 * tests fill a grid, take one window capture and compare its pixels with the cell rectangles the
 * grid reports, so painting and geometry are held against each other. The scrolling tests send
 * scroll or wheel messages and then read the position, the top left cell and the painted area.
 * Small subclasses of the grid record clip boxes or scroll codes, resize another grid from inside
 * a size message, or replace remembered system colours. State must be set before the capture, and
 * pending paints or posted messages must be flushed before results are read.
 */
#include "framework/Framework.h"

#include "tests/tessaly/pages/grid/GridTestDialog.h"

#include <string>
#include <vector>

namespace {

using GridDraw = GridFixture<>;

// The sum runs from 0 to 765. It serves only to order two edge colours, not to match one exactly.
int Brightness(COLORREF colour)
{
    return GetRValue(colour) + GetGValue(colour) + GetBValue(colour);
}

// The bounding box of the pixels of one colour inside a rectangle.
CRect BoxOf(const CWindowCapture& shot, const CRect& within, COLORREF colour)
{
    // The box starts inside out, so the first matching pixel sets all four sides. With no match it
    // stays inside out, and a comparison of its left or top with a real position then fails.
    CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x)
            if (shot.Pixel(x, y) == colour) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                // Right and bottom lie one past the last match, as is usual for a CRect. Matches
                // from x 100 to 115 give left 100, right 116 and so a width of 16.
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

TEST_F(GridDraw, FixedCellsCellsAndTheRoomBeyondInTheirColours)
{
    // The lines get a green of their own, so that a line pixel can be told from the cell faces and
    // the background.
    grid.SetGridColor(RGB(0, 128, 0));
    // The arguments are rows, columns, row height and column width. Rows and columns count the
    // captions, so the last cell here is (3, 3).
    Fill(4, 4, 24, 60);
    const CWindowCapture shot = Shot();
    const CRect fixed = CellRect(0, 2);
    const CRect cell = CellRect(2, 2);

    // Two pixels are left out on each side, which keeps grid lines and edge drawing out of a check
    // that wants a single colour.
    CRect inside(cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2);
    EXPECT_TRUE(shot.AllColor(inside, kCellFace)) << shot.SaveForFailure("grid_cells");
    // A caption cell: its face inside the raised frame (the caption text
    // takes some pixels, so most, not all).
    CRect face(fixed.left + 2, fixed.top + 2, fixed.right - 2, fixed.bottom - 2);
    EXPECT_GT(shot.CountColor(face, kFixedFace), face.Width() * face.Height() / 2)
        << shot.SaveForFailure("grid_fixed");
    // Right of the last column and below the last row: the background.
    const CRect last = CellRect(3, 3);
    // A cell's right is the column where its grid line is drawn, so the background is looked for
    // from two pixels further on. The strip starts at y 0 and so takes in the room beside the
    // captions too.
    EXPECT_TRUE(shot.AllColor(CRect(last.right + 2, 0, shot.Width(), last.bottom), kPanelFace))
        << shot.SaveForFailure("grid_beyond");
    EXPECT_TRUE(shot.AllColor(CRect(0, last.bottom + 2, last.right, shot.Height()), kPanelFace))
        << shot.SaveForFailure("grid_below");
    // Grid lines on the cells' right and bottom edges.
    EXPECT_EQ(shot.Pixel(cell.right, cell.CenterPoint().y), RGB(0, 128, 0)) << shot.SaveForFailure("grid_vline");
    EXPECT_EQ(shot.Pixel(cell.CenterPoint().x, cell.bottom), RGB(0, 128, 0)) << shot.SaveForFailure("grid_hline");
}

TEST_F(GridDraw, CaptionsOfTheFocusRowAndColumnAreSunken)
{
    Fill(5, 5, 24, 60);
    // The focus has to be set before the capture, because the capture is a still picture and later
    // changes do not show in it.
    grid.SetFocusCell(2, 3);
    const CWindowCapture shot = Shot();

    // Raised: light top edge, dark bottom edge. Sunken: the other way.
    auto topEdge = [&](int row, int col) {
        // The middle of the edge is sampled, away from the corners where the light and the dark
        // sides of a frame meet.
        const CRect rect = CellRect(row, col);
        return shot.Pixel(rect.CenterPoint().x, rect.top);
    };
    auto bottomEdge = [&](int row, int col) {
        const CRect rect = CellRect(row, col);
        return shot.Pixel(rect.CenterPoint().x, rect.bottom);
    };
    struct Case {
        int row;
        int col;
        // With the focus at (2, 3), the captions (0, 3) and (2, 0) must be sunken. The others are
        // their neighbours on both sides and the corner, which catch a highlight that spreads too
        // far.
        bool sunken;
    } cases[] = {{0, 3, true}, {2, 0, true}, {0, 2, false}, {0, 4, false}, {1, 0, false}, {3, 0, false},
                 {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        if (c.sunken) {
            // For sunken captions only the order of the two edges is checked. Raised ones are held
            // to the exact system colours below.
            EXPECT_LT(Brightness(topEdge(c.row, c.col)), Brightness(bottomEdge(c.row, c.col)))
                << shot.SaveForFailure("grid_sunken");
        } else {
            EXPECT_EQ(topEdge(c.row, c.col), ::GetSysColor(COLOR_BTNHIGHLIGHT)) << shot.SaveForFailure("grid_raised");
            EXPECT_EQ(bottomEdge(c.row, c.col), ::GetSysColor(COLOR_3DDKSHADOW));
        }
    }

    // The focus cell: a black outline on the cell's face.
    const CRect focus = CellRect(2, 3);
    EXPECT_EQ(shot.Pixel(focus.left, focus.CenterPoint().y), RGB(0, 0, 0)) << shot.SaveForFailure("grid_focus");
    // Two pixels in from the corner the face is back, so the outline is a thin frame and not a
    // filled cell.
    EXPECT_EQ(shot.Pixel(focus.left + 2, focus.top + 2), kCellFace);

    // Moving the focus redraws the old captions raised.
    grid.SetFocusCell(3, 1);
    // A second capture is needed, since the first still shows the focus at (2, 3). Column 3's
    // caption was sunken there and must now have its light top edge again.
    const CWindowCapture moved = Shot();
    const CRect old = CellRect(0, 3);
    EXPECT_EQ(moved.Pixel(old.CenterPoint().x, old.top), ::GetSysColor(COLOR_BTNHIGHLIGHT))
        << moved.SaveForFailure("grid_refocused");
}

TEST_F(GridDraw, SelectedCellsInTheHighlight)
{
    Fill(4, 4, 24, 60);
    // The range runs from (1, 1) to (2, 2), both included. The test looks at its far corner, (2,
    // 2), and at the nearest diagonal cell outside it, (3, 3).
    grid.SetSelectedRange(1, 1, 2, 2, TRUE);
    const CWindowCapture shot = Shot();
    const CRect selected = CellRect(2, 2);
    const CRect plain = CellRect(3, 3);
    EXPECT_TRUE(shot.AllColor(CRect(selected.left + 1, selected.top + 1, selected.right - 1, selected.bottom - 1),
                              ::GetSysColor(COLOR_HIGHLIGHT)))
        << shot.SaveForFailure("grid_selected");
    EXPECT_TRUE(shot.AllColor(CRect(plain.left + 1, plain.top + 1, plain.right - 1, plain.bottom - 1), kCellFace));
}

// 16 by 16 images of one colour each: 0 red, 1 blue.
class ImageGrid : public GridDraw {
protected:
    // The base comes first, because the grid needs its window before it can give a device context.
    // A failed ASSERT in SetUp keeps the test body from running.
    void SetUp() override
    {
        GridDraw::SetUp();
        // 24 bits a pixel keep pure red and pure blue unchanged, which matters because BoxOf
        // accepts only exact matches.
        ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24, 2, 2));
        for (COLORREF colour : {RGB(255, 0, 0), RGB(0, 0, 255)}) {
            CDC* screen = grid.GetDC();
            CBitmap bitmap;
            // The bitmap is made to match the window's context and not the memory one. A new
            // memory context holds a monochrome bitmap, and a bitmap made to match that would lose
            // the colours.
            ASSERT_TRUE(bitmap.CreateCompatibleBitmap(screen, 16, 16));
            CDC memory;
            memory.CreateCompatibleDC(screen);
            CBitmap* old = memory.SelectObject(&bitmap);
            memory.FillSolidRect(0, 0, 16, 16, colour);
            // The bitmap must be out of the memory context before the image list reads it, because
            // a bitmap still selected into a context cannot be relied on there.
            memory.SelectObject(old);
            grid.ReleaseDC(screen);
            // Add returns the new image's index, or -1 on failure. The order of the loop therefore
            // fixes the numbers the test uses: red 0, blue 1. The null bitmap means there is no
            // mask.
            ASSERT_GE(images.Add(&bitmap, static_cast<CBitmap*>(nullptr)), 0);
        }
        grid.SetImageList(&images);
    }
    void TearDown() override
    {
        // The grid was given the address of a list that belongs to this fixture, so the list is
        // taken away before the base tears the grid down.
        grid.SetImageList(nullptr);
        GridDraw::TearDown();
    }
    CImageList images;
};

TEST_F(ImageGrid, ImageWithoutTextIsCentredWithTextAtTheLeft)
{
    // Cells of 40 by 90 leave room around a 16 by 16 image, so a centred image and one at the top
    // left land in clearly different places.
    Fill(4, 4, 40, 90);
    // Row 1 gets an image alone, row 2 an image with text. The different colours let BoxOf find
    // each of them by itself.
    grid.SetItemImage(1, 1, 0);
    grid.SetItemImage(2, 1, 1);
    grid.SetItemText(2, 1, "on");
    grid.Invalidate();
    const CWindowCapture shot = Shot();
    const int margin = grid.GetMargin();
    IMAGEINFO info = {};
    ASSERT_TRUE(images.GetImageInfo(0, &info));
    // The image's rectangle is 16 wide with its right side exclusive, so the added one makes 17.
    // Half of that in whole numbers is 8, which is the offset the centring check below subtracts.
    const int imageWidth = info.rcImage.right - info.rcImage.left + 1;  // as the grid counts it
    const int imageHeight = info.rcImage.bottom - info.rcImage.top + 1;

    const CRect alone = CellRect(1, 1);
    const CRect red = BoxOf(shot, alone, RGB(255, 0, 0));
    // The margin narrows the cell at the left and right only. The vertical centring uses the full
    // height.
    CRect text(alone.left + margin, alone.top, alone.right - margin, alone.bottom);
    EXPECT_EQ(red.left, text.left + text.Width() / 2 - imageWidth / 2) << shot.SaveForFailure("grid_image");
    EXPECT_EQ(red.top, text.top + text.Height() / 2 - imageHeight / 2);
    // The picture drawn is still 16 wide, although the placing counts 17.
    EXPECT_EQ(red.Width(), 16);

    const CRect withText = CellRect(2, 1);
    const CRect blue = BoxOf(shot, withText, RGB(0, 0, 255));
    EXPECT_EQ(blue.left, withText.left + margin) << shot.SaveForFailure("grid_image_text");
    // Beside text the image sits at the very top of the cell, with no vertical centring and no
    // margin above it.
    EXPECT_EQ(blue.top, withText.top);

    CRect textRect;
    ASSERT_TRUE(grid.GetTextRect(2, 1, &textRect));
    // The text starts after the margin and the counted image width of 17, so one empty column lies
    // between the picture and the text rectangle.
    EXPECT_EQ(textRect.left, withText.left + margin + imageWidth);
    ASSERT_TRUE(grid.GetTextRect(2, 2, &textRect));
    EXPECT_EQ(textRect, CellRect(2, 2)) << "no image: the cell's rectangle";
}

TEST_F(GridDraw, GeometryFollowsTheScrollPosition)
{
    Fill(30, 12, 30, 70);
    EXPECT_EQ(grid.GetTopLeftNonFixedCell(), tagCellRef(1, 1));
    CRect rect;
    ASSERT_TRUE(grid.GetCellRect(2, 3, &rect));
    // Columns are 70 wide and rows 30 high, and right and bottom are the last pixels of the cell.
    // Cell (2, 3) thus spans x 210 to 279 and y 60 to 89.
    EXPECT_EQ(rect, CRect(70 + 2 * 70, 30 + 30, 70 + 3 * 70 - 1, 30 + 2 * 30 - 1));
    EXPECT_EQ(grid.GetCellFromPt(CPoint(rect.left, rect.top)), tagCellRef(2, 3));
    // The rectangle's right and bottom are inside the cell, so the point at (279, 89) still hits
    // (2, 3).
    EXPECT_EQ(grid.GetCellFromPt(CPoint(rect.right, rect.bottom)), tagCellRef(2, 3));
    EXPECT_EQ(grid.GetCellFromPt(CPoint(10, 10)), tagCellRef(0, 0));
    EXPECT_EQ(grid.GetCellFromPt(CPoint(10, 10), FALSE), tagCellRef(-1, -1)) << "fixed cells not allowed";
    // The two directions are worked out apart. A y of 40 falls in row 1, which covers 30 to 59,
    // while an x of -3 is in no column and gives -1.
    EXPECT_EQ(grid.GetCellFromPt(CPoint(-3, 40)), tagCellRef(1, -1));

    grid.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    grid.SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(grid.GetTopLeftNonFixedCell(), tagCellRef(2, 2));
    EXPECT_FALSE(grid.GetCellRect(1, 1, &rect)) << "scrolled away: no place on the screen";
    // Column 3 is still in view, but row 1 has gone, and that is enough to hide the cell.
    EXPECT_FALSE(grid.IsCellVisible(1, 3));
    EXPECT_TRUE(grid.IsCellVisible(0, 3)) << "captions stay";
    EXPECT_TRUE(grid.IsCellVisible(2, 0));
    ASSERT_TRUE(grid.GetCellRect(2, 2, &rect));
    // After the scroll, cell (2, 2) takes the place right beside the captions that (1, 1) had, at
    // 70 across and 30 down.
    EXPECT_EQ(rect.TopLeft(), CPoint(70, 30));
    EXPECT_FALSE(grid.IsCellVisible(29, 2)) << "below the window";

    grid.EnsureVisible(20, 9);
    EXPECT_TRUE(grid.IsCellVisible(20, 9));
    ASSERT_TRUE(grid.GetCellRect(20, 9, &rect));
    CRect client;
    grid.GetClientRect(&client);
    EXPECT_LE(rect.right, client.right);
    EXPECT_LE(rect.bottom, client.bottom);
    // Going back to the first cell must undo the scrolling in both directions, not just bring the
    // cell partly into view.
    grid.EnsureVisible(1, 1);
    EXPECT_EQ(grid.GetTopLeftNonFixedCell(), tagCellRef(1, 1));
}

// A grid that remembers the clip box of every drawing.
class CClipRecordingGrid : public CGridCtrl {
public:
    // One entry for each call of OnDraw, in order, until a test clears them.
    std::vector<CRect> clips;
    void OnDraw(CDC* pDC) override
    {
        CRect clip;
        // The clip box is read before the base class draws, so it tells what area the paint was
        // asked for.
        pDC->GetClipBox(&clip);
        clips.push_back(clip);
        CGridCtrl::OnDraw(pDC);
    }
};

using GridScroll = GridFixture<CClipRecordingGrid>;

TEST_F(GridScroll, LineDownRepaintsOnlyTheUncoveredStrip)
{
    Fill(30, 4, 30, 60);
    ASSERT_GT(grid.GetScrollMax(SB_VERT), 0);
    // Paints left over from the filling are done now and their clips dropped. Otherwise they would
    // merge with the paint the scroll causes, or be counted with it.
    grid.UpdateWindow();
    grid.clips.clear();

    grid.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    // Scroll positions are in pixels, so one line down is one row height, 30, and not 1.
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 30);
    EXPECT_EQ(grid.GetTopLeftNonFixedCell().row, 2);
    // Forces the waiting paint to happen at once, so that its clip box is recorded before the
    // checks.
    grid.UpdateWindow();

    CRect client;
    grid.GetClientRect(&client);
    // Exactly one paint is expected. This must stop the test when it fails, as the next line reads
    // the first entry.
    ASSERT_EQ(grid.clips.size(), 1u);
    // The rows move up by 30, which uncovers 30 pixels at the bottom over the full width. A larger
    // box would mean that the whole grid was painted again.
    EXPECT_EQ(grid.clips[0], CRect(0, client.bottom - 30, client.right, client.bottom));

    grid.clips.clear();
    grid.SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 0);
    grid.UpdateWindow();
    ASSERT_EQ(grid.clips.size(), 1u);
    // Scrolling back moves the rows down and uncovers y 30 to 60. The caption row above it, y 0 to
    // 30, stays in place and needs no paint.
    EXPECT_EQ(grid.clips[0], CRect(0, 30, client.right, 60)) << "the strip under the caption row";
}

TEST_F(GridScroll, PagesTopAndBottom)
{
    Fill(30, 4, 30, 60);
    CRect client;
    grid.GetClientRect(&client);
    // A page is the window's height without the caption row, in pixels, so it need not be a whole
    // number of rows.
    const int page = client.Height() - 30;
    grid.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), page);
    grid.SendMessage(WM_VSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 0);
    grid.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    // How far down the last page starts depends on the window's height, so only a lower bound is
    // checked.
    EXPECT_GT(grid.GetTopLeftNonFixedCell().row, 20);
    grid.SendMessage(WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(grid.GetTopLeftNonFixedCell().row, 1);
    grid.SendMessage(WM_VSCROLL, 8, 0);  // SB_ENDSCROLL and above: ignored
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 0);
}

// A grid that counts the scroll requests it gets, by code.
class CScrollCountingGrid : public CGridCtrl {
public:
    // The codes in the order in which they arrive, whether the message was sent or posted.
    std::vector<UINT> vscrolls;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The low word holds the scroll code; the high word can hold a thumb position and is left
        // out. The code is noted before the base class acts on it.
        if (message == WM_VSCROLL)
            vscrolls.push_back(LOWORD(wParam));
        return CGridCtrl::WindowProc(message, wParam, lParam);
    }
};

using GridWheel = GridFixture<CScrollCountingGrid>;

TEST_F(GridWheel, NotchPostsThreeLinesAWay)
{
    // The number of lines comes from the system's mouse settings. With another value the counts
    // below would mean nothing, so the test stops here.
    ASSERT_EQ(grid.GetRowsPerWheelNotch(), 3) << "the session's setting";
    Fill(30, 4, 30, 60);
    // The turn is in the high word, and 120 is one notch away from the user. The grid answers by
    // posting scroll messages to itself, hence the pumping below.
    grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(50, 50));
    ASSERT_TRUE(PumpUntil([&] { return grid.vscrolls.size() >= 3; }));
    // The condition is never met, so messages are pumped until the time is up. A fourth request
    // would arrive here and spoil the comparison.
    PumpUntil([] { return false; }, 50);
    // The grid is at the top already, so the requests move nothing. That is why the codes are
    // counted and not only the position.
    EXPECT_EQ(grid.vscrolls, (std::vector<UINT>{SB_LINEUP, SB_LINEUP, SB_LINEUP}));

    grid.vscrolls.clear();
    // The cast keeps the bit pattern of -120 in 16 bits, which the receiver reads back as a signed
    // number.
    grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(50, 50));
    ASSERT_TRUE(PumpUntil([&] { return grid.vscrolls.size() >= 3; }));
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(grid.vscrolls, (std::vector<UINT>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN}));
    // Three lines of 30 pixels each.
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 90);
}

TEST_F(GridDraw, ForbiddenRangesNeverScroll)
{
    // The first flag allows the horizontal bar and the second the vertical one. They are set
    // before the filling, so the first ranges are already worked out without scrolling.
    grid.SetEditFlags(false, false);
    Fill(30, 12, 30, 70);
    EXPECT_EQ(grid.GetScrollMax(SB_VERT), 0);
    EXPECT_EQ(grid.GetScrollMax(SB_HORZ), 0);
    int low = -1;
    int high = -1;
    grid.GetScrollRange(SB_VERT, &low, &high);
    EXPECT_EQ(high, 0) << "no scroll bar";
    // These codes have the same numbers for both directions, line down being line right, so one
    // list serves both bars.
    for (UINT code : {SB_LINEDOWN, SB_PAGEDOWN, SB_BOTTOM, SB_THUMBTRACK}) {
        grid.SendMessage(WM_VSCROLL, code, 0);
        grid.SendMessage(WM_HSCROLL, code, 0);
    }
    grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), MAKELPARAM(50, 50));
    // Wheel requests are posted, so they need time to arrive before it can be said that nothing
    // moved.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(grid.GetTopLeftNonFixedCell(), tagCellRef(1, 1));

    grid.SetEditFlags(false, true);
    // The ranges are worked out again under the new flags.
    grid.ResetScrollBars();
    EXPECT_GT(grid.GetScrollMax(SB_VERT), 0);
    EXPECT_EQ(grid.GetScrollMax(SB_HORZ), 0) << "only the vertical bar";
    grid.SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    grid.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    // Only the row has moved on. The column is still 1, although a request to scroll right was
    // sent first.
    EXPECT_EQ(grid.GetTopLeftNonFixedCell(), tagCellRef(2, 1));
}

TEST_F(GridDraw, OverflowOfSixteenPixelsGivesNoVerticalRange)
{
    Fill(2, 3, 20, 60);
    CRect client;
    grid.GetClientRect(&client);
    // Rows below the caption that overflow the window by 16 pixels, then
    // by 17.
    const int fixedHeight = 20;
    // In a window 200 high this row would be 196, which with the caption of 20 makes 216, or 16
    // too many.
    grid.SetRowHeight(1, client.Height() - fixedHeight + 16);
    grid.ResetScrollBars();
    EXPECT_EQ(grid.GetScrollMax(SB_VERT), 0);
    grid.SetRowHeight(1, client.Height() - fixedHeight + 17);
    grid.ResetScrollBars();
    // The largest position is the height of the rows below the caption less one. In a window 200
    // high the row is 197 and the value 196.
    EXPECT_EQ(grid.GetScrollMax(SB_VERT), client.Height() - fixedHeight + 17 - 1);
}

// A grid that, while it handles its own size change, resizes another grid,
// as a panel's layout may do.
class CNestingGrid : public CGridCtrl {
public:
    // Null until a test sets it, so the size messages sent during creation resize nothing.
    CGridCtrl* other = nullptr;
    CRect otherRect;

protected:
    // This runs while the grid's own size handling is still under way, so the other grid's size
    // message is nested inside this one.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SIZE && other && ::IsWindow(other->m_hWnd))
            other->MoveWindow(otherRect);
        return CGridCtrl::DefWindowProc(message, wParam, lParam);
    }
};

TEST(GridSize, EachGridResetsItsScrollBarsWhenResizedInsideAnother)
{
    CGridTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    CNestingGrid outer;
    CGridCtrl inner;
    ASSERT_TRUE(outer.Create(CRect(0, 0, 200, 100), &dialog, 1));
    ASSERT_TRUE(inner.Create(CRect(210, 0, 410, 300), &dialog, 2));
    inner.SetRowCount(10);
    inner.SetColumnCount(2);
    for (int row = 0; row < 10; ++row)
        inner.SetRowHeight(row, 25);
    inner.ResetScrollBars();
    // Ten rows of 25 make 250, which fits in the 300 pixels of the first size.
    ASSERT_EQ(inner.GetScrollMax(SB_VERT), 0) << "fits at first";

    outer.other = &inner;
    outer.otherRect = CRect(210, 0, 410, 120);
    // The new size differs from the old one, so the outer grid gets a size message and in turn
    // shrinks the inner grid to 120, less than its 250 pixels of rows.
    outer.MoveWindow(CRect(0, 0, 220, 110));
    EXPECT_EQ(inner.GetScrollMax(SB_VERT), 10 * 25 - 1) << "the smaller grid got its range";
    // The link is cut before the inner grid goes, so that no later size message reaches for it.
    outer.other = nullptr;
    inner.DestroyWindow();
    outer.DestroyWindow();
    dialog.DestroyWindow();
    AfxDeleteTempObjects();
}

}  // namespace

namespace {

// A grid made while the system's colours were others: its remembered system
// colours are set to stand-ins, as if the system had changed them since.
class CColourHistoryGrid : public CGridCtrl {
public:
    void PretendSystemColoursWere(COLORREF text, COLORREF window, COLORREF face, COLORREF shadow)
    {
        if (m_crTextColour == m_crWindowText)
            m_crTextColour = text;
        if (m_crFixedTextColour == m_crWindowText)
            m_crFixedTextColour = text;
        if (m_crTextBkColour == m_crWindowColour)
            m_crTextBkColour = window;
        if (m_crFixedBkColour == m_cr3DFace)
            m_crFixedBkColour = face;
        if (m_crBkColour == m_crShadow)
            m_crBkColour = shadow;
        m_crWindowText = text;
        m_crWindowColour = window;
        m_cr3DFace = face;
        m_crShadow = shadow;
    }
};

TEST(GridColours, SystemColourChangeMovesOnlyTheColoursStillTheSystems)
{
    CGridTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    CColourHistoryGrid grid;
    grid.SetFixedBkColor(kFixedFace);  // a panel's own
    ASSERT_TRUE(grid.Create(CRect(0, 0, 200, 100), &dialog, kGridId));
    grid.PretendSystemColoursWere(RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12));
    ASSERT_EQ(grid.GetTextColor(), RGB(1, 2, 3));
    ASSERT_EQ(grid.GetBkColor(), RGB(10, 11, 12));

    grid.SendMessage(WM_SYSCOLORCHANGE);
    EXPECT_EQ(grid.GetTextColor(), ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(grid.GetFixedTextColor(), ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(grid.GetTextBkColor(), ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(grid.GetBkColor(), ::GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(grid.GetFixedBkColor(), kFixedFace) << "the panel's own colour stays";

    grid.SetTextBkColor(kCellFace);
    grid.PretendSystemColoursWere(RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12));
    grid.SendMessage(WM_SYSCOLORCHANGE);
    EXPECT_EQ(grid.GetTextBkColor(), kCellFace);
    grid.DestroyWindow();
    dialog.DestroyWindow();
    AfxDeleteTempObjects();
}

}  // namespace
