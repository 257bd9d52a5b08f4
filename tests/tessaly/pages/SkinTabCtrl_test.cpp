// The skin tab control and its scroller on real windows: the parent's
// notices, the strip's colours and icons, the scroller's arrows, and a
// selection change the owner refuses.
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include "tessaly/pages/controls/SkinTabCtrl.h"
#include "tessaly/pages/controls/SpinCtrl.h"

namespace {

// The id is used both when the tab control is created and in the host's message map; if the two
// differed, the notices would not reach the counters.
constexpr UINT kTabId = 3101;

// Stands in for the sheet as the tab control's parent. It counts the two selection notices and can
// refuse a change, so a test can tell a question from a completed change.
class CTabHost : public CWnd {
public:
    int changing = 0;
    int changes = 0;
    // Decides the answer to TCN_SELCHANGING: TRUE as the result keeps the old selection, and the
    // control then sends no TCN_SELCHANGE.
    bool refuse = false;

protected:
    afx_msg void OnSelChanging(NMHDR*, LRESULT* pResult)
    {
        ++changing;
        *pResult = refuse ? TRUE : FALSE;
    }
    afx_msg void OnSelChange(NMHDR*, LRESULT* pResult)
    {
        ++changes;
        *pResult = 0;
    }
    afx_msg BOOL OnEraseBkgnd(CDC* pDC)
    {
        CRect client;
        GetClientRect(&client);
        pDC->FillSolidRect(&client, RGB(0, 128, 0));
        // Reports the background as erased. The window class is registered without a brush, so
        // this fill is the host's only ground.
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTabHost, CWnd)
    ON_NOTIFY(TCN_SELCHANGING, kTabId, OnSelChanging)
    ON_NOTIFY(TCN_SELCHANGE, kTabId, OnSelChange)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

class SkinTabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "tabs", WS_POPUP | WS_VISIBLE, CRect(60, 60, 560, 360),
                                  nullptr, 0));
    }
    void TearDown() override
    {
        // The strip goes before its parent, while its object is still attached. The check covers a
        // test that stopped before MakeTabs had attached a window.
        if (tabs.IsWindow())
            tabs.DestroyWindow();
        host.DestroyWindow();
    }
    // Makes a system tab control with the items, then skins it.
    void MakeTabs(int count, DWORD extraStyle, int width, CImageList* images = nullptr)
    {
        // The control is made and filled as a plain system window and attached only at the end, so
        // the skin has to cope with items, a selection and perhaps a scroller that already exist.
        HWND hwnd = ::CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | extraStyle, 10,
                                      10, width, 200, host.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTabId)),
                                      ::GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(hwnd, nullptr);
        if (images)
            ::SendMessageA(hwnd, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images->GetSafeHandle()));
        for (int i = 0; i < count; ++i) {
            char text[32];
            wsprintfA(text, "Page %d", i);
            TCITEMA item{};
            // The control reads iImage only when TCIF_IMAGE is set, so the index filled in below
            // has no effect without an image list.
            item.mask = TCIF_TEXT | (images ? TCIF_IMAGE : 0);
            item.pszText = text;
            item.iImage = i;
            ::SendMessageA(hwnd, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        }
        // From here on the skin handles the window's messages. It comes last so that none of the
        // steps above pass through it.
        ASSERT_TRUE(tabs.SubclassWindow(hwnd));
    }
    CRect ItemRect(int item)
    {
        CRect rect;
        tabs.GetItemRect(item, &rect);
        return rect;
    }
    // Both messages are queued before either is handled. The button-up is thus already waiting
    // when the button-down is processed, and a click cannot turn into a held button. The point is
    // in the window's client coordinates.
    void PostClick(HWND hwnd, CPoint point)
    {
        ::PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        ::PostMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    }
    // Repaints the window and captures it until the check holds.
    bool ShowsSo(HWND hwnd, CWindowCapture& shot, const std::function<bool()>& check)
    {
        ::InvalidateRect(hwnd, nullptr, TRUE);
        // The check runs only after a successful capture and reads that new picture, so callers
        // must test the same capture object they pass in.
        return PumpUntil([&] { return shot.Capture(hwnd) && check(); }, 5000);
    }

    CTabHost host;
    CSkinTabCtrl tabs;
};

