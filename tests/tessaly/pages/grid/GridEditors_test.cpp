/*
 * Drives the grid's in-place editors, a plain edit or a drop-down list, with mouse and key
 * messages, and checks the cell text, the modified mark, the focus cell and the notices the dialog
 * receives. A test usually sets a cell's text, opens the editor, acts on its window and ends it by
 * a key or by moving the focus. The editor is a child window found by its id, and it closes while
 * messages are pumped, so a test waits for the old one to go before reading results. The tests of
 * the shared grid run inside WithFocus, with Reset as its second callback. The last test builds a
 * panel and grid of its own.
 */
#include "framework/Framework.h"

#include "tests/tessaly/pages/grid/GridTestDialog.h"

#include <string>
#include <vector>

namespace {

class GridEditors : public GridFixture<> {
protected:
    void SetUp() override
    {
        // The base makes the dialog and the grid that Reset then works on.
        GridFixture<>::SetUp();
        Reset();
    }
    // A grid of captions and empty cells, with choices in column 3.
    void Reset()
    {
        // Reset has to bring a used grid back to the start as well as prepare a new one, so it
        // also undoes what tests change, such as the editable flag.
        grid.DeleteAllItems();
        grid.SetEditable(TRUE);
        grid.SetModified(FALSE);
        Fill(5, 5, 24, 60);
        const char* choices[] = {"Off", "Low", "High"};
        grid.SetColumnOptions(3, choices, 3);
        // The notices caused by the filling are dropped, and the recorded texts with them, so a
        // test sees only what it causes itself.
        dialog.Take();
        dialog.endEditTexts.clear();
    }

    void Settle() { dialog.Settle(); }
    // A click on a cell that is the focus cell already: the editor opens.
    void OpenByClick(int row, int col)
    {
        // The cell gets the focus first, because the click opens the editor only on a cell that
        // already has it.
        grid.SetFocusCell(row, col);
        Post(grid.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, CellPoint(row, col));
        Post(grid.m_hWnd, WM_LBUTTONUP, 0, CellPoint(row, col));
    }
    // The window is looked up afresh on each call and the result is null when no editor is open.
    // After a move to the next cell the same id belongs to a new window.
    HWND Editor() const { return ::GetDlgItem(grid.m_hWnd, IDC_GRID_EDITOR); }
    // The window class tells the two editors apart: "Edit" for text and "ComboBox" for a list of
    // choices.
    std::string ClassOf(HWND hWnd) const
    {
        char name[32] = {};
        ::GetClassNameA(hWnd, name, sizeof(name));
        return name;
    }
    // For a list this gives the text of the chosen entry. Text beyond 511 characters is cut off.
    std::string TextOf(HWND hWnd) const
    {
        char text[512] = {};
        ::GetWindowTextA(hWnd, text, sizeof(text));
        return text;
    }
    std::vector<std::string> ItemsOf(HWND combo) const
    {
        std::vector<std::string> items;
        const int count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // The list box copies an entry without being told the size of the buffer, so choices
            // used in these tests must stay below 128 characters.
            char text[128] = {};
            ::SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
    // Equal numbers mean a caret with nothing selected; 0 and the text's length mean that the
    // whole text is selected.
    std::pair<DWORD, DWORD> SelectionOf(HWND edit) const
    {
        DWORD start = 0, end = 0;
        ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    void WaitClosed(HWND editor)
    {
        // Messages must keep flowing during the wait, since the editor goes away while they are
        // handled and not necessarily within the call that ended it.
        ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(editor); })) << "the editor closes itself";
    }
    void EndByFocus()
    {
        // The handle is kept from before the focus moves, so the wait is for this window and not
        // for whatever the id finds later.
        HWND editor = Editor();
        ASSERT_NE(editor, nullptr);
        grid.SetFocus();
        WaitClosed(editor);
    }
};

