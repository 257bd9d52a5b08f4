/*
 * Drives a grid in a test dialog with posted mouse and keyboard messages and checks what follows:
 * the recorded notices, the focus cell, the selection, the cell editor, scrolling and the title
 * tip. InputFixture fills the grid and wraps the messages in helpers that return only after the
 * message is handled, so a check can follow directly. The dialog's notice list is shared state:
 * Take hands it out and empties it, so tests call it after their preparations to drop what those
 * caused. Modifier keys for key messages come from HeldKeys, and two grid subclasses replace the
 * pointer position and expose the tip.
 */
#include "framework/Framework.h"

#include "tests/tessaly/pages/grid/GridTestDialog.h"

#include <string>
#include <vector>

namespace {

// Holds keys down in this thread's keyboard state while it lives, as the
// grid reads them (GetKeyState) when a posted key arrives.
class HeldKeys {
public:
    // GetKeyState reports a key as down by the top bit of its byte, so only 0x80 is added and the
    // toggle bit stays as it was. The unchanged copy in m_saved is what the destructor writes
    // back.
    explicit HeldKeys(std::initializer_list<int> keys)
    {
        ::GetKeyboardState(m_saved);
        BYTE state[256];
        std::copy(std::begin(m_saved), std::end(m_saved), state);
        for (int key : keys)
            state[key] |= 0x80;
        ::SetKeyboardState(state);
    }
    ~HeldKeys() { ::SetKeyboardState(m_saved); }
    // A copy would write the saved state back a second time.
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    BYTE m_saved[256];
};

template <class Grid = CGridCtrl>
class InputFixture : public GridFixture<Grid> {
protected:
    void SetUp() override
    {
        // The base goes first because Reset needs the grid and the dialog ready.
        GridFixture<Grid>::SetUp();
        Reset();
    }
    // Gives 6 rows and 5 columns with row 0 and column 0 fixed, so the movable cells run from
    // (1,1) to (5,4), each 24 high and 60 wide. Tests that open an editor also hand this to
    // WithFocus.
    void Reset()
    {
        this->grid.DeleteAllItems();
        this->dialog.beginEditAnswer = 0;
        this->Fill(6, 5, 24, 60);
        // Comes last, so that notices caused by emptying and filling do not count in a test.
        this->dialog.Take();
    }

    // Posts the message to the window and handles everything posted before
    // it and what it posts in turn.
    void Deliver(HWND target, UINT message, WPARAM wParam, LPARAM lParam) { this->Post(target, message, wParam, lParam); }

    void Press(int row, int col, WPARAM keys = 0)
    {
        // The wParam of a mouse message lists the buttons and modifiers held at that moment, so a
        // press carries MK_LBUTTON and a release does not.
        Deliver(this->grid.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON | keys, this->CellPoint(row, col));
    }
    void Release(int row, int col, WPARAM keys = 0)
    {
        Deliver(this->grid.m_hWnd, WM_LBUTTONUP, keys, this->CellPoint(row, col));
    }
    void Click(int row, int col, WPARAM keys = 0)
    {
        Press(row, col, keys);
        Release(row, col, keys);
    }
    void DragOver(int row, int col)
    {
        Deliver(this->grid.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, this->CellPoint(row, col));
    }
    void Key(UINT key) { Deliver(this->grid.m_hWnd, WM_KEYDOWN, key, 1); }
    void Char(UINT ch) { Deliver(this->grid.m_hWnd, WM_CHAR, ch, 1); }

    // GetDlgItem answers null when the grid has no child with this id, which is how the tests tell
    // that no editor is open.
    HWND Editor() const { return ::GetDlgItem(this->grid.m_hWnd, IDC_GRID_EDITOR); }
    std::string EditorClass() const
    {
        char name[32] = {};
        ::GetClassNameA(Editor(), name, sizeof(name));
        return name;
    }
    std::string EditorText() const
    {
        char text[512] = {};
        ::GetWindowTextA(Editor(), text, sizeof(text));
        return text;
    }
    // Ends an open editor by taking the focus from it, as a click elsewhere
    // does, and waits until it is gone.
    void EndEditor()
    {
        this->grid.SetFocus();
        // A failed assertion leaves only this helper; the calling test runs on, already marked as
        // failed.
        ASSERT_TRUE(PumpUntil([&] { return Editor() == nullptr; }));
    }

