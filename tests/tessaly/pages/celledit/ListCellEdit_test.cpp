/*
 * Tests the text cell editor in a real list, from its state on opening to the single end-of-edit
 * notice that Enter, Escape or a loss of focus produces, and also its length limit, its growth and
 * its double click. The fixture opens an editor over a cell, the tests post keys and pump
 * messages, and the frame and the list record what they are told. Since the focus can be lost to
 * another program, each attempt runs inside a CFocusTries loop; state from an earlier attempt must
 * be cleared or rebuilt before the next, and most checks come after the loop.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tessaly/pages/celledit/ListCellEdit.h"
#include "tests/tessaly/pages/celledit/CellEditFixture.h"

#include <algorithm>

namespace {

constexpr UINT kEditorId = 4659;
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;

class ListCellEdit : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bench.Create()); }

    // Opens an editor over a cell, as a list does; the editor owns itself.
    CListCellEdit* Open(int row, int column, const char* text, int limit = CListCellEdit::kDefaultLimit,
                        CRect cell = CRect())
    {
        // The default rectangle is empty and stands for the cell's own place; the growth test
        // passes its own instead.
        if (cell.IsRectEmpty())
            cell = bench.CellRect(row, column);
        auto* edit = new CListCellEdit(row, column, text, limit);
        if (!edit->Create(kEditStyle, cell, &bench.list, kEditorId)) {
            ADD_FAILURE() << "editor not created";
            return nullptr;
        }
        // Tests ask the handle whether the editor still lives, because the object may be gone
        // together with its window.
        hEdit = edit->m_hWnd;
        return edit;
    }
    // IsWindow is false for a null handle, so before the first Open the editor counts as gone and
    // Fresh has nothing to destroy.
    bool Gone() const { return !::IsWindow(hEdit); }
    // Before each try: what the last one left goes.
    void Fresh()
    {
        if (!Gone())
            ::DestroyWindow(hEdit);
        PumpWithTranslate([this] { return Gone(); });
        // Cleared only once the old editor is gone: its end can itself add a notice and a gone
        // entry, and the tests count exactly one of each.
        bench.frame.notices.clear();
        bench.list.keys = 0;
        bench.list.gone.clear();
    }

    CCellEditBench bench;
    HWND hEdit = nullptr;
};

TEST_F(ListCellEdit, OpensWithTheTextSelectedTheListsFontAndTheFocus)
{
    CListCellEdit* edit = nullptr;
    for (CFocusTries tries(bench.frame, bench.frame.deactivations); tries.Next();) {
        Fresh();
        edit = Open(1, 0, "Front door");
        ASSERT_NE(edit, nullptr);
        // Runs messages for 20 ms, so that an editor which loses the focus straight after opening
        // is noticed by the Gone() check.
        PumpWithTranslate([] { return false; }, 20);
    }
    ASSERT_FALSE(Gone());
    CString text;
    edit->GetWindowText(text);
    EXPECT_STREQ(text, "Front door");
    int start = -1, end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 10) << "the whole text is selected";
    EXPECT_EQ(::GetFocus(), hEdit);
    EXPECT_EQ(edit->SendMessage(WM_GETFONT), reinterpret_cast<LRESULT>(bench.font.m_hObject));
    // Open was given no limit here, so 16 is the value of kDefaultLimit.
    EXPECT_EQ(edit->GetLimitText(), 16u);
    EXPECT_EQ(edit->GetDlgCtrlID(), static_cast<int>(kEditorId));
}

TEST_F(ListCellEdit, EnterReportsTheTextToTheListsParentAndEndsTheEditor)
{
    for (CFocusTries tries(bench.frame, bench.frame.deactivations); tries.Next();) {
        Fresh();
        CListCellEdit* edit = Open(2, 0, "row 2");
        ASSERT_NE(edit, nullptr);
        // Selects the old text, so that the typed characters replace "row 2" instead of being
        // added to it.
        edit->SetSel(0, -1);
        PostChars(edit, "Gate");
        PostKey(edit, VK_RETURN);
        ASSERT_TRUE(PumpWithTranslate([&] { return Gone(); }));
    }

    // Enter ends the editor and also moves the focus away from it. One notice shows that these two
    // ways of ending do not both report.
    ASSERT_EQ(bench.frame.notices.size(), 1u);
    const tagEditNotice& n = bench.frame.notices[0];
    EXPECT_EQ(n.code, static_cast<UINT>(LVN_ENDLABELEDITA));
    EXPECT_EQ(n.id, 4097u) << "sent with the list's control id";
    EXPECT_EQ(n.from, bench.list.m_hWnd) << "as if from the list";
    // The notice mixes two windows: handle and wParam are the list's, while idFrom is the editor's
    // own id.
    EXPECT_EQ(n.fromId, kEditorId);
    EXPECT_EQ(n.mask, static_cast<UINT>(LVIF_TEXT));
    EXPECT_EQ(n.row, 2);
    EXPECT_EQ(n.column, 0);
    ASSERT_TRUE(n.hasText);
    EXPECT_EQ(n.text, "Gate");
    EXPECT_EQ(n.length, 4);
    EXPECT_EQ(::GetFocus(), bench.list.m_hWnd) << "the focus went back to the list";
    // Four characters and one key press were posted, but only Enter counts as an edit key.
    EXPECT_EQ(bench.list.keys, 1) << "the key filter told the list";
    ASSERT_EQ(bench.list.gone.size(), 1u) << "the list is told its editor is gone";
}

TEST_F(ListCellEdit, EscapeReportsNoTextAndKeepsNothingTyped)
{
    for (CFocusTries tries(bench.frame, bench.frame.deactivations); tries.Next();) {
        Fresh();
        CListCellEdit* edit = Open(0, 1, "value");
        ASSERT_NE(edit, nullptr);
        // Text is typed first, so that there is a change for Escape to throw away.
        PostChars(edit, "xyz");
        PostKey(edit, VK_ESCAPE);
        ASSERT_TRUE(PumpWithTranslate([&] { return Gone(); }));
    }
    ASSERT_EQ(bench.frame.notices.size(), 1u);
    EXPECT_FALSE(bench.frame.notices[0].hasText) << "a cancelled edit carries no text";
    EXPECT_EQ(bench.frame.notices[0].row, 0);
    EXPECT_EQ(bench.frame.notices[0].column, 1);
    EXPECT_EQ(bench.list.gone.size(), 1u);
}

TEST_F(ListCellEdit, LosingTheFocusOtherwiseReportsTheTextToo)
{
    for (CFocusTries tries(bench.frame, bench.frame.deactivations); tries.Next();) {
        Fresh();
        CListCellEdit* edit = Open(3, 0, "Hall");
        ASSERT_NE(edit, nullptr);
        // The focus moves within this call, so the editor may already be deleted when it returns;
        // from here on only the handle is asked.
        bench.list.SetFocus();
        ASSERT_TRUE(PumpWithTranslate([&] { return Gone(); }));
    }
    ASSERT_EQ(bench.frame.notices.size(), 1u);
    EXPECT_TRUE(bench.frame.notices[0].hasText);
    EXPECT_EQ(bench.frame.notices[0].text, "Hall");
}

// The limit is the editor's constructor argument: the configuration
// program's lists take 16 characters, the site tree 24.
struct LimitCase {
    int limit;
};

// Inherits the bench and Open from ListCellEdit and adds the parameter, so the same test runs once
// for each limit.
class ListCellEditLimit : public ListCellEdit, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ListCellEditLimit, RefusesTheCharacterPastTheLimit)
{
    const int limit = GetParam().limit;
    for (CFocusTries tries(bench.frame, bench.frame.deactivations); tries.Next();) {
        Fresh();
        CListCellEdit* edit = Open(0, 0, "", limit);
        ASSERT_NE(edit, nullptr);
        // One character too many, with the last one different: for limit 16 that is sixteen 'a'
        // and a 'Z'. A 'Z' in the result would show that the editor dropped or replaced an earlier
        // character instead of refusing the last.
        std::string typed(static_cast<size_t>(limit) + 1, 'a');
        typed.back() = 'Z';
        PostChars(edit, typed);
        PostKey(edit, VK_RETURN);
        ASSERT_TRUE(PumpWithTranslate([&] { return Gone(); }));
    }
    ASSERT_EQ(bench.frame.notices.size(), 1u);
    EXPECT_EQ(bench.frame.notices[0].text, std::string(static_cast<size_t>(limit), 'a'))
        << "character " << limit + 1 << " is refused";
}

INSTANTIATE_TEST_SUITE_P(Forms, ListCellEditLimit, ::testing::Values(LimitCase{16}, LimitCase{24}));

TEST_F(ListCellEdit, GrowsWithItsTextButNotPastTheListsEdge)
{
    CRect client;
    bench.list.GetClientRect(&client);
    // The cell is 40 pixels wide and ends 40 pixels before the list's right edge. Twenty W need
    // far more than the 80 pixels from its left side to that edge, so growth has to stop there.
    const CRect cell(client.right - 80, 4, client.right - 40, 24);
    CRect now;
    for (CFocusTries tries(bench.frame, bench.frame.deactivations); tries.Next();) {
        Fresh();
        CListCellEdit* edit = Open(0, 0, "", 24, cell);
        ASSERT_NE(edit, nullptr);
        PostChars(edit, "WWWWWWWWWWWWWWWWWWWW");
        // The editor may end early if the focus is lost. Gone() is tested first, so that edit is
        // not touched after its window is gone.
        ASSERT_TRUE(PumpWithTranslate([&] { return Gone() || edit->GetWindowTextLength() == 20; }));
        if (!Gone()) {
            edit->GetWindowRect(&now);
            // GetWindowRect gives screen coordinates, but the cell and the list's edge are in the
            // list's client coordinates.
            bench.list.ScreenToClient(&now);
        }
    }
    ASSERT_FALSE(Gone());
    EXPECT_EQ(now.left, cell.left) << "it grows to the right";
    EXPECT_EQ(now.right, client.right) << "stopped at the list's client edge";

    // A short text in a wide cell leaves the editor as it was.
    const CRect wide(10, 30, 200, 50);
    for (CFocusTries tries(bench.frame, bench.frame.deactivations); tries.Next();) {
        Fresh();
        CListCellEdit* edit = Open(1, 0, "", 24, wide);
        ASSERT_NE(edit, nullptr);
        PostChars(edit, "ab");
        ASSERT_TRUE(PumpWithTranslate([&] { return Gone() || edit->GetWindowTextLength() == 2; }));
        if (!Gone()) {
            edit->GetWindowRect(&now);
            bench.list.ScreenToClient(&now);
        }
    }
    ASSERT_FALSE(Gone());
    // The cell is 190 pixels wide, far more than "ab" needs, so the width must neither grow nor
    // shrink to fit the text.
    EXPECT_EQ(now.Width(), wide.Width());
}

TEST_F(ListCellEdit, DoubleClickSelectsTheWholeText)
{
    int start = -1, end = -1;
    for (CFocusTries tries(bench.frame, bench.frame.deactivations); tries.Next();) {
        Fresh();
        CListCellEdit* edit = Open(0, 0, "North gate");
        ASSERT_NE(edit, nullptr);
        // The editor opens with everything selected. Putting the caret at 3 with no selection
        // makes sure that the result comes from the double click; a standard edit control would
        // select just one word.
        edit->SetSel(3, 3);
        // Sent and not posted, so the selection can be read as soon as the call returns.
        edit->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
        if (!Gone())
            edit->GetSel(start, end);
    }
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 10);
}

// A dialog around the list would take Enter as its default button; the
// editor's key filter keeps it.
TEST_F(ListCellEdit, EnterInsideADialogEndsTheEditNotTheDialog)
{
    // A dialog template in memory: the header, then three zero words for no menu, the standard
    // dialog class and an empty title. The item count stays zero, and without DS_SETFONT in the
    // style no font data has to follow.
    struct tagTemplate {
        DLGTEMPLATE dlg;
        WORD menu, windowClass, title;
    } tmpl = {};
    tmpl.dlg.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME;
    tmpl.dlg.cx = 200;
    tmpl.dlg.cy = 120;
    // Counts instead of calling the base class, so an Enter or Escape that does reach the dialog
    // leaves it open and shows up in ends.
    class CEndDialog : public CDialog {
    public:
        int ends = 0;

    protected:
        void OnOK() override { ++ends; }
        void OnCancel() override { ++ends; }
    };
    // Neither start value is an expected result, so the checks cannot pass unless a try has run to
    // its end.
    int ends = -1, keys = -1;
    for (CFocusTries tries(bench.frame, bench.frame.deactivations); tries.Next();) {
        CEndDialog dialog;
        ASSERT_TRUE(dialog.CreateIndirect(&tmpl.dlg, nullptr));
        CHostList list;
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(5, 5, 250, 150), &dialog, 4097));
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        list.InsertItem(0, "one");
        auto* edit = new CListCellEdit(0, 0, "one");
        ASSERT_TRUE(edit->Create(kEditStyle, CRect(5, 5, 100, 25), &list, kEditorId));
        hEdit = edit->m_hWnd;
        PostChars(edit, "two");
        PostKey(edit, VK_RETURN);
        ASSERT_TRUE(PumpWithTranslate([&] { return Gone(); }));
        // Dialog and list live only for one try, so their counts are copied out before both go.
        ends = dialog.ends;
        keys = list.keys;
        // Destroys the dialog's window, and the list's with it, while both objects still exist;
        // the list object would otherwise be destroyed first, being declared later.
        dialog.DestroyWindow();
    }
    EXPECT_EQ(ends, 0) << "Enter did not reach the dialog";
    EXPECT_EQ(keys, 1);
}

}  // namespace