// Makes Ctrl count as pressed for this thread while the object lives. A posted key message carries
// no Ctrl state, so code that asks for the key state needs this.
class HeldControl {
public:
    HeldControl()
    {
        ::GetKeyboardState(m_saved);
        BYTE state[256];
        // The change is made in a copy, so the saved state stays as it was for the destructor to
        // put back.
        std::copy(std::begin(m_saved), std::end(m_saved), state);
        // The high bit of a key's byte means that it is down.
        state[VK_CONTROL] |= 0x80;
        ::SetKeyboardState(state);
    }
    ~HeldControl() { ::SetKeyboardState(m_saved); }

private:
    BYTE m_saved[256];
};

TEST_F(GridEditors, ChoiceMatchingOnlyInCaseIsStoredInItsOwnCase)
{
    WithFocus([&] {
        // Differs from the choice "Low" only in its first letter's case, so the list can find it
        // only by ignoring case.
        grid.SetItemText(2, 3, "low");
        OpenByClick(2, 3);
        HWND combo = Editor();
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(ClassOf(combo), "ComboBox");
        EXPECT_EQ(ItemsOf(combo), (std::vector<std::string>{"Off", "Low", "High"}));
        // Entry 1 is "Low". No extra entry was added for the "low" in the cell.
        EXPECT_EQ(::SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(::GetFocus(), combo);
        // Takes away the notices from opening the editor, so that the end notice is the only one
        // left to compare.
        dialog.Take();

        EndByFocus();
        EXPECT_EQ(grid.GetItemText(2, 3), "Low");
        EXPECT_TRUE(grid.GetItemState(2, 3) & CELL_MODIFIED) << "the stored comparison minds the case";
        EXPECT_EQ(dialog.Take(), (std::vector<GridNotice>{EndEdit(2, 3)}));
        EXPECT_EQ(dialog.endEditTexts.back(), "Low");
    }, [&] { Reset(); });
}

TEST_F(GridEditors, TextThatIsNoChoiceBecomesAnExtraFirstChoice)
{
    WithFocus([&] {
        // The empty text is tried as well, since it too is no choice and must appear as an empty
        // first entry.
        for (const char* text : {"Medium", ""}) {
            SCOPED_TRACE(text);
            grid.SetItemText(1, 3, text);
            OpenByClick(1, 3);
            HWND combo = Editor();
            ASSERT_NE(combo, nullptr);
            EXPECT_EQ(ItemsOf(combo), (std::vector<std::string>{text, "Off", "Low", "High"}));
            // The added entry is the chosen one, so leaving the list untouched stores the same
            // text again and the cell does not count as modified.
            EXPECT_EQ(::SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
            EndByFocus();
            EXPECT_EQ(grid.GetItemText(1, 3), text);
            EXPECT_FALSE(grid.GetItemState(1, 3) & CELL_MODIFIED) << "unchanged";
            CStringArray choices;
            ASSERT_TRUE(grid.GetColumnOptions(3, choices));
            // The extra entry lives only in the open list. Had it been added to the column, the
            // second pass would find four choices here.
            EXPECT_EQ(choices.GetSize(), 3) << "the column keeps its own";
        }
    }, [&] { Reset(); });
}

TEST_F(GridEditors, ListIsAsWideAsItsWidestChoiceAndCoversTheCell)
{
    WithFocus([&] {
        // A single long choice in a column 60 wide makes the list outgrow its cell.
        const char* wide[] = {"A choice much wider than its column"};
        grid.SetColumnOptions(2, wide, 1);
        grid.SetItemText(1, 2, "A choice much wider than its column");
        OpenByClick(1, 2);
        HWND combo = Editor();
        ASSERT_NE(combo, nullptr);
        CRect box;
        ::GetWindowRect(combo, &box);
        // The window rectangle is in screen coordinates and the cell's in the grid's, so one must
        // be converted before they are compared.
        grid.ScreenToClient(&box);
        const CRect cell = CellRect(1, 2);
        EXPECT_EQ(box.TopLeft(), cell.TopLeft());
        EXPECT_GT(box.Width(), cell.Width());
        EXPECT_GE(::SendMessageA(combo, CB_GETDROPPEDWIDTH, 0, 0), box.Width());
        EndByFocus();
    }, [&] { Reset(); });
}

TEST_F(GridEditors, TypedLetterOpensTheEditWithThatLetterOrTheList)
{
    WithFocus([&] {
        grid.SetItemText(2, 1, "abc");
        grid.SetFocusCell(2, 1);
        // The letter goes to the grid, which has no editor yet. It opens one and passes the letter
        // to it in place of the old text.
        Post(grid.m_hWnd, WM_CHAR, 'x');
        HWND edit = Editor();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(ClassOf(edit), "Edit");
        EXPECT_EQ(TextOf(edit), "x") << "the letter replaces the text";
        EndByFocus();
        EXPECT_EQ(grid.GetItemText(2, 1), "x");
        EXPECT_TRUE(grid.GetItemState(2, 1) & CELL_MODIFIED);

        grid.SetItemText(2, 3, "High");
        grid.SetFocusCell(2, 3);
        // "Off" begins with this letter, so a list that received it would have moved there. "High"
        // still being shown proves that it did not.
        Post(grid.m_hWnd, WM_CHAR, 'o');
        HWND combo = Editor();
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(ClassOf(combo), "ComboBox");
        EXPECT_EQ(TextOf(combo), "High") << "the letter is not passed on";
        EndByFocus();
    }, [&] { Reset(); });
}

TEST_F(GridEditors, BackspaceOpensTheEditWithoutTheLastCharacter)
{
    WithFocus([&] {
        grid.SetItemText(2, 2, "abc");
        grid.SetFocusCell(2, 2);
        // The key code of Backspace is also its character code, so it can be sent as a character.
        Post(grid.m_hWnd, WM_CHAR, VK_BACK);
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(TextOf(Editor()), "ab");
        EndByFocus();
        EXPECT_EQ(grid.GetItemText(2, 2), "ab");
    }, [&] { Reset(); });
}

TEST_F(GridEditors, ClickOpensWithTheCaretAtTheEndArrowsMoveItCtrlRightGoesOn)
{
    WithFocus([&] {
        grid.SetItemText(2, 1, "left");
        grid.SetItemText(2, 2, "right");
        OpenByClick(2, 1);
        HWND edit = Editor();
        ASSERT_NE(edit, nullptr);
        // The text "left" has four characters, so the caret stands after the last one with nothing
        // selected.
        EXPECT_EQ(SelectionOf(edit), std::make_pair(DWORD(4), DWORD(4)));
        Post(edit, WM_KEYDOWN, VK_LEFT);
        EXPECT_TRUE(::IsWindow(edit)) << "opened by the mouse: arrows stay in the edit";
        EXPECT_EQ(SelectionOf(edit), std::make_pair(DWORD(3), DWORD(3)));
        dialog.Take();
        {
            // The braces limit the hold to this one key press. After them the saved key state is
            // back before the next editor is looked at.
            HeldControl ctrl;
            Post(edit, WM_KEYDOWN, VK_RIGHT);
        }
        WaitClosed(edit);
        EXPECT_EQ(grid.GetFocusCell(), tagCellRef(2, 2));
        HWND next = Editor();
        ASSERT_NE(next, nullptr) << "editing goes on in the next cell";
        EXPECT_EQ(TextOf(next), "right");
        // An editor reached from a neighbouring cell selects its text, 0 to 5 for "right", whereas
        // the one opened by the click had only a caret.
        EXPECT_EQ(SelectionOf(next), std::make_pair(DWORD(0), DWORD(5))) << "its whole text selected";
        const std::vector<GridNotice> notices = dialog.Take();
        ASSERT_FALSE(notices.empty());
        // Only the two ends of the list are fixed: the old cell's end comes first and the new
        // cell's begin last. Other notices may lie between them.
        EXPECT_EQ(notices.front(), EndEdit(2, 1));
        EXPECT_EQ(notices.back(), BeginEdit(2, 2));
        EndByFocus();
    }, [&] { Reset(); });
}

TEST_F(GridEditors, OpenedByAKeyArrowsEndTheEdit)
{
    WithFocus([&] {
        grid.SetFocusCell(3, 1);
        // Opening by a character and not by the mouse is what matters here, since it makes a plain
        // arrow leave the edit.
        Post(grid.m_hWnd, WM_CHAR, 'q');
        HWND edit = Editor();
        ASSERT_NE(edit, nullptr);
        Post(edit, WM_KEYDOWN, VK_DOWN);
        WaitClosed(edit);
        EXPECT_EQ(grid.GetItemText(3, 1), "q");
        // The arrow moves the focus from row 3 to row 4 in the same column, and editing goes on
        // there.
        EXPECT_EQ(grid.GetFocusCell(), tagCellRef(4, 1));
        ASSERT_NE(Editor(), nullptr);
        EndByFocus();
    }, [&] { Reset(); });
}

TEST_F(GridEditors, TabOnTheLastCellStoresAndReopensTheSameCell)
{
    WithFocus([&] {
        // Five rows and five columns with the captions make (4, 4) the last cell, so Tab has
        // nowhere further to go.
        grid.SetItemText(4, 4, "end");
        OpenByClick(4, 4);
        HWND edit = Editor();
        ASSERT_NE(edit, nullptr);
        Post(edit, WM_CHAR, '!');
        Post(edit, WM_CHAR, VK_TAB);
        WaitClosed(edit);
        EXPECT_EQ(grid.GetItemText(4, 4), "end!");
        EXPECT_EQ(grid.GetFocusCell(), tagCellRef(4, 4));
        HWND again = Editor();
        ASSERT_NE(again, nullptr);
        // The new editor holds the stored "end!" with all four characters selected, which shows
        // that it was opened again and not just left open.
        EXPECT_EQ(SelectionOf(again), std::make_pair(DWORD(0), DWORD(4)));
        EndByFocus();
    }, [&] { Reset(); });
}

TEST_F(GridEditors, EscapePutsBackTheTextAndMarksNothing)
{
    WithFocus([&] {
        grid.SetItemText(1, 1, "orig");
        OpenByClick(1, 1);
        HWND edit = Editor();
        ASSERT_NE(edit, nullptr);
        // The text is changed first, so Escape has something to undo.
        Post(edit, WM_CHAR, 'z');
        Post(edit, WM_CHAR, VK_ESCAPE);
        WaitClosed(edit);
        EXPECT_EQ(grid.GetItemText(1, 1), "orig");
        EXPECT_FALSE(grid.GetItemState(1, 1) & CELL_MODIFIED);
        EXPECT_EQ(Editor(), nullptr) << "Escape goes on nowhere";
    }, [&] { Reset(); });
}

TEST_F(GridEditors, LongTextWidensTheEditOnlyToTheGridsEdge)
{
    WithFocus([&] {
        OpenByClick(1, 3 - 1);
        HWND edit = Editor();
        ASSERT_NE(edit, nullptr);
        const CRect cell = CellRect(1, 2);
        // The letters are posted together and handled in one go by the call to Settle, rather than
        // waiting after each one.
        for (char ch : std::string("a fairly long text"))
            ::PostMessageA(edit, WM_CHAR, static_cast<WPARAM>(ch), 1);
        Settle();
        CRect box;
        ::GetWindowRect(edit, &box);
        grid.ScreenToClient(&box);
        // The cell's right is its last pixel while the window's right is one past its last, hence
        // the added one.
        EXPECT_GT(box.right, cell.right + 1) << "wider than the cell";
        // So many wide letters need more room than the grid has, which brings the edit to its
        // limit.
        for (int i = 0; i < 120; ++i)
            ::PostMessageA(edit, WM_CHAR, 'W', 1);
        Settle();
        ::GetWindowRect(edit, &box);
        grid.ScreenToClient(&box);
        CRect client;
        grid.GetClientRect(&client);
        EXPECT_EQ(box.right, client.right) << "up to the grid's edge and no further";
        // The edit grows to the right only; its left side stays on the cell.
        EXPECT_EQ(box.left, cell.left);
        EndByFocus();
    }, [&] { Reset(); });
}

TEST_F(GridEditors, EditAlignsAsTheCellText)
{
    WithFocus([&] {
        struct Case {
            UINT format;
            DWORD style;
        } cases[] = {{DT_RIGHT, ES_RIGHT}, {DT_CENTER | DT_VCENTER | DT_SINGLELINE, ES_CENTER}, {DT_LEFT, ES_LEFT}};
        for (const Case& c : cases) {
            grid.SetItemFormat(2, 2, c.format);
            OpenByClick(2, 2);
            ASSERT_NE(Editor(), nullptr);
            // Left alignment is the value 0, so for the last case the check is that neither of the
            // other two bits is set.
            EXPECT_EQ(::GetWindowLongA(Editor(), GWL_STYLE) & (ES_RIGHT | ES_CENTER), c.style) << c.format;
            EndByFocus();
        }
    }, [&] { Reset(); });
}

TEST_F(GridEditors, PasswordColumnShowsStarsAndKeepsTheText)
{
    WithFocus([&] {
        grid.SetPasswordColumn(2, 4);
        grid.SetFocusCell(1, 2);
        Post(grid.m_hWnd, WM_CHAR, 's');
        HWND edit = Editor();
        ASSERT_NE(edit, nullptr);
        // The stars belong to the edit window's display only. The cell itself must get the typed
        // characters, as the check of "se" shows.
        EXPECT_EQ(::SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0), '*');
        Post(edit, WM_CHAR, 'e');
        EndByFocus();
        EXPECT_EQ(grid.GetItemText(1, 2), "se");

        grid.SetFocusCell(1, 1);
        Post(grid.m_hWnd, WM_CHAR, 'p');
        ASSERT_NE(Editor(), nullptr);
        // A result of 0 means that the edit has no password character.
        EXPECT_EQ(::SendMessageA(Editor(), EM_GETPASSWORDCHAR, 0, 0), 0) << "other columns show their text";
        EndByFocus();
    }, [&] { Reset(); });
}

TEST_F(GridEditors, FirstEnterReleaseInTheListIsIgnored)
{
    WithFocus([&] {
        grid.SetItemText(2, 3, "Off");
        grid.SetFocusCell(2, 3);
        // Here the list is opened by Enter, so the release of that same key arrives at the new
        // list, which must not take it as the user's decision.
        Post(grid.m_hWnd, WM_CHAR, VK_RETURN);
        HWND combo = Editor();
        ASSERT_NE(combo, nullptr);
        Post(combo, WM_KEYUP, VK_RETURN);
        EXPECT_TRUE(::IsWindow(combo)) << "the release of the key that opened it";
        ::SendMessageA(combo, CB_SETCURSEL, 2, 0);
        dialog.Take();
        // The second release is a real answer: it stores entry 2, "High", chosen just before, and
        // closes the list.
        Post(combo, WM_KEYUP, VK_RETURN);
        WaitClosed(combo);
        EXPECT_EQ(grid.GetItemText(2, 3), "High");
        EXPECT_EQ(dialog.Take(), (std::vector<GridNotice>{EndEdit(2, 3)}));
        EXPECT_EQ(Editor(), nullptr) << "Enter goes on nowhere";
    }, [&] { Reset(); });
}

TEST_F(GridEditors, EscapeInTheListKeepsTheOpeningChoice)
{
    WithFocus([&] {
        grid.SetItemText(2, 3, "Low");
        OpenByClick(2, 3);
        HWND combo = Editor();
        ASSERT_NE(combo, nullptr);
        ::SendMessageA(combo, CB_SETCURSEL, 2, 0);
        // The list acts on the release of Escape, while the edit takes it as a character. The
        // choice moved to "High" beforehand must be dropped for "Low".
        Post(combo, WM_KEYUP, VK_ESCAPE);
        WaitClosed(combo);
        EXPECT_EQ(grid.GetItemText(2, 3), "Low");
        EXPECT_FALSE(grid.GetItemState(2, 3) & CELL_MODIFIED);
    }, [&] { Reset(); });
}

TEST_F(GridEditors, TabInTheListMovesToTheNextCell)
{
    WithFocus([&] {
        grid.SetItemText(2, 3, "Low");
        grid.SetItemText(2, 4, "next");
        OpenByClick(2, 3);
        HWND combo = Editor();
        ASSERT_NE(combo, nullptr);
        // Tab too is taken on its release in the list. The cell after it has no choices, so the
        // editor that follows is a plain edit.
        Post(combo, WM_KEYUP, VK_TAB);
        WaitClosed(combo);
        EXPECT_EQ(grid.GetFocusCell(), tagCellRef(2, 4));
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(TextOf(Editor()), "next");
        EndByFocus();
    }, [&] { Reset(); });
}

TEST_F(GridEditors, NoEditorForReadOnlyCellsOrAGridThatIsNotEditable)
{
    WithFocus([&] {
        grid.SetItemState(2, 2, CELL_READONLY);
        grid.SetFocusCell(2, 2);
        // Moving the focus can cause notices of its own. They are taken away first, so the empty
        // list below speaks for the key alone.
        dialog.Take();
        Post(grid.m_hWnd, WM_CHAR, 'a');
        EXPECT_EQ(Editor(), nullptr);
        EXPECT_TRUE(dialog.Take().empty()) << "no begin notice either";
        grid.SetEditable(FALSE);
        // The focus goes to a cell that is not read-only, so that only the grid's own flag can
        // keep the editor from opening.
        grid.SetFocusCell(2, 1);
        dialog.Take();
        Post(grid.m_hWnd, WM_CHAR, 'a');
        EXPECT_EQ(Editor(), nullptr);
        EXPECT_TRUE(dialog.Take().empty());
    }, [&] { Reset(); });
}

TEST_F(GridEditors, ChoicesGivenInTheBeginNoticeAreTheOnesOffered)
{
    // A panel that offers other choices in this row, as the recording page
    // does.
    class CChoosingDialog : public CGridTestDialog {
    protected:
        // The notice is handled while the grid is still opening its editor, so choices set here
        // replace the column's "Off" and "Low" before the list is filled. The base class gets the
        // message afterwards in any case.
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_NOTIFY) {
                const auto* notice = reinterpret_cast<const tagGridNotify*>(lParam);
                // The code is tested before the row, because the row exists only in the grid's own
                // notices.
                if (notice->hdr.code == GN_BEGINEDIT && notice->row == 4) {
                    const char* rowChoices[] = {"1", "2"};
                    grid->SetColumnOptions(notice->col, rowChoices, 2);
                }
            }
            return CGridTestDialog::WindowProc(message, wParam, lParam);
        }
    };
    CChoosingDialog panel;
    ASSERT_TRUE(panel.Make("choosing"));
    CGridCtrl other;
    panel.grid = &other;
    ASSERT_TRUE(other.Create(CRect(0, 0, 300, 200), &panel, kGridId));
    other.SetRowCount(5);
    other.SetColumnCount(3);
    other.SetFixedRowCount(1);
    other.SetFixedColumnCount(1);
    const char* choices[] = {"Off", "Low"};
    other.SetColumnOptions(1, choices, 2);
    other.SetItemText(4, 1, "2");
    other.SetFocusCell(4, 1);
    // Sent and not posted, so the editor is there as soon as the call returns and no pumping is
    // needed.
    other.SendMessage(WM_CHAR, 'a', 1);
    HWND combo = ::GetDlgItem(other.m_hWnd, IDC_GRID_EDITOR);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(ItemsOf(combo), (std::vector<std::string>{"1", "2"}));
    // The cell's "2" is entry 1 of the row's own choices. Among the column's choices it would have
    // been no match.
    EXPECT_EQ(::SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    // The grid's window goes before its panel, and the short pump at the end clears messages still
    // waiting.
    other.DestroyWindow();
    panel.DestroyWindow();
    PumpUntil([] { return false; }, 20);
}

}  // namespace
