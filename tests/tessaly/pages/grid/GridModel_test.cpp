/*
 * Checks the grid as a store of cells by calling its methods and reading the answers: counts, cell
 * attributes, choices per column, selection, focus, fonts and measured sizes. Tests built on
 * GridFixture change one thing and then look for effects elsewhere, such as a selection that
 * shrinks with the rows or notices recorded by the dialog. A subclass with made-up cell extents
 * pins down the arithmetic of automatic sizing. The last tests read the wheel setting, first from
 * plain bytes and then from a registry key that their fixture makes and deletes.
 */
#include "framework/Framework.h"

#include "tests/tessaly/pages/grid/GridTestDialog.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using GridModel = GridFixture<>;

// The grid object has no window yet, so the class must be registered by the end of its
// construction. Windows sends WM_LBUTTONDBLCLK only to classes with CS_DBLCLKS, and the two redraw
// styles repaint the whole window when its size changes.
TEST(GridClass, IsRegisteredWithDoubleClicksAndTheArrow)
{
    CGridCtrl grid;
    WNDCLASSA wc = {};
    ASSERT_TRUE(::GetClassInfoA(AfxGetInstanceHandle(), "MFCGridCtrl", &wc));
    EXPECT_TRUE(wc.style & CS_DBLCLKS);
    EXPECT_TRUE(wc.style & CS_HREDRAW);
    EXPECT_TRUE(wc.style & CS_VREDRAW);
    // System cursors are shared, so loading the arrow again gives the same handle and the two can
    // be compared.
    EXPECT_EQ(wc.hCursor, ::LoadCursorA(nullptr, IDC_ARROW));
}

