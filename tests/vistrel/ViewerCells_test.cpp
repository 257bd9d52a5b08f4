/*
 * Checks how the viewer's motion cells respond to clicks and drags, and how the grid is drawn.
 * Mouse input goes straight to the viewer's message handlers, so a test can read m_mdArea as soon
 * as the helpers return. Input tests turn the set cells into a sorted list of indexes and compare
 * it with a rectangle worked out from the cell size. Drawing tests load a cell array, then count
 * coloured pixels in a window capture or in a memory bitmap. The grid has to be shown before the
 * mouse can edit it.
 */
#include "framework/Framework.h"

#include "ViewerFixture.h"

#include <vector>

namespace {

// Drives the viewer's mouse handlers by messages, as the pointer would.
void Press(CWnd* w, int x, int y)
{
    // SendMessage returns only after the handler has run, so no message pumping is needed before
    // the result is checked.
    w->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}
void Move(CWnd* w, int x, int y, WPARAM keys = MK_LBUTTON)
{
    w->SendMessage(WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
}
void Release(CWnd* w, int x, int y)
{
    w->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}
void Drag(CWnd* w, int x1, int y1, int x2, int y2)
{
    Press(w, x1, y1);
    // The halfway move gives the viewer an intermediate position, so the result must depend on the
    // end point and not on the cells passed.
    Move(w, (x1 + x2) / 2, (y1 + y2) / 2);
    Move(w, x2, y2);
    Release(w, x2, y2);
}

std::vector<int> SetCells(const CTarqinViewer* viewer)
{
    std::vector<int> on;
    // Going upward yields ascending indexes, the order Rect also produces, so the two vectors can
    // be compared directly.
    for (int i = 0; i < kMdCells; ++i)
        if (viewer->m_mdArea[i])
            on.push_back(i);
    return on;
}

// Both row and column bounds are inclusive, and columns is the width of the whole grid: Rect(11,
// 11, 0, 2, 16) gives 176, 177, 178.
std::vector<int> Rect(int r1, int r2, int c1, int c2, int columns)
{
    std::vector<int> cells;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            cells.push_back(r * columns + c);
    return cells;
}

}  // namespace

// Default geometry on 352 x 240: 8 x 8 cells of 44 x 30.
TEST_F(ViewerTest, ClickTogglesOneCell)
{
    CTarqinViewer* viewer = MakeViewer();
    viewer->ShowMDArea(true);
    Press(viewer, 100, 70);
    Release(viewer, 100, 70);
    // 100 / 44 = 2 and 70 / 30 = 2, so the click falls in row 2, column 2, index 18.
    EXPECT_EQ(SetCells(viewer), std::vector<int>{2 * 8 + 2});
    Press(viewer, 100, 70);
    Release(viewer, 100, 70);
    EXPECT_TRUE(SetCells(viewer).empty());
}

TEST_F(ViewerTest, DragsInEveryDirectionToggleTheirRectangle)
{
    const std::vector<int> expected = Rect(1, 3, 2, 5, 8);
    // The corners are (93, 35) and (225, 95), each 5 pixels inside its cell: row 1, column 2 and
    // row 3, column 5.
    const int x1 = 2 * 44 + 5, y1 = 35, x2 = 5 * 44 + 5, y2 = 3 * 30 + 5;
    struct {
        const char* name;
        int sx, sy, ex, ey;
    } drags[] = {{"down right", x1, y1, x2, y2},
                 {"up left", x2, y2, x1, y1},
                 {"down left", x2, y1, x1, y2},
                 {"up right", x1, y2, x2, y1}};
    CTarqinViewer* viewer = MakeViewer();
    viewer->ShowMDArea(true);
    for (const auto& d : drags) {
        Drag(viewer, d.sx, d.sy, d.ex, d.ey);
        EXPECT_EQ(SetCells(viewer), expected) << d.name;
        // The second drag must undo the first, which also leaves the grid clear for the next
        // direction.
        Drag(viewer, d.sx, d.sy, d.ex, d.ey);  // toggled back
        EXPECT_TRUE(SetCells(viewer).empty()) << d.name;
    }
}

TEST_F(ViewerTest, ShiftCancelsTheDrag)
{
    CTarqinViewer* viewer = MakeViewer();
    viewer->ShowMDArea(true);
    Press(viewer, 10, 10);
    Move(viewer, 200, 100);
    Move(viewer, 210, 110, MK_LBUTTON | MK_SHIFT);
    // 300 / 44 = 6 and 200 / 30 = 6, so the release alone toggles index 54; the pressed cell 0
    // stays clear.
    Release(viewer, 300, 200);
    // Only the cell under the release.
    EXPECT_EQ(SetCells(viewer), std::vector<int>{6 * 8 + 6});
}

TEST_F(ViewerTest, HiddenGridTakesNoClicks)
{
    CTarqinViewer* viewer = MakeViewer();
    Press(viewer, 100, 70);
    Release(viewer, 100, 70);
    Drag(viewer, 10, 10, 300, 200);
    EXPECT_TRUE(SetCells(viewer).empty());
}

TEST_F(ViewerTest, DragNearTheBottomStaysInTheLastRow)
{
    // The motion dialog's geometry: 16 x 12 cells of 22 x 20 on 352 x 240.
    CTarqinViewer* viewer = MakeViewer();
    viewer->SetMdBlockSize(true, 16, 12, 22, 20);
    viewer->ShowMDArea(true);
    // Rows 225 / 20 and 239 / 20 are both 11, the last one, and columns run from 5 / 22 = 0 to 60
    // / 22 = 2.
    Drag(viewer, 5, 225, 60, 239);
    EXPECT_EQ(SetCells(viewer), Rect(11, 11, 0, 2, 16));
}

TEST_F(ViewerTest, OversizeGeometryStaysInsideTheCells)
{
    // 32 x 32 cells of 11 x 7: 1024 cells, of which the viewer holds 256.
    CTarqinViewer* viewer = MakeViewer();
    viewer->SetMdBlockSize(true, 32, 32, 11, 7);
    viewer->ShowMDArea(true);
    // Row 20: index 640, beyond the cells.
    Press(viewer, 5, 20 * 7 + 2);
    Release(viewer, 5, 20 * 7 + 2);
    EXPECT_TRUE(SetCells(viewer).empty());
    // A drag over everything toggles the 256 cells the viewer has.
    Drag(viewer, 1, 1, 350, 230);
    // With 32 columns, 256 cells are the first 8 rows, 8 * 7 = 56 pixels high, which is the strip
    // searched for red below.
    EXPECT_EQ(SetCells(viewer).size(), 256u);
    // Drawing all of them set reads nothing beyond them.
    bool all[kMdCells];
    std::fill(all, all + kMdCells, true);
    viewer->SetMDAreaValue(all);
    CWindowCapture capture;
    ASSERT_TRUE(Grab(viewer, capture));
    EXPECT_GT(capture.CountColor(RECT{0, 0, 352, 56}, RGB(255, 0, 0), 10), 100) << capture.SaveForFailure("oversize");
}

TEST_F(ViewerTest, SetCellsAreHatchedRedAndClearOnesFramedGrey)
{
    CTarqinViewer* viewer = MakeViewer();
    viewer->SetMdBlockSize(true, 16, 12, 22, 20);
    viewer->ShowMDArea(true);
    bool cells[kMdCells] = {};
    cells[0] = true;          // row 0, column 0
    cells[5 * 16 + 7] = true;  // row 5, column 7
    viewer->SetMDAreaValue(cells);
    CWindowCapture capture;
    ASSERT_TRUE(Grab(viewer, capture));
    const COLORREF red = RGB(255, 0, 0), grey = RGB(178, 178, 178);
    EXPECT_GT(capture.CountColor(RECT{1, 1, 21, 19}, red, 10), 20) << capture.SaveForFailure("hatched");
    // Column 7 starts at x = 154 and row 5 at y = 100; the one-pixel inset keeps the cell's border
    // out of the count.
    EXPECT_GT(capture.CountColor(RECT{7 * 22 + 1, 5 * 20 + 1, 8 * 22 - 1, 6 * 20 - 1}, red, 10), 20);
    // A clear cell: a grey frame, black inside (no picture yet), no red.
    EXPECT_EQ(capture.CountColor(RECT{23, 21, 43, 39}, red, 10), 0);
    EXPECT_TRUE(capture.AllColor(RECT{24, 22, 42, 38}, RGB(0, 0, 0)));
    // This strip is the top edge of the cell in row 1, column 1, which spans x 22 to 44 and y 20
    // to 40.
    EXPECT_GT(capture.CountColor(RECT{22, 20, 44, 21}, grey, 4), 15);
    // Hidden again: no grid drawn.
    viewer->ShowMDArea(false);
    viewer->Redraw();
    ASSERT_TRUE(Grab(viewer, capture));
    EXPECT_TRUE(capture.AllColor(RECT{0, 0, 352, 240}, RGB(0, 0, 0))) << capture.SaveForFailure("hidden");
}

TEST_F(ViewerTest, GridDrawnIntoAGivenContextHasNoDragRectangle)
{
    CTarqinViewer* viewer = MakeViewer();
    viewer->ShowMDArea(true);
    bool cells[kMdCells] = {};
    // Index 9 is row 1, column 1 of the default 8 x 8 grid, so x 44 to 88 and y 30 to 60.
    cells[9] = true;
    viewer->SetMDAreaValue(cells);
    Press(viewer, 300, 200);  // a drag under way
    Move(viewer, 340, 230);
    CClientDC windowDC(viewer);
    CDC memory;
    memory.CreateCompatibleDC(&windowDC);
    CBitmap bitmap;
    // The bitmap is made from the window's context because a new memory context holds a monochrome
    // bitmap, and one compatible with that could not show red.
    bitmap.CreateCompatibleBitmap(&windowDC, 352, 240);
    CBitmap* old = memory.SelectObject(&bitmap);
    // A new bitmap's pixels are undefined, so it is blackened before red is counted.
    memory.FillSolidRect(0, 0, 352, 240, RGB(0, 0, 0));
    viewer->ShowMDArea(&memory);
    // The set cell (row 1, column 1) is hatched; the drag's cell is not framed red.
    int red = 0, dragRed = 0;
    for (int y = 31; y < 59; ++y)
        for (int x = 45; x < 87; ++x)
            red += memory.GetPixel(x, y) == RGB(255, 0, 0);
    // The drag runs from row 6, column 6 to row 7, column 7, so the top edge of its frame would
    // lie at y = 180, x 264 to 351.
    for (int x = 6 * 44; x < 8 * 44; ++x)
        dragRed += memory.GetPixel(x, 6 * 30) == RGB(255, 0, 0);
    // GDI cannot delete a bitmap that is still selected, and bitmap is destroyed before memory, so
    // the old one goes back first.
    memory.SelectObject(old);
    EXPECT_GT(red, 20);
    EXPECT_EQ(dragRed, 0);
    Release(viewer, 340, 230);
}