    // Leaves the notice list as it is, unlike Take, so a test can still look at single notices
    // afterwards.
    int Count(int code) const
    {
        int count = 0;
        for (const GridNotice& notice : this->dialog.notices)
            count += notice.code == code;
        return count;
    }
};

using GridMouse = InputFixture<>;

// There is no focus cell after Reset, so the press selects (2,3) instead of preparing an edit. The
// focus notice comes before the begin-edit notice, and the grid holds the mouse capture until the
// release.
TEST_F(GridMouse, ClickOnAnotherCellBeginsEditOnceOnThePressAndOpensNothing)
{
    Press(2, 3);
    EXPECT_EQ(dialog.Take(), (std::vector<GridNotice>{Focused(2, 3), BeginEdit(2, 3)}));
    EXPECT_EQ(grid.GetMouseMode(), CGridCtrl::MOUSE_SELECT_CELLS);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(2, 3));
    EXPECT_EQ(grid.GetSelectedCellRange(), tagCellRange(2, 3, 2, 3));
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    EXPECT_EQ(::GetCapture(), grid.m_hWnd);

    Release(2, 3);
    EXPECT_TRUE(dialog.Take().empty());
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(grid.GetMouseMode(), CGridCtrl::MOUSE_NOTHING);
    EXPECT_NE(::GetCapture(), grid.m_hWnd);
    EXPECT_TRUE(PumpUntil([&] { return dialog.clicks == 1; })) << "the release is posted as BN_CLICKED";
}

TEST_F(GridMouse, ClickOnTheFocusCellOpensTheEditorOnRelease)
{
    WithFocus([&] {
        grid.SetItemText(2, 3, "Front");
        // This click only gives (2,3) the focus. The next press finds the focus already there and
        // prepares an edit, which the release then carries out.
        Click(2, 3);
        dialog.Take();

        Press(2, 3);
        EXPECT_TRUE(dialog.Take().empty()) << "no selection notice on the press";
        EXPECT_EQ(grid.GetMouseMode(), CGridCtrl::MOUSE_PREPARE_EDIT);
        EXPECT_EQ(Editor(), nullptr);

        Release(2, 3);
        EXPECT_EQ(dialog.Take(), (std::vector<GridNotice>{BeginEdit(2, 3)}));
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(EditorClass(), "Edit");
        EXPECT_EQ(EditorText(), "Front");
        DWORD start = 0, end = 0;
        ::SendMessageA(Editor(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 5u) << "caret after the text";
        EXPECT_EQ(end, 5u);
        CRect editor;
        ::GetWindowRect(Editor(), &editor);
        // GetWindowRect answers in screen coordinates and CellRect in the grid's client
        // coordinates, so one must be converted first. Only the top left corner is compared, not
        // the size.
        grid.ScreenToClient(&editor);
        CRect cell = CellRect(2, 3);
        EXPECT_EQ(editor.TopLeft(), cell.TopLeft()) << "exactly over the cell";
        EndEditor();
    }, [&] { Reset(); });
}

// A nonzero answer to GN_BEGINEDIT refuses the editor, for a second click as for a double click.
// The first click runs with the answer at 0 and merely gives the cell the focus.
TEST_F(GridMouse, BeginEditAnswerKeepsTheEditorShut)
{
    WithFocus([&] {
        Click(2, 3);
        dialog.beginEditAnswer = 1;  // a check-box cell
        Click(2, 3);
        EXPECT_EQ(Editor(), nullptr);
        Deliver(grid.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, CellPoint(2, 3));
        EXPECT_EQ(Editor(), nullptr);
        dialog.beginEditAnswer = 0;
        Deliver(grid.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, CellPoint(2, 3));
        EXPECT_NE(Editor(), nullptr) << "a double click opens it";
        EndEditor();
    }, [&] { Reset(); });
}

// Traced: the press gives Focused and BeginEdit for (1,1). The move to (1,2) gives BeginEdit for
// the start cell (1,1), Focusing for the cell left and Focused for the cell entered. The move to
// (1,3) gives the same three with (1,2) as the cell left, and the release adds none: 2 + 3 + 3 = 8
// notices.
TEST_F(GridMouse, DragSendsOneNoticeForEachNewCell)
{
    Press(1, 1);
    DragOver(1, 2);
    DragOver(1, 2);  // the same cell again: nothing
    DragOver(1, 3);
    Release(1, 3);
    EXPECT_EQ(dialog.Take(), (std::vector<GridNotice>{Focused(1, 1), BeginEdit(1, 1), BeginEdit(1, 1),
                                                      Focusing(1, 1), Focused(1, 2), BeginEdit(1, 1),
                                                      Focusing(1, 2), Focused(1, 3)}));
    EXPECT_EQ(grid.GetSelectedCellRange(), tagCellRange(1, 1, 1, 3));
    EXPECT_EQ(grid.GetSelectedCount(), 3);
}

TEST_F(GridMouse, ControlClickAddsToTheSelection)
{
    Click(1, 1);
    Click(3, 3, MK_CONTROL);
    EXPECT_TRUE(grid.IsCellSelected(1, 1));
    EXPECT_TRUE(grid.IsCellSelected(3, 3));
    EXPECT_EQ(grid.GetSelectedCount(), 2);

    grid.SetSingleSelection(TRUE);
    Click(4, 2, MK_CONTROL);
    EXPECT_FALSE(grid.IsCellSelected(1, 1)) << "single selection drops the earlier cells";
    EXPECT_TRUE(grid.IsCellSelected(4, 2));
    // The count also shows that (3,3) was dropped, which is not checked by itself.
    EXPECT_EQ(grid.GetSelectedCount(), 1);
}

// The focus cell (1,1) is the anchor, and rows 1 to 3 by columns 1 to 2 make the 6 cells. The
// begin-edit notice comes last here, whereas in a drag it comes ahead of the focus notices.
TEST_F(GridMouse, ShiftClickSelectsFromTheFocusCell)
{
    Click(1, 1);
    dialog.Take();
    Click(3, 2, MK_SHIFT);
    EXPECT_EQ(grid.GetSelectedCellRange(), tagCellRange(1, 1, 3, 2));
    EXPECT_EQ(grid.GetSelectedCount(), 6);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(3, 2));
    EXPECT_EQ(Count(GN_BEGINEDIT), 1);
    EXPECT_EQ(dialog.notices.back(), BeginEdit(1, 1)) << "the selection-start cell";
}