// The system control sends no TCN_SELCHANGE when its selection is set by message, so the skin has
// to send it. The first change is followed by a pause that would reveal a second, late notice.
TEST_F(SkinTabTest, AProgrammaticSelectionNotifiesTheParentOnce)
{
    MakeTabs(4, TCS_MULTILINE, 400);
    ASSERT_EQ(tabs.GetSelectedItem(), 0);
    tabs.SetCurSel(2);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(host.changes, 1);
    EXPECT_EQ(host.changing, 0) << "a selection by program asks nobody";
    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_EQ(tabs.GetSelectedItem(), 2);
    EXPECT_TRUE(tabs.GetStyle() & WS_VISIBLE) << "the strip shows again after the change";

    // The count is read with no pumping in between, so the notice must have been sent before
    // SetCurSel returned.
    tabs.SetCurSel(1);
    EXPECT_EQ(host.changes, 2);
    EXPECT_EQ(tabs.GetSelectedItem(), 1);
}

TEST_F(SkinTabTest, AClickChangesTheSelectionAndThePassesBothNoticesOn)
{
    MakeTabs(4, TCS_MULTILINE, 400);
    PostClick(tabs.m_hWnd, ItemRect(2).CenterPoint());
    ASSERT_TRUE(PumpUntil([&] { return host.changes == 1; }, 5000));
    // For a click the system control sends both notices itself. A count of one each shows that the
    // skin passes them on without adding its own.
    EXPECT_EQ(host.changing, 1);
    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_EQ(tabs.GetSelectedItem(), 2);
    EXPECT_TRUE(tabs.GetStyle() & WS_VISIBLE);
}

// The owner may refuse to leave its page: the strip, hidden while the
// selection was to change, shows again and keeps its selection.
TEST_F(SkinTabTest, AChangeTheOwnerRefusesLeavesTheStripVisible)
{
    MakeTabs(4, TCS_MULTILINE, 400);
    host.refuse = true;
    PostClick(tabs.m_hWnd, ItemRect(3).CenterPoint());
    ASSERT_TRUE(PumpUntil([&] { return host.changing == 1; }, 5000));
    // Waits on after the question, both for a change that should not come and for the strip to be
    // shown again.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(host.changes, 0);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_TRUE(tabs.GetStyle() & WS_VISIBLE) << "the refused change left the strip hidden";
    // The style bit above belongs to the strip alone, whereas this also needs its parent to be
    // visible.
    EXPECT_TRUE(::IsWindowVisible(tabs.m_hWnd));

    // And it is painted: the selected item's light face is on the screen.
    CWindowCapture shot;
    const CRect first = ItemRect(0);
    // A visible window may still be unpainted, so a point near the lower left corner of the
    // selected item is read from the screen.
    EXPECT_TRUE(ShowsSo(tabs.m_hWnd, shot, [&] {
        return shot.Pixel(first.left + 6, first.bottom - 3) == CSkinTabCtrl::kLightColor;
    })) << shot.SaveForFailure("skin_tab_refused");
}

TEST_F(SkinTabTest, TheStripIsDarkWithTheSelectedItemLight)
{
    MakeTabs(3, TCS_MULTILINE, 400);
    tabs.SetCurSel(1);
    CWindowCapture shot;
    // The rectangles are taken after the selection is set, so they belong to the layout that is
    // then captured.
    const CRect selected = ItemRect(1);
    const CRect other = ItemRect(2);
    ASSERT_TRUE(ShowsSo(tabs.m_hWnd, shot, [&] {
        return shot.Pixel(selected.left + 5, selected.bottom - 3) == CSkinTabCtrl::kLightColor;
    })) << shot.SaveForFailure("skin_tab_colours");
    // The selected item's caption is black on light, the others light on
    // dark, and the display area below the row is dark.
    EXPECT_GT(shot.CountColor(selected, CSkinTabCtrl::kSelectedTextColor), 0);
    EXPECT_EQ(shot.CountColor(selected, CSkinTabCtrl::kItemTextColor), 0);
    EXPECT_GT(shot.CountColor(other, CSkinTabCtrl::kItemTextColor), 0);
    // More than half of the item must be dark, which leaves the rest to the caption, the edges and
    // the overlap from the selected neighbour.
    EXPECT_GT(shot.CountColor(other, CSkinTabCtrl::kDarkColor), other.Width() * other.Height() / 2);
    // (The selected item reaches 3 pixels into its right neighbour.)
    const CRect otherOwn(other.left + 4, other.top, other.right, other.bottom);
    EXPECT_EQ(shot.CountColor(otherOwn, CSkinTabCtrl::kLightColor), 0);
    const CRect display = tabs.GetDisplayRect();
    // The selected item and the others need not end at the same height, so the lower of the two
    // edges is the one that counts.
    EXPECT_EQ(display.top, std::max(selected.bottom, other.bottom));
    EXPECT_EQ(shot.Pixel(display.CenterPoint().x, display.CenterPoint().y), CSkinTabCtrl::kDarkColor);
    // The highlight line two pixels below the selected item.
    EXPECT_EQ(shot.Pixel(display.CenterPoint().x, selected.bottom + 2), ::GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFFFFFF);
}

