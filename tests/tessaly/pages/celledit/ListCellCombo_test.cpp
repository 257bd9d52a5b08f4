/*
 * Tests the drop-down cell editor in a real list: what it holds when it opens, and what it reports
 * when it ends by Enter, by Escape or by its list closing without a choice. Each test opens a
 * combo over a cell, posts or calls the input, pumps messages until the window is gone, and then
 * reads the notices recorded by the frame. Attempts repeat under CFocusTries, so each one begins
 * with Fresh, and the checks after the loop judge the last one.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tessaly/pages/celledit/ListCellCombo.h"
#include "tests/tessaly/pages/celledit/CellEditFixture.h"

namespace {

constexpr UINT kComboId = 4661;
constexpr DWORD kComboStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWNLIST |
                              CBS_DISABLENOSCROLL;

class ListCellCombo : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bench.Create()); }

    CListCellCombo* Open(int row, int column)
    {
        CRect cell = bench.CellRect(row, column);
        // The height given to a drop-down combo includes its open list, so ten more cell heights
        // make room for it: a 17-pixel cell becomes 187 pixels high.
        cell.bottom += 10 * cell.Height();
        CListCellCombo* combo;
        {
            // The caller's list goes away at once: the combo keeps a copy.
            CStringList choices;
            choices.AddTail("Off");
            choices.AddTail("Low");
            choices.AddTail("High");
            combo = new CListCellCombo(row, column, &choices);
        }
        if (!combo->Create(kComboStyle, cell, &bench.list, kComboId)) {
            ADD_FAILURE() << "combo not created";
            return nullptr;
        }
        // The handle is kept because the combo is never deleted here and its object may go with
        // its window; once Gone() is true the pointer must not be used.
        hCombo = combo->m_hWnd;
        return combo;
    }
    bool Gone() const { return !::IsWindow(hCombo); }
    // Clears away the previous try. The records are emptied last, because the combo being
    // destroyed can still add to them. Before the first Open hCombo is null and there is nothing
    // to wait for.
    void Fresh()
    {
        if (hCombo && !Gone())
            ::DestroyWindow(hCombo);
        PumpWithTranslate([this] { return !hCombo || Gone(); });
        bench.frame.notices.clear();
        bench.list.gone.clear();
    }

    CCellEditBench bench;
    HWND hCombo = nullptr;
};

TEST_F(ListCellCombo, HoldsACopyOfTheChoicesInOrderAndTakesTheFocus)
{
    CListCellCombo* combo = nullptr;
    for (CFocusTries tries(bench.frame, bench.frame.deactivations); tries.Next();) {
        Fresh();
        combo = Open(1, 1);
        ASSERT_NE(combo, nullptr);
        // Gives the combo 20 ms of messages, so that one which closes by itself is caught by the
        // Gone() check below.
        PumpWithTranslate([] { return false; }, 20);
    }
    ASSERT_FALSE(Gone());
    ASSERT_EQ(combo->GetCount(), 3);
    CString text;
    combo->GetLBText(0, text);
    EXPECT_STREQ(text, "Off");
    combo->GetLBText(2, text);
    EXPECT_STREQ(text, "High");
    EXPECT_EQ(::GetFocus(), hCombo);
    EXPECT_EQ(combo->SendMessage(WM_GETFONT), reinterpret_cast<LRESULT>(bench.font.m_hObject));
}

TEST_F(ListCellCombo, EnterWithAChoiceReportsItsTextAndItemData)
{
    for (CFocusTries tries(bench.frame, bench.frame.deactivations); tries.Next();) {
        Fresh();
        CListCellCombo* combo = Open(2, 1);
        ASSERT_NE(combo, nullptr);
        // The data is set on item 1, "Low", the item selected next, so 77 in the notice shows that
        // it belongs to the choice.
        combo->SetItemData(1, 77);
        combo->SetCurSel(1);
        PostKey(combo, VK_RETURN);
        ASSERT_TRUE(PumpWithTranslate([&] { return Gone(); }));
    }
    ASSERT_EQ(bench.frame.notices.size(), 1u);
    const tagEditNotice& n = bench.frame.notices[0];
    EXPECT_EQ(n.id, 4097u);
    EXPECT_EQ(n.from, bench.list.m_hWnd);
    // The combo reports item data besides the text, hence LVIF_PARAM; the plain text editor sends
    // LVIF_TEXT alone.
    EXPECT_EQ(n.mask, static_cast<UINT>(LVIF_TEXT | LVIF_PARAM));
    EXPECT_EQ(n.row, 2);
    EXPECT_EQ(n.column, 1);
    ASSERT_TRUE(n.hasText);
    EXPECT_EQ(n.text, "Low");
    EXPECT_EQ(n.length, 3);
    EXPECT_EQ(n.data, 77);
    EXPECT_EQ(bench.list.gone.size(), 1u) << "the list is told its editor is gone";
}

TEST_F(ListCellCombo, EscapeWithAChoiceReportsNoText)
{
    for (CFocusTries tries(bench.frame, bench.frame.deactivations); tries.Next();) {
        Fresh();
        CListCellCombo* combo = Open(0, 1);
        ASSERT_NE(combo, nullptr);
        // A choice is made first, so that the missing text can only come from Escape.
        combo->SetCurSel(2);
        PostKey(combo, VK_ESCAPE);
        ASSERT_TRUE(PumpWithTranslate([&] { return Gone(); }));
    }
    ASSERT_EQ(bench.frame.notices.size(), 1u);
    EXPECT_FALSE(bench.frame.notices[0].hasText);
}

TEST_F(ListCellCombo, ClosedWithoutAChoiceReportsNothing)
{
    for (CFocusTries tries(bench.frame, bench.frame.deactivations); tries.Next();) {
        Fresh();
        CListCellCombo* combo = Open(0, 1);
        ASSERT_NE(combo, nullptr);
        // Nothing is selected when the list closes, so the combo ends without any notice, whereas
        // Escape after a choice sends one without text.
        combo->ShowDropDown(TRUE);
        combo->ShowDropDown(FALSE);
        ASSERT_TRUE(PumpWithTranslate([&] { return Gone(); }));
    }
    EXPECT_TRUE(bench.frame.notices.empty());
    EXPECT_EQ(::GetFocus(), bench.list.m_hWnd) << "closing the list gave the focus back";
}

}  // namespace