// Fixed cells stay out of the selection: a column caption gives rows 1 to 5, a row caption gives
// columns 1 to 4, and the corner gives 5 * 4 = 20 cells. Notices are not taken between the clicks,
// so the final count covers all three.
TEST_F(GridMouse, CaptionPressSelectsTheColumnRowOrAll)
{
    Click(0, 3);
    EXPECT_EQ(grid.GetSelectedCellRange(), tagCellRange(1, 3, 5, 3));
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(1, 3));
    Click(4, 0);
    EXPECT_EQ(grid.GetSelectedCellRange(), tagCellRange(4, 1, 4, 4));
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(4, 1));
    Click(0, 0);
    EXPECT_EQ(grid.GetSelectedCellRange(), tagCellRange(1, 1, 5, 4));
    EXPECT_EQ(grid.GetSelectedCount(), 20);
    EXPECT_EQ(Count(GN_BEGINEDIT), 0) << "only cell selection sends it";
}

TEST_F(GridMouse, PressesOutsideTheCellsAreIgnored)
{
    grid.SetFocusCell(2, 2);
    dialog.Take();
    CRect client;
    grid.GetClientRect(&client);
    // The cells cover 5 * 60 = 300 by 6 * 24 = 144 pixels, so this point lies beyond them as long
    // as the client area is larger than that.
    Deliver(grid.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - 2, client.bottom - 2));
    Deliver(grid.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(client.right - 2, client.bottom - 2));
    EXPECT_TRUE(dialog.Take().empty());
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(2, 2));
    // The condition is never true, so this pumps for its whole time and a posted BN_CLICKED would
    // arrive before the count is read.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(dialog.clicks, 0);
}

using GridKeys = InputFixture<>;