TEST(GridClass, DefaultsAreTheTablesOwn)
{
    CGridCtrl grid;
    EXPECT_EQ(grid.GetTextColor(), ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(grid.GetTextBkColor(), ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(grid.GetBkColor(), ::GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(grid.GetFixedTextColor(), ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(grid.GetFixedBkColor(), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(grid.GetGridColor(), RGB(192, 192, 192));
    EXPECT_EQ(grid.GetGridLines(), CGridCtrl::GVL_BOTH);
    EXPECT_TRUE(grid.IsEditable());
    EXPECT_FALSE(grid.GetDragAndDrop());
    EXPECT_FALSE(grid.GetListMode());
    EXPECT_FALSE(grid.GetSingleSelection());
    EXPECT_TRUE(grid.GetSortOnClick());
    EXPECT_TRUE(grid.GetRowResize());
    EXPECT_TRUE(grid.GetColumnResize());
    EXPECT_TRUE(grid.IsHorizontalScrollAllowed());
    EXPECT_TRUE(grid.IsVerticalScrollAllowed());
    EXPECT_EQ(grid.GetImageList(), nullptr);
    // The margin of 0, width of 30 and height of 10 hold only until the sizes are measured in a
    // window's font, as CountsMakeCellsOfTheCellTable shows.
    EXPECT_EQ(grid.GetMargin(), 0);
    EXPECT_EQ(grid.GetDefaultColumnWidth(), 30);
    EXPECT_EQ(grid.GetDefaultRowHeight(), 10);

    NONCLIENTMETRICSA metrics = {};
    // SystemParametersInfo needs the structure size filled in before the call.
    metrics.cbSize = sizeof(metrics);
    ASSERT_TRUE(::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
    EXPECT_STREQ(grid.GetLogFont()->lfFaceName, metrics.lfMessageFont.lfFaceName);
    EXPECT_EQ(grid.GetLogFont()->lfHeight, metrics.lfMessageFont.lfHeight);
}

// The arguments run rows, columns, fixed rows, fixed columns. Cells are written and read while
// m_hWnd is still null, so storing text must not depend on a window.
TEST(GridClass, ConstructorCountsMakeTheCellsBeforeAWindow)
{
    CGridCtrl grid(3, 2, 1, 1);
    EXPECT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.GetColumnCount(), 2);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetFixedColumnCount(), 1);
    EXPECT_TRUE(grid.SetItemText(2, 1, "x"));
    EXPECT_EQ(grid.GetItemText(2, 1), "x");
    EXPECT_EQ(grid.m_hWnd, nullptr);
}

TEST_F(GridModel, CountsMakeCellsOfTheCellTable)
{
    ASSERT_TRUE(grid.SetRowCount(5));
    ASSERT_TRUE(grid.SetColumnCount(4));
    ASSERT_TRUE(grid.SetFixedRowCount(1));
    ASSERT_TRUE(grid.SetFixedColumnCount(1));

    // Counts the cells visited, so that the checks in the loops cannot pass merely because a count
    // was 0.
    int cells = 0;
    for (int row = 0; row < grid.GetRowCount(); ++row) {
        for (int col = 0; col < grid.GetColumnCount(); ++col) {
            ++cells;
            EXPECT_EQ(grid.GetItemImage(row, col), -1);
            EXPECT_EQ(grid.GetItemText(row, col), "");
            EXPECT_EQ(grid.GetItemFormat(row, col), 0u);
            EXPECT_EQ(grid.GetItemState(row, col), 0u);
            // Compares the whole LOGFONT, including the bytes behind the end of the face name, so
            // the two must match byte for byte.
            EXPECT_EQ(std::memcmp(grid.GetItemFont(row, col), grid.GetLogFont(), sizeof(LOGFONT)), 0);
        }
    }
    EXPECT_EQ(cells, 20);
    // Sizes measured in the window's font, not the construction defaults.
    EXPECT_GT(grid.GetMargin(), 0);
    EXPECT_GT(grid.GetDefaultRowHeight(), 10);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(grid.GetRowHeight(row), grid.GetDefaultRowHeight());
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(grid.GetColumnWidth(col), grid.GetDefaultColumnWidth());
    // The fixed row counts towards the virtual height: all 5 rows, not just the 4 that scroll.
    EXPECT_EQ(grid.GetVirtualHeight(), 5 * grid.GetDefaultRowHeight());
    EXPECT_EQ(grid.GetFixedColumnWidth(), grid.GetDefaultColumnWidth());
}

// Rows 3 to 5 by columns 2 to 4 are selected at first, 9 cells. With 4 rows only row 3 is left, 3
// cells; with 3 columns only (3,2), 1 cell. The focus at (4,3) lay in a removed row and becomes
// (-1,-1) instead of moving to a neighbour.
TEST_F(GridModel, ShrinkingFreesCellsAndTheFocusBeyond)
{
    Fill(6, 5);
    grid.SetFocusCell(4, 3);
    grid.SetSelectedRange(3, 2, 5, 4);
    ASSERT_EQ(grid.GetSelectedCount(), 9);
    dialog.Take();

    ASSERT_TRUE(grid.SetRowCount(4));
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(-1, -1));
    EXPECT_EQ(grid.GetSelectedCount(), 3) << "row 3 stays selected, rows 4 and 5 are gone";
    EXPECT_EQ(grid.GetItemText(4, 1), "");
    EXPECT_EQ(grid.GetRowHeight(4), -1);

    ASSERT_TRUE(grid.SetColumnCount(3));
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    EXPECT_EQ(grid.GetColumnWidth(3), -1);

    // The count set last wins: 7 fixed rows raise the 4 rows to 7, and then 2 rows lower the 7
    // fixed rows to 2.
    ASSERT_TRUE(grid.SetFixedRowCount(7)) << "more fixed rows than rows grows the rows";
    EXPECT_EQ(grid.GetRowCount(), 7);
    ASSERT_TRUE(grid.SetRowCount(2));
    EXPECT_EQ(grid.GetFixedRowCount(), 2) << "fewer rows than fixed rows shrinks the fixed rows";
}

TEST_F(GridModel, DeleteAllItemsLeavesNothing)
{
    Fill(4, 4);
    const char* choices[] = {"a", "b"};
    grid.SetColumnOptions(2, choices, 2);
    grid.SetFocusCell(2, 2);
    grid.SetSelectedRange(1, 1, 2, 2);
    ASSERT_TRUE(grid.DeleteAllItems());
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.GetFixedRowCount(), 0);
    EXPECT_EQ(grid.GetFixedColumnCount(), 0);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(-1, -1));
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    CStringArray out;
    EXPECT_FALSE(grid.GetColumnOptions(2, out));
}

// Choices belong to existing columns, and a different column count drops them even when it grows,
// as from 3 to 4 here. Code that uses choices therefore has to set the count first.
TEST_F(GridModel, ChoicesFollowTheColumnCount)
{
    const char* choices[] = {"Off", "Low", "High"};
    CStringArray out;

    grid.SetColumnOptions(1, choices, 3);
    ASSERT_TRUE(grid.SetColumnCount(3));
    EXPECT_FALSE(grid.GetColumnOptions(1, out)) << "given before the column existed: no effect";

    grid.SetColumnOptions(1, choices, 3);
    ASSERT_TRUE(grid.GetColumnOptions(1, out));
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_EQ(out[0], "Off");
    EXPECT_EQ(out[2], "High");
    EXPECT_FALSE(grid.GetColumnOptions(0, out)) << "other columns have none";
    EXPECT_FALSE(grid.GetColumnOptions(3, out)) << "no entry past the count";
    grid.SetColumnOptions(5, choices, 3);  // no entry: nothing happens

    ASSERT_TRUE(grid.SetColumnCount(3));
    EXPECT_TRUE(grid.GetColumnOptions(1, out)) << "the same count keeps them";
    ASSERT_TRUE(grid.SetColumnCount(4));
    EXPECT_FALSE(grid.GetColumnOptions(1, out)) << "a new count drops them";

    grid.SetColumnOptions(2, choices, 3);
    grid.SetColumnOptions(2, choices, 0);
    EXPECT_FALSE(grid.GetColumnOptions(2, out)) << "a count of 0 leaves the edit box";
}

// The cases step just over each edge of a 3 by 3 grid, whose valid indexes are 0 to 2. Reads
// answer with default values and writes answer FALSE.
TEST_F(GridModel, CellOutsideTheGridAnswersTheEmptyValues)
{
    Fill(3, 3);
    struct Case {
        int row;
        int col;
    } cases[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {-1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        EXPECT_EQ(grid.GetItemText(c.row, c.col), "");
        EXPECT_EQ(grid.GetItemImage(c.row, c.col), -1);
        EXPECT_EQ(grid.GetItemFormat(c.row, c.col), 0u);
        EXPECT_EQ(grid.GetItemState(c.row, c.col), 0u);
        // Compares pointers: outside the grid the answer is the grid's own LOGFONT, not null.
        EXPECT_EQ(grid.GetItemFont(c.row, c.col), grid.GetLogFont());
        EXPECT_FALSE(grid.SetItemText(c.row, c.col, "x"));
        EXPECT_FALSE(grid.SetItemImage(c.row, c.col, 1));
        EXPECT_FALSE(grid.SetItemFormat(c.row, c.col, DT_CENTER));
        EXPECT_FALSE(grid.SetItemState(c.row, c.col, CELL_SELECTED));
        EXPECT_FALSE(grid.IsCellEditable(c.row, c.col));
        tagCellAttrs attrs;
        attrs.row = c.row;
        attrs.col = c.col;
        attrs.mask = CA_TEXT;
        EXPECT_FALSE(grid.GetItem(&attrs));
    }
    // The refused SetItemState calls asked for CELL_SELECTED, and none of them may have reached
    // the selected set.
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    EXPECT_FALSE(grid.GetItem(nullptr));
    EXPECT_FALSE(grid.SetRowHeight(3, 10));
    // Row 1 exists, so here it is the negative height that is refused.
    EXPECT_FALSE(grid.SetRowHeight(1, -1));
    EXPECT_FALSE(grid.SetColumnWidth(-1, 10));
    EXPECT_EQ(grid.GetRowHeight(-1), -1);
    EXPECT_EQ(grid.GetColumnWidth(3), -1);
}

TEST_F(GridModel, GetItemReadsWhatTheMaskNames)
{
    Fill(3, 3);
    grid.SetItemText(1, 2, "Camera 2");
    grid.SetItemImage(1, 2, 1);
    // 37 is DT_CENTER (1) | DT_VCENTER (4) | DT_SINGLELINE (32).
    grid.SetItemFormat(1, 2, 37);
    grid.SetItemState(1, 2, CELL_READONLY);
    tagCellAttrs attrs;
    attrs.row = 1;
    attrs.col = 2;
    // The row and column choose the cell and the mask chooses the fields. The others still read as
    // image -1 and state 0, although the cell holds 1 and CELL_READONLY.
    attrs.mask = CA_TEXT | CA_FORMAT;
    ASSERT_TRUE(grid.GetItem(&attrs));
    EXPECT_EQ(attrs.text, "Camera 2");
    EXPECT_EQ(attrs.format, 37u);
    EXPECT_EQ(attrs.image, -1) << "not asked for";
    EXPECT_EQ(attrs.state, 0u) << "not asked for";
    attrs.mask = CA_IMAGE | CA_STATE | CA_BKCOLOR | CA_FGCOLOR | CA_PARAM;
    ASSERT_TRUE(grid.GetItem(&attrs));
    EXPECT_EQ(attrs.image, 1);
    EXPECT_EQ(attrs.state, static_cast<UINT>(CELL_READONLY));
    EXPECT_EQ(attrs.bkColour, CLR_DEFAULT);
    EXPECT_EQ(attrs.fgColour, CLR_DEFAULT);
    EXPECT_EQ(attrs.lParam, 0);
}

TEST_F(GridModel, EditableNeedsTheGridAndTheCell)
{
    Fill(3, 3);
    grid.SetItemState(1, 1, CELL_READONLY);
    EXPECT_FALSE(grid.IsCellEditable(1, 1));
    EXPECT_TRUE(grid.IsCellEditable(1, 2));
    grid.SetEditable(FALSE);
    EXPECT_FALSE(grid.IsCellEditable(1, 2));
}

// A new cell takes its format from the cell above it: 37 goes from (2,1) to (3,1) and on to (4,1),
// while columns 0 and 2 stay at 0.
TEST_F(GridModel, NewCellCopiesTheFormatAbove)
{
    ASSERT_TRUE(grid.SetColumnCount(3));
    ASSERT_TRUE(grid.SetRowCount(3));
    grid.SetItemFormat(2, 1, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ASSERT_TRUE(grid.SetRowCount(5));
    EXPECT_EQ(grid.GetItemFormat(3, 1), 37u);
    EXPECT_EQ(grid.GetItemFormat(4, 1), 37u) << "each new row copies the one made before it";
    EXPECT_EQ(grid.GetItemFormat(3, 0), 0u);
    EXPECT_EQ(grid.GetItemFormat(3, 2), 0u);

    // The left neighbour (0,2) is now DT_RIGHT, yet (0,3) has no cell above it and starts at 0, so
    // a format does not spread sideways.
    grid.SetItemFormat(0, 2, DT_RIGHT);
    grid.SetItemFormat(1, 2, DT_RIGHT);
    ASSERT_TRUE(grid.SetColumnCount(4));
    EXPECT_EQ(grid.GetItemFormat(0, 3), 0u) << "row 0 starts at 0";
}

// There is one mark on the grid and one on each cell. Marking a cell marks the grid too, but
// clearing one cell leaves the grid's mark, since others such as (3,1) may still be changed.
TEST_F(GridModel, ModifiedMarksCellsOutsideRowAndColumnZero)
{
    Fill(4, 4);
    grid.SetModified(TRUE, 0, 3);
    EXPECT_TRUE(grid.GetModified());
    EXPECT_FALSE(grid.GetItemState(0, 3) & CELL_MODIFIED) << "row 0 marks only the grid";

    grid.SetModified(TRUE, 2, 2);
    grid.SetModified(TRUE, 3, 1);
    EXPECT_TRUE(grid.GetItemState(2, 2) & CELL_MODIFIED);
    grid.SetModified(FALSE, 2, 2);
    EXPECT_FALSE(grid.GetItemState(2, 2) & CELL_MODIFIED);
    EXPECT_TRUE(grid.GetModified()) << "taking one cell's mark leaves the grid's";
    EXPECT_TRUE(grid.GetItemState(3, 1) & CELL_MODIFIED);

    grid.SetModified(FALSE);
    EXPECT_FALSE(grid.GetModified());
    EXPECT_FALSE(grid.GetItemState(3, 1) & CELL_MODIFIED) << "clearing the grid clears every cell";
}

// SetItemState replaces the whole state, so CELL_READONLY without CELL_SELECTED deselects the cell
// and the selected set must follow. The range is the box around the selected cells: (1,1) and
// (2,3) give rows 1 to 2 by columns 1 to 3, although only 2 of those 6 cells are selected.
TEST_F(GridModel, StateKeepsTheSelectedSetInStep)
{
    Fill(4, 4);
    grid.SetItemState(1, 1, CELL_SELECTED);
    grid.SetItemState(2, 3, CELL_SELECTED | CELL_READONLY);
    EXPECT_EQ(grid.GetSelectedCount(), 2);
    EXPECT_EQ(grid.GetSelectedCellRange(), tagCellRange(1, 1, 2, 3));
    grid.SetItemState(1, 1, CELL_READONLY);
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    EXPECT_EQ(grid.GetSelectedCellRange(), tagCellRange(2, 3, 2, 3));
    grid.SetItemState(2, 3, 0);
    EXPECT_FALSE(grid.IsValid(grid.GetSelectedCellRange())) << "nothing selected: a range that is not valid";
}

TEST_F(GridModel, FontMeasuresTheDefaultsAndReachesEveryCell)
{
    Fill(3, 3);
    LOGFONTA lf = {};
    // A negative lfHeight asks for a character height, a positive one for a cell height.
    lf.lfHeight = -24;
    lf.lfWeight = FW_NORMAL;
    lstrcpynA(lf.lfFaceName, "Tahoma", LF_FACESIZE);
    CFont big;
    ASSERT_TRUE(big.CreateFontIndirect(&lf));
    const int oldHeight = grid.GetDefaultRowHeight();
    grid.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(big.GetSafeHandle()), TRUE);

    EXPECT_EQ(grid.GetLogFont()->lfHeight, -24);
    EXPECT_EQ(grid.GetItemFont(2, 2)->lfHeight, -24);
    EXPECT_GT(grid.GetDefaultRowHeight(), oldHeight);
    // The 24 comes from Fill; a new font changes the defaults for later rows, not the rows already
    // there.
    EXPECT_EQ(grid.GetRowHeight(1), 24) << "existing sizes stay";

    HDC screen = ::GetDC(grid.m_hWnd);
    // Measures the same font apart from the grid, so the expected sizes hold whichever face the
    // system picks for the name.
    HGDIOBJ old = ::SelectObject(screen, big.GetSafeHandle());
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(screen, &tm);
    SIZE blank = {};
    ::GetTextExtentPoint32A(screen, " ", 1, &blank);
    ::SelectObject(screen, old);
    ::ReleaseDC(grid.m_hWnd, screen);
    EXPECT_EQ(grid.GetMargin(), blank.cx);
    // The margin is the width of one blank and counts on both sides. With a tmHeight of 29, no
    // external leading and a blank 6 wide, the height is 29 + 0 + 12 = 41.
    EXPECT_EQ(grid.GetDefaultRowHeight(), tm.tmHeight + tm.tmExternalLeading + 2 * blank.cx);
    EXPECT_EQ(grid.GetDefaultColumnWidth(), 12 * tm.tmAveCharWidth + 2 * blank.cx);

    HFONT answered = reinterpret_cast<HFONT>(grid.SendMessage(WM_GETFONT));
    LOGFONTA got = {};
    ASSERT_TRUE(::GetObjectA(answered, sizeof(got), &got));
    // The height is compared and not the handle, so the grid may answer with a font object of its
    // own.
    EXPECT_EQ(got.lfHeight, -24);
    grid.SendMessage(WM_SETFONT, 0, TRUE);  // no font: nothing changes
    EXPECT_EQ(grid.GetLogFont()->lfHeight, -24);
}

TEST_F(GridModel, CellExtentCoversTheWidestChoice)
{
    Fill(3, 3);
    grid.SetItemText(1, 1, "a");
    const char* choices[] = {"Short", "A much longer choice", "Mid"};
    grid.SetColumnOptions(1, choices, 3);
    CDC* pDC = grid.GetDC();
    CFont font;
    font.CreateFontIndirect(grid.GetItemFont(1, 1));
    CFont* old = pDC->SelectObject(&font);
    const int widest = pDC->GetTextExtent("A much longer choice").cx;
    // Taken out of the DC before GetCellExtent runs, so the method has to select the cell's font
    // itself.
    pDC->SelectObject(old);
    const CSize extent = grid.GetCellExtent(1, 1, pDC);
    const CSize plain = grid.GetCellExtent(1, 2, pDC);
    grid.ReleaseDC(pDC);
    // The text "a" is narrower than the choices, so they decide. With a widest choice of 110 and a
    // margin of 3 the extent is 110 + 12 = 122.
    EXPECT_EQ(extent.cx, widest + 4 * grid.GetMargin());
    EXPECT_EQ(plain.cx, 4 * grid.GetMargin()) << "an empty cell without choices needs only its margins";
}

// A grid whose cells of column 1 measure as a test says.
class CFixedExtentGrid : public CGridCtrl {
public:
    // Both lists are indexed by row. heights needs at least as many entries as widths, because
    // GetCellExtent checks only the size of widths.
    std::vector<int> widths;
    std::vector<int> heights;
    CSize GetCellExtent(int nRow, int nCol, CDC* pDC) override
    {
        if (nCol == 1 && nRow < static_cast<int>(widths.size()))
            return CSize(widths[nRow], heights[nRow]);
        return CGridCtrl::GetCellExtent(nRow, nCol, pDC);
    }
};

using GridAutoSize = GridFixture<CFixedExtentGrid>;

// An extent larger than the width so far sets the width to that extent less 5, row by row. A
// later, smaller extent can therefore still lower it, as 97 does after 100. In the last case 3
// less 5 would be -2, and the width is held at 0.
TEST_F(GridAutoSize, WidthIsTheLastExtentThatBeatItLessFive)
{
    struct Case {
        std::vector<int> widths;
        int expected;
    } cases[] = {
        {{80, 100, 97}, 92},   // 75, then 95, then 97 > 95 gives 92
        {{80, 80, 80}, 75},    // all alike: that width less 5
        {{100, 97, 96}, 91},   // 95, then 92, then 96 > 92 gives 91
        {{3, 2, 1}, 0},        // never below nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.widths));
        grid.SetRowCount(3);
        grid.SetColumnCount(2);
        grid.widths = c.widths;
        grid.heights = {18, 30, 12};
        // One grid serves all cases, so AutoSize has to start afresh: the second case must reach
        // 75 after the first left 92.
        ASSERT_TRUE(grid.AutoSize());
        EXPECT_EQ(grid.GetColumnWidth(1), c.expected);
        // At least 30 and not exactly, because column 0 is measured by the base class and may be
        // taller.
        EXPECT_GE(grid.GetRowHeight(1), 30) << "rows take the tallest extent";
    }
}

// The extents 80, 100, 97 give 100 here but 92 with AutoSize, since this method takes the plain
// maximum.
TEST_F(GridAutoSize, AutoSizeColumnTakesTheWidestExtent)
{
    grid.SetRowCount(3);
    grid.SetColumnCount(2);
    grid.widths = {80, 100, 97};
    grid.heights = {10, 10, 10};
    ASSERT_TRUE(grid.AutoSizeColumn(1));
    EXPECT_EQ(grid.GetColumnWidth(1), 100);
    EXPECT_FALSE(grid.AutoSizeColumn(2));
    EXPECT_FALSE(grid.AutoSizeColumn(-1));
}

TEST_F(GridModel, NoticesCarryTheGridTheCellAndTheCode)
{
    Fill(3, 3);
    EXPECT_EQ(grid.SendMessageToParent(2, 1, GN_FOCUSCHANGED), 0);
    dialog.beginEditAnswer = 7;
    EXPECT_EQ(grid.SendMessageToParent(1, 2, GN_BEGINEDIT), 7) << "the receiver's answer comes back";
    // Row 5 does not exist in a grid of 3, so the dialog is not asked: the answer is 0 although it
    // would give 7, and the list below has no entry for it.
    EXPECT_EQ(grid.SendMessageToParent(5, 1, GN_BEGINEDIT), 0) << "none for a cell that is not valid";
    EXPECT_EQ(dialog.Take(), (std::vector<GridNotice>{Focused(2, 1), BeginEdit(1, 2)}));
    EXPECT_EQ(dialog.noticeSender, grid.m_hWnd);
}

// SetFocusCell answers with the cell that had the focus before. A move sends Focusing for the old
// cell and Focused for the new one. Coming from (-1,-1) there is no old cell and going to it no
// new one, so those moves send one notice each.
TEST_F(GridModel, FocusNoticesTheOldCellThenTheNew)
{
    Fill(4, 4);
    EXPECT_EQ(grid.SetFocusCell(1, 1), tagCellRef(-1, -1));
    EXPECT_EQ(grid.SetFocusCell(2, 3), tagCellRef(1, 1));
    EXPECT_EQ(grid.SetFocusCell(2, 3), tagCellRef(2, 3)) << "the same cell: nothing happens";
    EXPECT_EQ(grid.SetFocusCell(-1, -1), tagCellRef(2, 3));
    EXPECT_EQ(dialog.Take(), (std::vector<GridNotice>{Focused(1, 1), Focusing(1, 1), Focused(2, 3),
                                                      Focusing(2, 3)}));
    EXPECT_EQ(grid.GetItemState(2, 3) & CELL_FOCUSED, 0u);
    grid.SetFocusCell(3, 2);
    EXPECT_EQ(grid.GetItemState(3, 2) & CELL_FOCUSED, static_cast<UINT>(CELL_FOCUSED));
}

TEST_F(GridModel, SelectedRangeReplacesTheSelection)
{
    Fill(5, 5);
    // The arguments are first row, first column, last row, last column: 2 rows by 3 columns give 6
    // cells.
    grid.SetSelectedRange(1, 1, 2, 3);
    EXPECT_EQ(grid.GetSelectedCount(), 6);
    EXPECT_EQ(grid.GetSelectedCellRange(), tagCellRange(1, 1, 2, 3));
    grid.SetSelectedRange(3, 2, 4, 2, TRUE);
    EXPECT_EQ(grid.GetSelectedCount(), 2);
    EXPECT_FALSE(grid.IsCellSelected(1, 1));
    EXPECT_TRUE(grid.IsCellSelected(4, 2));

    grid.SelectAllCells();
    EXPECT_EQ(grid.GetSelectedCellRange(), tagCellRange(1, 1, 4, 4)) << "all non-fixed cells";
    EXPECT_EQ(grid.GetSelectedCount(), 16);

    grid.SetFocusCell(2, 2);
    // Clears the focus cell along with the selection.
    grid.ResetSelectedRange();
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(-1, -1));
    EXPECT_TRUE(dialog.notices.size() >= 2);
}

// The wheel setting, read within its bytes; a value outside -1 to 100 would
// post that many scroll messages a notch, so it counts as 3.
TEST(GridWheelSetting, ParsesOnlyASaneNumber)
{
    // The limits -1 and 100 are tried from both sides. 4294967295 has the same 32 bits as -1 and
    // must still count as 3, so the number may not wrap round while it is read.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"3", 3},     {"5", 5},     {"-1", -1},  {"0", 0},     {"100", 100}, {" 7 ", 7},
        {"101", 3},   {"-2", 3},    {"1000000", 3}, {"4294967295", 3}, {"abc", 3}, {"", 3},
        {"12x", 3},
    };
    // The length passed counts the closing zero, as the stored size of a registry string normally
    // does.
    for (const Case& c : cases)
        EXPECT_EQ(CGridCtrl::ParseWheelScrollLines(c.text, std::strlen(c.text) + 1), c.expected) << c.text;
    EXPECT_EQ(CGridCtrl::ParseWheelScrollLines(nullptr, 4), 3);
}

