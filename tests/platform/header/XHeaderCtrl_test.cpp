/*
 * Checks a header control that takes over the header of a real list view: its painting, column
 * dragging, clicks and hit testing. Each test gets a visible frame holding a three-column list,
 * whose header is subclassed and captured into a picture during SetUp. Pixel checks read that
 * picture, so a test that changes the header must capture again. Mouse input is posted to the
 * header, and the recording windows show which notices reached the list and the frame.
 */
#include "framework/Framework.h"

#include "platform/header/XHeaderCtrl.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include <vector>

namespace {

// A window that records the notices its children send it: the list's
// parent, and the list itself for its header's.
template <class Base>
class CRecording : public Base {
public:
    std::vector<UINT> codes;

protected:
    // Records the code first and then lets Base handle the notice, so the list still reacts to its
    // header and passes clicks on to the frame.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        codes.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
        return Base::OnNotify(wParam, lParam, pResult);
    }
};

// Header notices exist in an ANSI and a wide form with different codes; either one counts.
bool Heard(const std::vector<UINT>& codes, UINT ansi, UINT wide)
{
    for (UINT code : codes)
        if (code == ansi || code == wide)
            return true;
    return false;
}

// Builds the windows anew for each test, so a dragged width or changed colour does not carry over
// to the next one.
class XHeader : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
        ::InitCommonControlsEx(&controls);
    }
    void SetUp() override
    {
        ASSERT_TRUE(frame.CreateEx(0, nullptr, "flat header test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 420,
                                   260, nullptr, nullptr));
        ASSERT_TRUE(list.Create(WS_VISIBLE | WS_BORDER | LVS_REPORT, CRect(10, 10, 390, 200), &frame, 111));
        list.InsertColumn(0, "Information", LVCFMT_LEFT, widths[0]);
        list.InsertColumn(1, "Content", LVCFMT_LEFT, widths[1]);
        list.InsertColumn(2, "Port", LVCFMT_RIGHT, widths[2]);
        list.InsertItem(0, "Model Name");
        list.SetItemText(0, 1, "DVR-16");
        // The list creates its header itself, so the test attaches to that existing window. It has
        // to happen before the redraw and capture below, or the picture would show the system's
        // painting.
        ASSERT_TRUE(header.SubclassWindow(list.GetHeaderCtrl()->GetSafeHwnd()));
        header.RedrawWindow();
        ASSERT_TRUE(shot.Capture(header.m_hWnd));
    }
    void TearDown() override
    {
        frame.DestroyWindow();
        // GetHeaderCtrl was called before the subclassing, when MFC had no permanent object for
        // that window and made a temporary one. This frees such objects between tests.
        AfxDeleteTempObjects();
    }

    CRect ItemRect(int item)
    {
        CRect rect;
        header.GetItemRect(item, &rect);
        return rect;
    }

    CRecording<CWnd> frame;
    CRecording<CListCtrl> list;
    CXHeaderCtrl header;
    CWindowCapture shot;
    const int widths[3] = {90, 120, 60};
};

TEST_F(XHeader, KeepsTheListsHeaderAndItsItems)
{
    // MFC looks up the window handle and finds the attached object, so the pointers are equal.
    EXPECT_EQ(list.GetHeaderCtrl(), &header) << "the list reaches its header through the subclassing object";
    EXPECT_EQ(header.GetItemCount(), 3);
    EXPECT_EQ(ItemRect(1).left, widths[0]);
    EXPECT_EQ(ItemRect(1).Width(), widths[1]);
}

TEST_F(XHeader, PaintsFlatInTheSkinsColours)
{
    const int height = shot.Height();
    ASSERT_GT(height, 4);
    // Top row and each item's left column: the face colour where a raised
    // header has its light edge; no dark edge above the bottom line.
    for (int i = 0; i < 3; ++i) {
        // For an item spanning columns 0 to 89, the face is checked at columns 0, 1 and 88 and the
        // divider at column 89. The bottom row is left out because it belongs to the line checked
        // after the loop.
        const CRect item = ItemRect(i);
        EXPECT_TRUE(shot.AllColor(CRect(item.left, 0, item.right - 1, 1), CXHeaderCtrl::kFaceColor))
            << "item " << i << " top: " << shot.SaveForFailure("header_top");
        EXPECT_TRUE(shot.AllColor(CRect(item.left, 0, item.left + 2, height - 1), CXHeaderCtrl::kFaceColor))
            << "item " << i << " left: " << shot.SaveForFailure("header_left");
        EXPECT_TRUE(shot.AllColor(CRect(item.right - 2, 0, item.right - 1, height - 1), CXHeaderCtrl::kFaceColor))
            << "item " << i << " right: " << shot.SaveForFailure("header_right");
        EXPECT_TRUE(shot.AllColor(CRect(item.right - 1, 0, item.right, height - 1), CXHeaderCtrl::kDividerColor))
            << "item " << i << " divider: " << shot.SaveForFailure("header_divider");
    }
    EXPECT_TRUE(shot.AllColor(CRect(0, height - 1, shot.Width(), height), CXHeaderCtrl::kBottomLineColor))
        << shot.SaveForFailure("header_bottom");
    // Past the last item: the face as well.
    EXPECT_TRUE(shot.AllColor(CRect(ItemRect(2).right, 0, shot.Width(), height - 1), CXHeaderCtrl::kFaceColor))
        << shot.SaveForFailure("header_rest");
    // The captions are drawn: dark text on the face of the first item.
    EXPECT_GT(shot.CountColor(ItemRect(0), CXHeaderCtrl::kTextColor, 60), 10) << shot.SaveForFailure("header_text");
    // And no pixel of the system's 3-D edges anywhere.
    const CRect all(0, 0, shot.Width(), height);
    EXPECT_EQ(shot.CountColor(all, ::GetSysColor(COLOR_3DHILIGHT)), 0) << shot.SaveForFailure("header_light");
    EXPECT_EQ(shot.CountColor(all, ::GetSysColor(COLOR_3DSHADOW)), 0) << shot.SaveForFailure("header_shadow");
}