// Arrows that point outwards from the corners (1,1) and (5,4) must leave the focus alone and send
// nothing. Home and End go to the first and last row of the same column, not along the row.
TEST_F(GridKeys, ArrowsMoveAndStopAtTheFixedCells)
{
    struct Case {
        tagCellRef from;
        UINT key;
        tagCellRef to;
    } cases[] = {
        {{1, 1}, VK_UP, {1, 1}},   {{1, 1}, VK_LEFT, {1, 1}}, {{1, 1}, VK_DOWN, {2, 1}},
        {{1, 1}, VK_RIGHT, {1, 2}}, {{5, 4}, VK_DOWN, {5, 4}}, {{5, 4}, VK_RIGHT, {5, 4}},
        {{3, 2}, VK_HOME, {1, 2}},  {{3, 2}, VK_END, {5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.row) + "," + std::to_string(c.from.col) + " key " + std::to_string(c.key));
        grid.SetFocusCell(c.from);
        // Drops the notices of SetFocusCell itself, so that only those of the key are compared.
        dialog.Take();
        Key(c.key);
        EXPECT_EQ(grid.GetFocusCell(), c.to);
        if (c.to == c.from) {
            EXPECT_TRUE(dialog.Take().empty());
        } else {
            // For (1,1) and VK_DOWN this is BeginEdit(2,1), Focusing(1,1), Focused(2,1): a key
            // announces the new cell before the focus notices, while a first press does so after
            // them.
            EXPECT_EQ(dialog.Take(), (std::vector<GridNotice>{BeginEdit(c.to.row, c.to.col),
                                                              Focusing(c.from.row, c.from.col),
                                                              Focused(c.to.row, c.to.col)}));
            EXPECT_EQ(grid.GetSelectedCellRange(), tagCellRange(c.to.row, c.to.col, c.to.row, c.to.col));
            EXPECT_EQ(grid.GetMouseMode(), CGridCtrl::MOUSE_NOTHING);
        }
    }
}

TEST_F(GridKeys, ShiftArrowExtendsTheSelection)
{
    Click(2, 2);
    {
        // Both keys are handled inside Key, so they see Shift down before the end of the block
        // restores the old state. The anchor stays at (2,2) while the focus goes to (3,2) and then
        // (3,3).
        HeldKeys shift({VK_SHIFT});
        Key(VK_DOWN);
        Key(VK_RIGHT);
    }
    EXPECT_EQ(grid.GetSelectedCellRange(), tagCellRange(2, 2, 3, 3));
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(3, 3));
}

// Column 4 is the last, so Tab from (2,4) goes to (3,1) and Shift+Tab takes the same way back. At
// (5,4) and (1,1) the focus stays instead of going round to the other end.
TEST_F(GridKeys, TabWrapsToTheNextRowAndStopsAtTheLastCell)
{
    grid.SetFocusCell(2, 4);
    Key(VK_TAB);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(3, 1));
    {
        HeldKeys shift({VK_SHIFT});
        Key(VK_TAB);
    }
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(2, 4)) << "Shift+Tab wraps back";
    grid.SetFocusCell(5, 4);
    dialog.Take();
    Key(VK_TAB);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(5, 4));
    EXPECT_TRUE(dialog.Take().empty());
    grid.SetFocusCell(1, 1);
    {
        HeldKeys shift({VK_SHIFT});
        Key(VK_TAB);
    }
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(1, 1));
}

// Reset leaves the focus at (-1,-1), and a key must not choose a starting cell by itself.
TEST_F(GridKeys, KeysWithoutAFocusCellDoNothing)
{
    Key(VK_DOWN);
    Key(VK_DELETE);
    Char('x');
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(-1, -1));
    EXPECT_TRUE(dialog.Take().empty());
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(GridKeys, DeleteEmptiesAnEditableCellOnly)
{
    grid.SetItemText(2, 2, "keep");
    grid.SetItemState(2, 2, CELL_READONLY);
    grid.SetFocusCell(2, 2);
    dialog.Take();
    Key(VK_DELETE);
    EXPECT_TRUE(dialog.Take().empty()) << "a read-only cell: nothing sent";
    EXPECT_EQ(grid.GetItemText(2, 2), "keep");

    grid.SetItemText(2, 3, "gone");
    grid.SetFocusCell(2, 3);
    grid.SetEditable(FALSE);
    dialog.Take();
    Key(VK_DELETE);
    EXPECT_TRUE(dialog.Take().empty()) << "a grid that is not editable: nothing sent";
    EXPECT_EQ(grid.GetItemText(2, 3), "gone");

    grid.SetEditable(TRUE);
    Key(VK_DELETE);
    EXPECT_EQ(dialog.Take(), (std::vector<GridNotice>{BeginEdit(2, 3), EndEdit(2, 3)}));
    // endEditTexts holds the text the dialog found at the end notice, which makes the order of
    // emptying and notifying visible.
    ASSERT_EQ(dialog.endEditTexts.size(), 1u);
    EXPECT_EQ(dialog.endEditTexts[0], "") << "emptied before the end notice";
    EXPECT_TRUE(grid.GetItemState(2, 3) & CELL_MODIFIED);
    EXPECT_TRUE(grid.GetModified());
}