TEST_F(SkinTabTest, ItemNShowsImageN)
{
    const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 0, 255)};
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 0));
    CWindowDC screen(nullptr);
    for (COLORREF colour : colours) {
        CDC dc;
        dc.CreateCompatibleDC(&screen);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&screen, 16, 16);
        CBitmap* old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(CRect(0, 0, 16, 16), colour);
        // The bitmap has to be taken out of the device context before it is added, because an
        // image list cannot use a bitmap that is still selected.
        dc.SelectObject(old);
        // White becomes the transparent colour. None of the three icons contains it, so each of
        // them stays a full block of 16 * 16 = 256 pixels.
        images.Add(&bitmap, RGB(255, 255, 255));
    }
    MakeTabs(3, TCS_MULTILINE, 400, &images);
    // MakeTabs gave the list to the system control before the skin was attached; this call hands
    // it to the skinned control as well.
    tabs.SetImageList(&images);
    CWindowCapture shot;
    ASSERT_TRUE(ShowsSo(tabs.m_hWnd, shot, [&] { return shot.CountColor(ItemRect(0), colours[0]) > 100; }))
        << shot.SaveForFailure("skin_tab_images");
    // All nine pairs are checked: each image must cover more than 100 of its 256 pixels in its own
    // item and must not appear in the other two.
    for (int item = 0; item < 3; ++item) {
        const CRect rect = ItemRect(item);
        for (int image = 0; image < 3; ++image) {
            if (image == item)
                EXPECT_GT(shot.CountColor(rect, colours[image]), 100) << "item " << item;
            else
                EXPECT_EQ(shot.CountColor(rect, colours[image]), 0) << "item " << item << " image " << image;
        }
    }
}

TEST_F(SkinTabTest, WithoutImagesTheCaptionIsCentred)
{
    // TCS_FIXEDWIDTH makes the control follow the width set below. At 150 pixels the item is wider
    // than its caption, so a caption drawn at the left would clearly miss the centre.
    MakeTabs(2, TCS_MULTILINE | TCS_FIXEDWIDTH, 400);
    tabs.SetItemSize(CSize(150, 24));
    tabs.SetCurSel(0);
    CWindowCapture shot;
    const CRect other = ItemRect(1);
    ASSERT_TRUE(ShowsSo(tabs.m_hWnd, shot, [&] { return shot.CountColor(other, CSkinTabCtrl::kItemTextColor) > 0; }))
        << shot.SaveForFailure("skin_tab_centred");
    // The limits start crossed over and are narrowed by each pixel of text colour. At least one
    // such pixel exists, because the wait above required it. Text from column 200 to 250 would
    // give a centre of 225.
    int left = other.right;
    int right = other.left;
    for (int y = other.top; y < other.bottom; ++y)
        for (int x = other.left; x < other.right; ++x)
            if (shot.Pixel(x, y) == CSkinTabCtrl::kItemTextColor) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    const int textCentre = (left + right) / 2;
    EXPECT_NEAR(textCentre, other.CenterPoint().x + 1, 4) << shot.SaveForFailure("skin_tab_centred");
}

class SkinTabScrollerTest : public SkinTabTest {
protected:
    // Captures the scroller until the halves show the expected arrows:
    // an enabled arrow is drawn in the button-text colour, a disabled one
    // has none of it.
    bool ArrowsShow(bool leftEnabled, bool rightEnabled)
    {
        // The window is looked up on each call, and the caller must have made a strip that has a
        // scroller.
        CSpinCtrl& spin = tabs.GetScroller();
        const COLORREF ink = ::GetSysColor(COLOR_BTNTEXT) & 0xFFFFFF;
        return ShowsSo(spin.m_hWnd, shot, [&] {
            const int w = shot.Width();
            const int h = shot.Height();
            const bool left = shot.CountColor(CRect(0, 0, w / 2, h), ink) > 0;
            const bool right = shot.CountColor(CRect(w / 2, 0, w, h), ink) > 0;
            // Both halves must match, so an arrow that is drawn as enabled when it should not be
            // fails just like a missing one.
            return left == leftEnabled && right == rightEnabled;
        });
    }
    CPoint HalfCentre(bool left)
    {
        CRect client;
        tabs.GetScroller().GetClientRect(&client);
        // The middle of one half: in a scroller 40 pixels wide the left arrow is clicked at x = 10
        // and the right one at x = 30.
        return CPoint(left ? client.Width() / 4 : client.Width() * 3 / 4, client.Height() / 2);
    }
    // A member rather than a local, so that the failure message can save the last picture after
    // ArrowsShow has returned.
    CWindowCapture shot;
};