TEST_F(XHeader, OtherColoursRepaint)
{
    header.SetColors(RGB(10, 20, 30), RGB(250, 250, 250), RGB(200, 0, 0), RGB(0, 200, 0));
    // UpdateWindow paints only if part of the window is invalid, so the new colours show up here
    // only when SetColors itself asked for a repaint.
    header.UpdateWindow();
    ASSERT_TRUE(shot.Capture(header.m_hWnd));
    EXPECT_EQ(shot.Pixel(ItemRect(1).left + 1, 0), RGB(10, 20, 30)) << shot.SaveForFailure("header_recolour");
    EXPECT_EQ(shot.Pixel(ItemRect(1).right - 1, 1), RGB(200, 0, 0));
    EXPECT_EQ(shot.Pixel(3, shot.Height() - 1), RGB(0, 200, 0));
}

TEST_F(XHeader, DividerDragStillResizesTheColumn)
{
    const int divider = ItemRect(0).right - 1;
    const int y = shot.Height() / 2;
    // Building the list may already have recorded notices; only those from the drag should count.
    list.codes.clear();
    // The press lands on the divider column, 89, and the pointer moves 40 pixels in two steps, so
    // column 0 should grow from 90 to 130. Posted messages just wait in the queue, which is why
    // the result is awaited with a time limit.
    header.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(divider, y));
    header.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(divider + 20, y));
    header.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(divider + 40, y));
    header.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(divider + 40, y));
    ASSERT_TRUE(PumpUntil([&] { return list.GetColumnWidth(0) == widths[0] + 40; }, 3000))
        << "width " << list.GetColumnWidth(0);
    EXPECT_EQ(ItemRect(1).left, widths[0] + 40) << "the header moved the next item";

    // The list heard its header.
    EXPECT_TRUE(Heard(list.codes, HDN_BEGINTRACKA, HDN_BEGINTRACKW));
    EXPECT_TRUE(Heard(list.codes, HDN_ITEMCHANGEDA, HDN_ITEMCHANGEDW));

    // And the new width is painted flat too.
    header.UpdateWindow();
    ASSERT_TRUE(shot.Capture(header.m_hWnd));
    // The first item now ends at 130, which puts its divider in column 129.
    EXPECT_EQ(shot.Pixel(widths[0] + 40 - 1, 1), CXHeaderCtrl::kDividerColor) << shot.SaveForFailure("header_drag");
}

TEST_F(XHeader, ItemClickReachesTheListsParent)
{
    // The header reports the click to the list, which then sends LVN_COLUMNCLICK to its own
    // parent. The frame is therefore the window to watch.
    frame.codes.clear();
    const CRect item = ItemRect(1);
    const LPARAM point = MAKELPARAM(item.CenterPoint().x, item.CenterPoint().y);
    header.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, point);
    header.PostMessage(WM_LBUTTONUP, 0, point);
    EXPECT_TRUE(PumpUntil([&] {
        for (UINT code : frame.codes)
            if (code == LVN_COLUMNCLICK)
                return true;
        return false;
    }, 3000));
}

TEST_F(XHeader, HitTestIsTheSystemHeaders)
{
    HDHITTESTINFO hit = {};
    // Item 1 spans 90 to 210, so x = 100 is well inside it and x = 209 below is its divider
    // column.
    hit.pt = CPoint(ItemRect(1).left + 10, 3);
    EXPECT_EQ(header.HitTest(&hit), 1);
    EXPECT_TRUE(hit.flags & HHT_ONHEADER);
    hit.pt = CPoint(ItemRect(1).right - 1, 3);
    header.HitTest(&hit);
    EXPECT_TRUE(hit.flags & HHT_ONDIVIDER);
}

}  // namespace