TEST_F(GridKeys, DialogCodeWantsArrowsCharsAndTab)
{
    const LRESULT code = grid.SendMessage(WM_GETDLGCODE);
    EXPECT_EQ(code, DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB);
    // Declared after the first query, so that one is answered without Ctrl. Leaving out
    // DLGC_WANTTAB lets the dialog use the Tab to move to another control.
    HeldKeys ctrl({VK_CONTROL});
    EXPECT_EQ(grid.SendMessage(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTCHARS) << "Ctrl+Tab leaves the grid";
}

class GridPaging : public InputFixture<> {
protected:
    void SetUp() override
    {
        // Calls GridFixture's SetUp directly, which skips the 6-row fill of InputFixture. The 40
        // rows make 960 pixels, more than the view holds.
        GridFixture<>::SetUp();
        Fill(40, 4, 24, 60);
        dialog.Take();
    }
};

TEST_F(GridPaging, PageKeysMoveByWhatTheViewMoved)
{
    grid.SetFocusCell(3, 2);
    Key(VK_NEXT);
    // Row 1 is on top before scrolling, so the new top row less 1 is the distance. If the top
    // became 11, moved would be 10 and the focus would go from row 3 to 13; the window size
    // decides the real number.
    const int moved = grid.GetTopLeftNonFixedCell().row - 1;
    ASSERT_GT(moved, 0);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(3 + moved, 2));
    Key(VK_PRIOR);
    EXPECT_EQ(grid.GetTopLeftNonFixedCell().row, 1);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(3, 2));
    Key(VK_PRIOR);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(1, 2)) << "the view did not move: the first row";
    Key(VK_END);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(39, 2));
    EXPECT_TRUE(grid.IsCellVisible(39, 2));
    Key(VK_DOWN);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(39, 2));
    Key(VK_HOME);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(1, 2));
    EXPECT_EQ(grid.GetTopLeftNonFixedCell().row, 1);
}

TEST_F(GridPaging, ArrowPastTheViewScrollsIt)
{
    grid.SetFocusCell(1, 1);
    const tagCellRange visible = grid.GetVisibleNonFixedCellRange();
    // The range was read with the view at the top, so the row below its last one can only be
    // reached by scrolling.
    grid.SetFocusCell(visible.maxRow, 1);
    Key(VK_DOWN);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(visible.maxRow + 1, 1));
    EXPECT_TRUE(grid.IsCellVisible(visible.maxRow + 1, 1));
    EXPECT_GT(grid.GetTopLeftNonFixedCell().row, 1);
}

// A grid whose pointer, as the auto-scroll timer sees it, a test places
// (the real pointer is shared by every test program of the display).
class CPointerGrid : public CGridCtrl {
public:
    // In client coordinates, and far outside the grid, so the timer moves nothing until a test
    // places the pointer.
    CPoint pointer{-1000, -1000};

protected:
    BOOL GetPointerPosition(CPoint* point) const override
    {
        *point = pointer;
        return TRUE;
    }
};

class GridAutoScroll : public InputFixture<CPointerGrid> {
protected:
    void SetUp() override
    {
        GridFixture<CPointerGrid>::SetUp();
        Fill(40, 8, 24, 60);
        // Five lines down bring the top row from 1 to 6, which leaves hidden rows for the focus to
        // climb to.
        for (int i = 0; i < 5; ++i)
            grid.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
        dialog.Take();
    }
};