TEST_F(SkinTabScrollerTest, ManyItemsGetThePaintedScrollerWithItsLeftArrowDisabled)
{
    // Without TCS_MULTILINE the items stay on one row, and six of them do not fit into 260 pixels,
    // so the system control creates its scroller.
    MakeTabs(6, 0, 260);
    CSpinCtrl& spin = tabs.GetScroller();
    ASSERT_NE(spin.m_hWnd, nullptr) << "a single row whose items do not fit has a scroller";
    EXPECT_FALSE(tabs.GetScrollerRect().IsRectEmpty());
    EXPECT_FALSE(spin.IsVertical());
    EXPECT_EQ(spin.GetLower(), 0);
    EXPECT_GT(spin.GetUpper(), 0);
    EXPECT_EQ(spin.GetCurrentPos(), 0);
    EXPECT_EQ(spin.GetEndState(), CSpinCtrl::kEndLower);
    EXPECT_TRUE(ArrowsShow(false, true)) << shot.SaveForFailure("skin_scroller_start");

    // A click on the disabled left arrow is refused: nothing scrolls.
    const CRect firstBefore = ItemRect(0);
    PostClick(spin.m_hWnd, HalfCentre(true));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(spin.GetPos32(), 0);
    EXPECT_EQ(spin.GetCurrentPos(), 0);
    EXPECT_EQ(ItemRect(0), firstBefore);

    // The right arrow scrolls one item and enables the left arrow.
    PostClick(spin.m_hWnd, HalfCentre(false));
    // The position counts items, not pixels: one click takes it from 0 to 1. Being off the lower
    // end, and not yet at the upper one, enables both arrows.
    ASSERT_TRUE(PumpUntil([&] { return spin.GetCurrentPos() == 1; }, 5000));
    EXPECT_EQ(spin.GetEndState(), CSpinCtrl::kEndNone);
    EXPECT_TRUE(PumpUntil([&] { return ItemRect(0).left < firstBefore.left; }, 5000)) << "the items scrolled";
    EXPECT_TRUE(ArrowsShow(true, true)) << shot.SaveForFailure("skin_scroller_moved");

    // Selecting the first item brings the strip back to its start and the
    // scroller follows it.
    tabs.SetCurSel(0);
    // Item 0 was already selected, as scrolling does not change the selection, and SetCurSel still
    // sends its notice. The count of 1 also shows that none of the scroller clicks sent one.
    EXPECT_EQ(host.changes, 1);
    EXPECT_EQ(spin.GetCurrentPos(), 0);
    EXPECT_EQ(spin.GetEndState(), CSpinCtrl::kEndLower);
    EXPECT_TRUE(ArrowsShow(false, true)) << shot.SaveForFailure("skin_scroller_back");
}

TEST_F(SkinTabScrollerTest, AtTheUpperLimitTheRightArrowIsDisabledUntilOneStepBack)
{
    MakeTabs(6, 0, 260);
    CSpinCtrl& spin = tabs.GetScroller();
    ASSERT_NE(spin.m_hWnd, nullptr);
    const int upper = spin.GetUpper();
    // Each click waits for its step before the next one is posted, so a lost click is reported
    // with its number.
    for (int step = 1; step <= upper; ++step) {
        PostClick(spin.m_hWnd, HalfCentre(false));
        ASSERT_TRUE(PumpUntil([&] { return spin.GetCurrentPos() == step; }, 5000)) << "step " << step;
    }
    EXPECT_EQ(spin.GetEndState(), CSpinCtrl::kEndUpper);
    EXPECT_TRUE(ArrowsShow(true, false)) << shot.SaveForFailure("skin_scroller_upper");
    PostClick(spin.m_hWnd, HalfCentre(false));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(spin.GetCurrentPos(), upper) << "no step past the upper limit";

    // The step back must land between the ends for the state to be kEndNone. That needs an upper
    // limit of at least 2; with 1 it would land on the lower end.
    PostClick(spin.m_hWnd, HalfCentre(true));
    ASSERT_TRUE(PumpUntil([&] { return spin.GetCurrentPos() == upper - 1; }, 5000));
    EXPECT_EQ(spin.GetEndState(), CSpinCtrl::kEndNone);
    EXPECT_TRUE(ArrowsShow(true, true)) << shot.SaveForFailure("skin_scroller_back_one");
}

TEST_F(SkinTabTest, AFewItemsOnOneRowHaveNoScroller)
{
    // Two items fit into 400 pixels, so the system control makes no scroller, and the skin must
    // cope with a null window and an empty rectangle.
    MakeTabs(2, 0, 400);
    EXPECT_EQ(tabs.GetScroller().m_hWnd, nullptr);
    EXPECT_TRUE(tabs.GetScrollerRect().IsRectEmpty());
}

}  // namespace