TEST(GridWheelSetting, NeverReadsPastItsBytes)
{
    // 128 bytes without a zero, followed by more digits in memory: only the
    // 128 are looked at (and that many digits is no sane number).
    std::vector<char> memory(200, '7');
    // The only zero is in the last byte, so a reader that looked for it without a limit would run
    // over all 199 digits.
    memory[199] = '\0';
    EXPECT_EQ(CGridCtrl::ParseWheelScrollLines(memory.data(), 200), 3);
    // A short value whose zero lies beyond the length given: the bytes
    // after the length are not part of it.
    const char text[] = {'4', '2', '9', '\0'};
    // Reading on to the 9 would make 429, which is over 100 and would come back as 3, so 42 proves
    // that the length was kept.
    EXPECT_EQ(CGridCtrl::ParseWheelScrollLines(text, 2), 42);
}

// Works on a real key under HKEY_CURRENT_USER. Only the last key of the path is deleted
// afterwards, so its parent stays.
class GridWheelRegistry : public ::testing::Test {
protected:
    static constexpr const char* kKey = "Software\\TessalyTests\\GridWheel";
    void SetUp() override { ASSERT_EQ(::RegCreateKeyA(HKEY_CURRENT_USER, kKey, &key), ERROR_SUCCESS); }
    void TearDown() override
    {
        ::RegCloseKey(key);
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    }
    // The size is in bytes and includes the closing zero for text, so "6" takes 2. Each call
    // overwrites the same value, which lets one test try several contents.
    void Store(const void* data, DWORD size, DWORD type = REG_SZ)
    {
        ASSERT_EQ(::RegSetValueExA(key, "WheelScrollLines", 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }
    HKEY key = nullptr;
};

TEST_F(GridWheelRegistry, ReadsTheTextOfTheValue)
{
    Store("6", 2);
    EXPECT_EQ(CGridCtrl::ReadWheelScrollLines(kKey), 6);
    // Well-formed text, but above 100.
    Store("250", 4);
    EXPECT_EQ(CGridCtrl::ReadWheelScrollLines(kKey), 3);
    const std::string longText(300, '1');
    Store(longText.c_str(), static_cast<DWORD>(longText.size() + 1));
    EXPECT_EQ(CGridCtrl::ReadWheelScrollLines(kKey), 3) << "longer than 128 bytes: not read";
    std::vector<char> noZero(128, '1');
    // Fills 128 bytes exactly and has no closing zero; its digits make a number far above 100.
    Store(noZero.data(), 128);
    EXPECT_EQ(CGridCtrl::ReadWheelScrollLines(kKey), 3);
    // As text a 4 would be accepted, so getting 3 shows that the type of the value decides.
    const DWORD number = 4;
    Store(&number, sizeof(number), REG_DWORD);
    EXPECT_EQ(CGridCtrl::ReadWheelScrollLines(kKey), 3) << "only text is read";
    // A key that does not exist gives the same 3 as an unusable value.
    EXPECT_EQ(CGridCtrl::ReadWheelScrollLines("Software\\TessalyTests\\NoSuchKey"), 3);
}

}  // namespace