TEST_F(GridAutoScroll, HeldOverTheCaptionRowTheFocusClimbsToTheFirstRow)
{
    ASSERT_EQ(grid.GetTopLeftNonFixedCell().row, 6);
    Press(8, 2);
    // A y of 5 lies in the caption row, which is 24 high. No mouse move is sent, so the focus can
    // only follow the timer's reading of this position.
    grid.pointer = CPoint(CellRect(0, 2).CenterPoint().x, 5);
    EXPECT_TRUE(PumpUntil([&] { return grid.GetFocusCell().row == 1; }, 5000)) << grid.GetFocusCell().row;
    EXPECT_EQ(grid.GetFocusCell().col, 2);
    EXPECT_EQ(grid.GetTopLeftNonFixedCell().row, 1) << "the view follows the focus up";
    EXPECT_EQ(grid.GetSelectedCellRange(), tagCellRange(1, 2, 8, 2)) << "from the pressed cell to the top";
    Release(1, 2);
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(1, 2));
}

TEST_F(GridAutoScroll, HeldBesideTheCaptionColumnTheFocusGoesLeft)
{
    Press(7, 4);
    grid.pointer = CPoint(5, CellRect(7, 0).CenterPoint().y);
    EXPECT_TRUE(PumpUntil([&] { return grid.GetFocusCell().col == 1; }, 5000)) << grid.GetFocusCell().col;
    EXPECT_EQ(grid.GetFocusCell().row, 7);
    Release(7, 1);
}

TEST_F(GridAutoScroll, PointerOutsideTheGridOrAfterTheReleaseMovesNothing)
{
    CRect client;
    grid.GetClientRect(&client);
    Press(8, 2);
    grid.pointer = CPoint(client.CenterPoint().x, client.bottom + 20);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(8, 2)) << "below the grid";
    // The y of 5 would match the caption row, so x has to be checked against the client area too.
    grid.pointer = CPoint(client.right + 20, 5);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(8, 2)) << "beside it";
    Release(8, 2);
    // Over the caption row the focus climbs while the button is held, so standing still here must
    // come from the release.
    grid.pointer = CPoint(client.CenterPoint().x, 5);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(grid.GetFocusCell(), tagCellRef(8, 2)) << "the timer went with the release";
}

// A grid whose title tip a test may look at.
class CTipGrid : public CGridCtrl {
public:
    const CTitleTip& Tip() const { return m_TitleTip; }
};

using GridTitleTip = InputFixture<CTipGrid>;

TEST_F(GridTitleTip, ShowsACutTextAndHidesWhenThePointerLeaves)
{
    ASSERT_NE(grid.Tip().m_hWnd, nullptr) << "made with the window";
    grid.SetItemText(2, 2, "A text far too long for a column of sixty pixels");
    grid.SetItemText(3, 3, "ok");
    Deliver(grid.m_hWnd, WM_MOUSEMOVE, 0, CellPoint(2, 2));
    EXPECT_TRUE(grid.Tip().IsShown());
    EXPECT_EQ(grid.Tip().GetText(), "A text far too long for a column of sixty pixels");

    // The tip holds the pointer while shown: a move outside the hover
    // rectangle reaches it, and it hides.
    CPoint away = CellRect(3, 3).CenterPoint();
    // The tip is a window with its own client origin, so the point goes by way of screen
    // coordinates.
    grid.ClientToScreen(&away);
    CPoint onTip = away;
    ::ScreenToClient(grid.Tip().m_hWnd, &onTip);
    Deliver(grid.Tip().m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(onTip.x, onTip.y));
    EXPECT_FALSE(grid.Tip().IsShown());

    Deliver(grid.m_hWnd, WM_MOUSEMOVE, 0, CellPoint(3, 3));
    EXPECT_FALSE(grid.Tip().IsShown()) << "a text that fits shows none";
}

TEST_F(GridTitleTip, ScrollingHidesIt)
{
    // Replaces the 6 rows of Reset with 30, so that a line down has somewhere to go.
    Fill(30, 5, 24, 60);
    grid.SetItemText(2, 2, "A text far too long for a column of sixty pixels");
    Deliver(grid.m_hWnd, WM_MOUSEMOVE, 0, CellPoint(2, 2));
    ASSERT_TRUE(grid.Tip().IsShown());
    grid.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_FALSE(grid.Tip().IsShown());
}

}  // namespace
