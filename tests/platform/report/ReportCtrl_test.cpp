/*
 * Drives a real CReportCtrl inside a test dialog and checks its rows, painting, mouse and keyboard
 * handling, scrolling, row tip and header. Most input is posted to the control and the message
 * queue is pumped until the expected change appears. The control's notices go to the parent
 * dialog, which records them, can paint a row's extra room and can run a test's callback in the
 * middle of a notice. Painting is checked on a captured image against colours set for the purpose.
 * Expected positions are worked out from the header height and a separately measured title height,
 * so the tests follow the system's font.
 */
#include "framework/Framework.h"

#include "platform/report/ReportCtrl.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// The colour slots as the playback and live programs set them.
const COLORREF kBackground = RGB(0xC0, 0xD8, 0xC0);
// The selected row while the control lacks the focus. It differs from background and active
// colour, so a captured pixel tells which slot was used.
const COLORREF kInactive = RGB(0xC0, 0xC0, 0xD0);
const COLORREF kActive = RGB(0x00, 0x40, 0x80);
// The control's own style bits, passed at creation and read back from the low word of the window
// style.
const DWORD kKitStyle = 0x25;

// A notice as the parent saw it.
struct Notice {
    UINT code = 0;
    // Stays -1 until a notice fills it in; a press below the rows reports -1 as well.
    int item = -1;
    LPARAM data = 0;
    CRect rect;
    BOOL selected = FALSE;
    // Whether the control has the focus, not whether this row is the focused one: with the focus
    // on the control, unselected rows carry TRUE too.
    BOOL focus = FALSE;
    CPoint point;
};

// The test dialog: records the report's notices, fills each row's extra
// room with the colour that the row's data names, and lets a test act
// inside a notice and choose the answer.
class CNoticeDialog : public CWnd {
public:
    // In order of arrival. Tests clear it after their setup, so that only the notices of the step
    // under test are counted.
    std::vector<Notice> notices;
    // Runs while the control is still inside the notice, so it may delete rows under it. Its
    // result goes back to the control; without a callback the answer is 0.
    std::function<LRESULT(const Notice&)> onNotice;

    int Count(UINT code) const
    {
        int n = 0;
        for (const Notice& notice : notices)
            n += notice.code == code;
        return n;
    }
    std::vector<Notice> Of(UINT code) const
    {
        std::vector<Notice> found;
        for (const Notice& notice : notices)
            if (notice.code == code)
                found.push_back(notice);
        return found;
    }

protected:
    // Takes the three report notices and passes all others to CWnd. The code decides which
    // structure lParam points to, so it must be known before the cast.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code != RVN_DRAWPREVIEW && header->code != RVN_CLICK && header->code != RVN_DBLCLICK)
            return CWnd::OnNotify(wParam, lParam, pResult);
        Notice notice;
        notice.code = header->code;
        if (header->code == RVN_DRAWPREVIEW) {
            auto* draw = reinterpret_cast<NMRVDRAWPREVIEW*>(lParam);
            notice.item = draw->iItem;
            notice.data = draw->lParam;
            notice.rect = draw->rect;
            notice.selected = draw->bSelected;
            notice.focus = draw->bFocus;
            // The row's data doubles as a colour: RGB(255, 0, 0) fills the room red, while 0
            // leaves it as the control painted it.
            if (draw->lParam) {
                CDC* dc = CDC::FromHandle(draw->hDC);
                dc->FillSolidRect(&draw->rect, static_cast<COLORREF>(draw->lParam));
                // Whatever the handler leaves selected is undone after.
                dc->SelectStockObject(SYSTEM_FIXED_FONT);
                // An unlikely text colour, left set on purpose: if the control did not restore its
                // device context, the next title would come out in magenta and the colour checks
                // on titles would fail.
                dc->SetTextColor(RGB(255, 0, 255));
            }
        } else {
            auto* press = reinterpret_cast<NMRVITEM*>(lParam);
            notice.item = press->iItem;
            notice.data = press->lParam;
            notice.point = press->point;
        }
        // Recorded before the callback runs, so a notice counts even when its callback empties the
        // control.
        notices.push_back(notice);
        *pResult = onNotice ? onNotice(notice) : 0;
        return TRUE;
    }
};

// Builds a fresh dialog and control for each test, with one column of 440 pixels, wider than the
// control itself, so titles are not cut unless a test narrows it.
class ReportCtrl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the dialog the control would have no parent to send notices to, so a failure
        // here ends the setup.
        ASSERT_TRUE(dialog.CreateEx(0, nullptr, "report test", WS_POPUP | WS_CAPTION | WS_VISIBLE, 30, 30, 460,
                                    380, nullptr, nullptr));
        ASSERT_TRUE(report.Create(WS_VISIBLE | WS_BORDER | kKitStyle, CRect(10, 10, 330, 290), &dialog, 1037));
        report.SetColor(RVC_BACKGROUND, kBackground);
        report.SetColor(RVC_GRID, ::GetSysColor(COLOR_GRAYTEXT));
        report.SetColor(RVC_SELECTION_INACTIVE, kInactive);
        report.SetColor(RVC_SELECTION, kActive);
        ASSERT_TRUE(report.DefineColumn(0, "Time                                 | Text", 440));
        ASSERT_TRUE(report.ActivateColumn(0, 0));
        ASSERT_TRUE(report.EnableHeaderTips());
        // Measured once here and used as the fixed frame for the positions and captures in the
        // tests.
        report.GetClientRect(&client);
    }
    void TearDown() override
    {
        // Destroying the dialog takes the child control with it. The temporary MFC objects, such
        // as those from CDC::FromHandle, are normally cleared in idle time, so they are removed
        // here by hand.
        dialog.DestroyWindow();
        AfxDeleteTempObjects();
    }

    // The rows begin directly below the header, so this is also the top of the first row in sight.
    int HeaderHeight()
    {
        CRect header;
        report.GetHeaderCtrl()->GetWindowRect(&header);
        return header.Height();
    }
    // One line of the report's own font and the two margins, measured here.
    int ExpectedTitleHeight()
    {
        // Asks the control for its font but measures it on a screen device context, independently
        // of the control's own sum. A font with a height of 13 and no external leading gives 13
        // plus twice kTitleMargin.
        HFONT font = reinterpret_cast<HFONT>(report.SendMessage(WM_GETFONT));
        HDC screen = ::GetDC(nullptr);
        HGDIOBJ old = ::SelectObject(screen, font);
        TEXTMETRICA metrics = {};
        ::GetTextMetricsA(screen, &metrics);
        ::SelectObject(screen, old);
        ::ReleaseDC(nullptr, screen);
        return metrics.tmHeight + metrics.tmExternalLeading + 2 * CReportCtrl::kTitleMargin;
    }
    // The rectangle is in client coordinates and follows the scroll position, so it must be asked
    // for again after the top row has changed.
    CRect Row(int item)
    {
        CRect rect;
        EXPECT_TRUE(report.GetItemRect(item, &rect));
        return rect;
    }
    // RDW_UPDATENOW makes the control paint before RedrawWindow returns, so the draw notices are
    // recorded and the image is current when this ends. A failed capture ends this helper only;
    // the test goes on with its checks.
    void Repaint()
    {
        report.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        ASSERT_TRUE(shot.Capture(report.m_hWnd));
    }
    // Posts the message, so it is handled only when the queue is pumped. The button flag is absent
    // on release, since the button is up by then.
    void PostPress(UINT message, CPoint point)
    {
        report.PostMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(point.x, point.y));
    }
    // Uses the extra heights in rotation: with {0, 12, 25, 40} row 5 gets 12, because 5 modulo 4
    // is 1. The row data is 0, so the dialog paints nothing for these rows.
    void Fill(int rows, const std::vector<int>& extras)
    {
        for (int i = 0; i < rows; ++i) {
            char title[32];
            wsprintfA(title, "row %d", i);
            report.InsertItem(i, title, extras[static_cast<size_t>(i) % extras.size()], 0);
        }
    }
    // The window manager may grant the focus later than the call, so this pumps messages for up to
    // two seconds until it has arrived.
    void GiveFocus()
    {
        dialog.SetForegroundWindow();
        report.SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == &report; }, 2000));
    }

    CNoticeDialog dialog;
    CReportCtrl report;
    CRect client;
    CWindowCapture shot;
};

TEST_F(ReportCtrl, IsAWindowOfItsClassWithTheKitsStyleAndOneColumn)
{
    char name[32] = {};
    ::GetClassNameA(report.m_hWnd, name, sizeof(name));
    EXPECT_STREQ(name, "MFCReportCtrl");
    // The low word belongs to the window class, while the high word holds the general WS_ bits
    // that creation added.
    EXPECT_EQ(report.GetStyle() & 0xFFFF, kKitStyle);
    EXPECT_EQ(report.GetActiveColumnCount(), 1);
    EXPECT_EQ(report.GetColumnWidth(0), 440);
    EXPECT_EQ(report.GetHeaderCtrl()->GetItemCount(), 1);
    HDITEMA item = {};
    char text[64] = {};
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    ASSERT_TRUE(report.GetHeaderCtrl()->GetItem(0, &item));
    EXPECT_STREQ(text, "Time                                 | Text");
    EXPECT_EQ(item.cxy, 440);
    EXPECT_FALSE(report.ActivateColumn(0, 0)) << "a column shows once";
    EXPECT_FALSE(report.ActivateColumn(3, 0)) << "an undefined column cannot show";
    EXPECT_GT(HeaderHeight(), 0);
}

// Tool identifiers start at 1, so header item 0 is asked for as tool 1. A column activated later
// must get a tool of its own.
TEST_F(ReportCtrl, HeaderTipsNameTheItems)
{
    CToolTipCtrl* tips = report.GetHeaderCtrl()->GetItemTips();
    ASSERT_NE(tips, nullptr);
    ASSERT_EQ(tips->GetToolCount(), 1);
    CString text;
    tips->GetText(text, report.GetHeaderCtrl(), 1);
    EXPECT_EQ(text, "Time                                 | Text");
    ASSERT_TRUE(report.DefineColumn(1, "Channel", 80));
    ASSERT_TRUE(report.ActivateColumn(1, 1));
    EXPECT_EQ(tips->GetToolCount(), 2) << "a tool for every item";
}

// Compares face and height with the system's current message font instead of fixed values, then
// checks that the title height comes from that font.
TEST_F(ReportCtrl, FontIsTheSystemsMessageFont)
{
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof(metrics);
    ASSERT_TRUE(::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
    HFONT font = reinterpret_cast<HFONT>(report.SendMessage(WM_GETFONT));
    ASSERT_NE(font, nullptr);
    LOGFONTA used = {};
    ::GetObjectA(font, sizeof(used), &used);
    EXPECT_STREQ(used.lfFaceName, metrics.lfMessageFont.lfFaceName);
    EXPECT_EQ(used.lfHeight, metrics.lfMessageFont.lfHeight);
    EXPECT_EQ(report.GetTitleHeight(), ExpectedTitleHeight());
}

// A row is one title line plus its extra height. With a title height of t the rows are t, t + 30
// and t + 56 high, so the third begins at header + 2t + 30.
TEST_F(ReportCtrl, RowsWithExtraHeightsLieAtTheirTops)
{
    EXPECT_EQ(report.InsertItem(0, "first", 0, 0), 0);
    EXPECT_EQ(report.InsertItem(1, "second", 30, 0), 1);
    EXPECT_EQ(report.InsertItem(2, "third", 56, 0), 2);
    const int header = HeaderHeight();
    const int title = ExpectedTitleHeight();
    EXPECT_EQ(Row(0).top, header);
    EXPECT_EQ(Row(1).top, header + title);
    EXPECT_EQ(Row(2).top, header + 2 * title + 30);
    EXPECT_EQ(Row(2).Height(), title + 56);
    EXPECT_EQ(Row(2).Width(), client.Width());
    // The point lies 40 pixels into a row that is at least 56 high, so it must hit whatever the
    // font.
    EXPECT_EQ(report.HitTest(CPoint(5, Row(2).top + 40)), 2);
    EXPECT_EQ(report.HitTest(CPoint(5, Row(2).bottom + 1)), -1) << "below the rows";
    EXPECT_EQ(report.HitTest(CPoint(5, 1)), -1) << "on the header";
}

// Three rows with extra heights 0, 30 and 56 show that each visible row sends one notice, even the
// first, which has no room to draw in.
TEST_F(ReportCtrl, PaintAsksTheParentToDrawEachVisibleRowsRoom)
{
    report.InsertItem(0, "first", 0, 0);
    report.InsertItem(1, "second", 30, RGB(255, 0, 0));
    report.InsertItem(2, "third", 56, RGB(0, 0, 255));
    report.SetCurSel(1);
    dialog.notices.clear();
    Repaint();

    const std::vector<Notice> draws = dialog.Of(RVN_DRAWPREVIEW);
    ASSERT_EQ(draws.size(), 3u);
    const int title = ExpectedTitleHeight();
    for (int i = 0; i < 3; ++i) {
        const Notice& draw = draws[static_cast<size_t>(i)];
        EXPECT_EQ(draw.item, i);
        // The handler gets only the part below the title, over the full client width. For row 0
        // top and bottom coincide and the rectangle is empty.
        EXPECT_EQ(draw.rect, CRect(0, Row(i).top + title, client.right, Row(i).bottom)) << "row " << i;
        EXPECT_EQ(draw.selected, i == 1) << "row " << i;
        // The test does not give the control the focus, so the selection appears in the inactive
        // colour.
        EXPECT_FALSE(draw.focus);
    }
    EXPECT_EQ(draws[2].data, static_cast<LPARAM>(RGB(0, 0, 255)));

    // What the handler drew is where the notice said.
    CRect red = draws[1].rect;
    red.bottom -= 1;  // the grid line
    EXPECT_TRUE(shot.AllColor(red, RGB(255, 0, 0))) << shot.SaveForFailure("report_red");
    CRect blue = draws[2].rect;
    blue.bottom -= 1;
    EXPECT_TRUE(shot.AllColor(blue, RGB(0, 0, 255))) << shot.SaveForFailure("report_blue");
    // Row 1's title line shows the selection without the focus, the others
    // the background; below the rows lies the background too.
    const CRect selectedTitle(client.right - 40, Row(1).top + 1, client.right, Row(1).top + title - 2);
    EXPECT_TRUE(shot.AllColor(selectedTitle, kInactive)) << shot.SaveForFailure("report_inactive");
    // The strip is the last 40 pixels on the right, away from the short title, so no letters
    // disturb the check for a single colour.
    const CRect plainTitle(client.right - 40, Row(2).top + 1, client.right, Row(2).top + title - 2);
    EXPECT_TRUE(shot.AllColor(plainTitle, kBackground)) << shot.SaveForFailure("report_plain");
    EXPECT_TRUE(shot.AllColor(CRect(0, Row(2).bottom, client.right, client.bottom), kBackground))
        << shot.SaveForFailure("report_empty");
    // Grid lines in slot 1 below every row.
    EXPECT_TRUE(shot.AllColor(CRect(0, Row(0).bottom - 1, client.right, Row(0).bottom), ::GetSysColor(COLOR_GRAYTEXT)))
        << shot.SaveForFailure("report_grid");
    // The titles are drawn in the first line of each row.
    EXPECT_GT(shot.CountColor(CRect(0, Row(2).top, 80, Row(2).top + title), ::GetSysColor(COLOR_WINDOWTEXT), 60), 5)
        << shot.SaveForFailure("report_title");
}

// Both rows carry data 0, so the dialog leaves their extra room alone and the selection colour can
// be checked over the whole height of row 0.
TEST_F(ReportCtrl, SelectionWithTheFocusPaintsInTheActiveSlot)
{
    report.InsertItem(0, "first", 20, 0);
    report.InsertItem(1, "second", 20, 0);
    report.SetCurSel(0);
    GiveFocus();
    dialog.notices.clear();
    Repaint();
    const CRect row = Row(0);
    // The bottom pixel line is left out because the grid line is drawn there.
    EXPECT_TRUE(shot.AllColor(CRect(client.right - 40, row.top, client.right, row.bottom - 1), kActive))
        << shot.SaveForFailure("report_active");
    const std::vector<Notice> draws = dialog.Of(RVN_DRAWPREVIEW);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_TRUE(draws[0].selected && draws[0].focus);
    // The second row is not selected but still reports the focus, which belongs to the control as
    // a whole.
    EXPECT_TRUE(!draws[1].selected && draws[1].focus);
    // The title of the selected row is drawn in the highlight-text colour.
    EXPECT_GT(shot.CountColor(CRect(0, row.top, 80, row.top + report.GetTitleHeight()),
                              ::GetSysColor(COLOR_HIGHLIGHTTEXT), 60),
              5)
        << shot.SaveForFailure("report_active_title");
}

// The control sends the click notice first and selects the row only if the parent answers 0.
TEST_F(ReportCtrl, ClickNoticeWithRowIndexSelectsWhenAnsweredZero)
{
    report.InsertItem(0, "first", 0, 11);
    report.InsertItem(1, "second", 30, 22);
    report.InsertItem(2, "third", 56, 33);
    dialog.notices.clear();
    // Taken from the row's current rectangle, 20 pixels down, so it stays inside the third row for
    // any font.
    const CPoint onThird(30, Row(2).top + 20);
    PostPress(WM_LBUTTONDOWN, onThird);
    PostPress(WM_LBUTTONUP, onThird);
    ASSERT_TRUE(PumpUntil([&] { return dialog.Count(RVN_CLICK) == 1; }, 3000));
    const Notice click = dialog.Of(RVN_CLICK)[0];
    EXPECT_EQ(click.item, 2);
    EXPECT_EQ(click.data, 33);
    EXPECT_EQ(click.point, onThird);
    EXPECT_EQ(report.GetCurSel(), 2);

    // A parent that answers nonzero handles the click itself.
    dialog.onNotice = [](const Notice& notice) -> LRESULT { return notice.code == RVN_CLICK ? 1 : 0; };
    // The press is on row 0 while row 2 is selected, so an unwanted selection would show as a
    // change from 2 to 0.
    PostPress(WM_LBUTTONDOWN, CPoint(30, Row(0).top + 3));
    ASSERT_TRUE(PumpUntil([&] { return dialog.Count(RVN_CLICK) == 2; }, 3000));
    EXPECT_EQ(dialog.Of(RVN_CLICK)[1].item, 0);
    EXPECT_EQ(report.GetCurSel(), 2);

    // Below the rows: row -1, and nothing selected anew.
    dialog.onNotice = nullptr;
    // Near the lower edge and beyond the last row. The parent still gets its notice, and the
    // existing selection is kept, not cleared.
    PostPress(WM_LBUTTONDOWN, CPoint(30, client.bottom - 3));
    ASSERT_TRUE(PumpUntil([&] { return dialog.Count(RVN_CLICK) == 3; }, 3000));
    EXPECT_EQ(dialog.Of(RVN_CLICK)[2].item, -1);
    EXPECT_EQ(report.GetCurSel(), 2);
}

// Posts the four messages Windows sends for a double click: down, up, double click, up. The second
// press arrives as its own message, so it must not add another RVN_CLICK.
TEST_F(ReportCtrl, DoubleClickNoticeCarriesTheRowIndex)
{
    report.InsertItem(0, "first", 0, 11);
    report.InsertItem(1, "second", 30, 22);
    dialog.notices.clear();
    const CPoint onSecond(40, Row(1).top + 25);
    PostPress(WM_LBUTTONDOWN, onSecond);
    PostPress(WM_LBUTTONUP, onSecond);
    PostPress(WM_LBUTTONDBLCLK, onSecond);
    PostPress(WM_LBUTTONUP, onSecond);
    ASSERT_TRUE(PumpUntil([&] { return dialog.Count(RVN_DBLCLICK) == 1; }, 3000));
    EXPECT_EQ(dialog.Count(RVN_CLICK), 1) << "the first press is a click";
    const Notice dbl = dialog.Of(RVN_DBLCLICK)[0];
    EXPECT_EQ(dbl.item, 1);
    EXPECT_EQ(dbl.data, 22);

    // The class takes double clicks: a real pair of presses makes one.
    WNDCLASSA wc = {};
    // Windows sends double-click messages only to classes with CS_DBLCLKS. The posted message
    // above would work without that style, so it is checked separately.
    ASSERT_TRUE(::GetClassInfoA(AfxGetInstanceHandle(), CReportCtrl::kClassName, &wc));
    EXPECT_TRUE(wc.style & CS_DBLCLKS);
}

// Rows differ in height, but scrolling counts in rows, so after a wheel turn or a page a whole row
// stands at the top.
TEST_F(ReportCtrl, WheelAndPageDownMoveByWholeRows)
{
    Fill(40, {0, 12, 25, 40});
    const int header = HeaderHeight();
    ASSERT_EQ(report.GetTopIndex(), 0);

    // The number of rows for one notch is the user's setting; 3 stays in place if the query fails.
    UINT lines = 3;
    ::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // A negative delta turns the wheel towards the user and moves the rows down. The cast keeps
    // the sign in the high word: -120 becomes 0xFF88.
    report.PostMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    ASSERT_TRUE(PumpUntil([&] { return report.GetTopIndex() != 0; }, 3000));
    EXPECT_EQ(report.GetTopIndex(), static_cast<int>(lines));
    EXPECT_EQ(Row(report.GetTopIndex()).top, header) << "a whole row at the top";

    // Half a notch does nothing yet; the other half makes one.
    const int before = report.GetTopIndex();
    report.PostMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA / 2), 0);
    // A condition that is never true makes this a plain 50 ms of message handling, time enough for
    // a wrong movement to show.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(report.GetTopIndex(), before);
    report.PostMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA / 2), 0);
    ASSERT_TRUE(PumpUntil([&] { return report.GetTopIndex() != before; }, 3000));
    // The two halves of 60 add up to one notch of 120 and undo the first turn exactly.
    EXPECT_EQ(report.GetTopIndex(), 0);

    // Page Down: the row that was cut at the bottom comes to the top.
    int cut = 0;
    while (Row(cut).bottom <= client.bottom)
        ++cut;
    // Row cut begins inside the client area and ends below it, so it is the partly visible row.
    ASSERT_LT(Row(cut).top, client.bottom);
    report.PostMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    ASSERT_TRUE(PumpUntil([&] { return report.GetTopIndex() != 0; }, 3000));
    EXPECT_EQ(report.GetTopIndex(), cut);
    EXPECT_EQ(Row(cut).top, header);
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ASSERT_TRUE(report.GetScrollInfo(SB_VERT, &info));
    EXPECT_EQ(info.nPos, cut) << "the scroll bar follows";
    // Scroll positions are row indices, so 40 rows end at 39.
    EXPECT_EQ(info.nMax, 39);

    // Page Up goes back to the start.
    report.PostMessage(WM_VSCROLL, SB_PAGEUP, 0);
    ASSERT_TRUE(PumpUntil([&] { return report.GetTopIndex() == 0; }, 3000));

    // The end: the last row whole at the bottom, no further.
    report.PostMessage(WM_VSCROLL, SB_BOTTOM, 0);
    ASSERT_TRUE(PumpUntil([&] { return report.GetTopIndex() != 0; }, 3000));
    // The top row at the end of the list, from which further scrolling down must not move.
    const int last = report.GetTopIndex();
    EXPECT_LE(Row(39).bottom, client.bottom);
    // Adds up the rows from one above this top to the last. The sum must exceed the room below the
    // header, or the control has stopped a row too late.
    int withOneMore = 0;
    for (int i = last - 1; i <= 39; ++i)
        withOneMore += Row(i).Height();
    EXPECT_GT(withOneMore, client.bottom - header) << "one row more would not fit";
    report.PostMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    report.PostMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(report.GetTopIndex(), last);
}

// Sets the bar's position as well as the message's, so both say 7 whichever of them the control
// reads.
TEST_F(ReportCtrl, ThumbDragMovesTheTopRow)
{
    Fill(40, {0, 12});
    report.SetCurSel(-1);
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    info.nPos = 7;
    report.SetScrollInfo(SB_VERT, &info, TRUE);
    report.PostMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 7), 0);
    ASSERT_TRUE(PumpUntil([&] { return report.GetTopIndex() == 7; }, 3000));
}

TEST_F(ReportCtrl, KeysMoveTheSelectionAndKeepItInSight)
{
    Fill(30, {0, 20, 35});
    // Waits a fixed 30 ms after the key instead of waiting for a change, because some keys here
    // must change nothing, such as Up on the first row.
    auto press = [&](UINT key) {
        const int sent = static_cast<int>(dialog.notices.size());
        report.PostMessage(WM_KEYDOWN, key, 1);
        PumpUntil([] { return false; }, 30);
        return sent;
    };
    // A row counts as in sight only if the whole of it lies between the header and the lower edge.
    auto inSight = [&](int item) {
        const CRect row = Row(item);
        return row.top >= HeaderHeight() && row.bottom <= client.bottom;
    };
    // Without this answer a dialog would use the arrow keys to move between its controls.
    EXPECT_EQ(report.SendMessage(WM_GETDLGCODE) & DLGC_WANTARROWS, static_cast<LRESULT>(DLGC_WANTARROWS));
    press(VK_DOWN);
    EXPECT_EQ(report.GetCurSel(), 0) << "the first key selects the top row";
    press(VK_DOWN);
    EXPECT_EQ(report.GetCurSel(), 1);
    press(VK_UP);
    EXPECT_EQ(report.GetCurSel(), 0);
    press(VK_UP);
    EXPECT_EQ(report.GetCurSel(), 0);

    // Page Down works in two stages: it first goes to the last whole row in sight without
    // scrolling, and only from there does it turn a page.
    press(VK_NEXT);
    const int lastInSight = report.GetCurSel();
    EXPECT_GT(lastInSight, 0);
    EXPECT_EQ(report.GetTopIndex(), 0) << "first to the last row in sight";
    EXPECT_TRUE(inSight(lastInSight));
    EXPECT_FALSE(inSight(lastInSight + 1));
    press(VK_NEXT);
    EXPECT_GT(report.GetCurSel(), lastInSight) << "then a page further";
    EXPECT_TRUE(inSight(report.GetCurSel()));
    EXPECT_GT(report.GetTopIndex(), 0);

    press(VK_END);
    EXPECT_EQ(report.GetCurSel(), 29);
    EXPECT_TRUE(inSight(29));
    // At the last row Down leaves the selection where it is; it does not wrap round to the first.
    press(VK_DOWN);
    EXPECT_EQ(report.GetCurSel(), 29);
    // Page Up mirrors this and goes first to the top row in sight.
    press(VK_PRIOR);
    EXPECT_EQ(report.GetCurSel(), report.GetTopIndex()) << "first to the top row in sight";
    press(VK_HOME);
    EXPECT_EQ(report.GetCurSel(), 0);
    EXPECT_EQ(report.GetTopIndex(), 0);
    EXPECT_EQ(dialog.Count(RVN_CLICK), 0) << "keys send no click notices";
}

// Empties the control while it is painting, the moment when an index or a row kept across the
// notice would go stale.
TEST_F(ReportCtrl, DeleteAllInsideADrawNoticeStopsTheRest)
{
    report.InsertItem(0, "first", 10, RGB(255, 0, 0));
    report.InsertItem(1, "second", 10, RGB(0, 255, 0));
    report.InsertItem(2, "third", 10, RGB(0, 0, 255));
    // Settles the first painting, so that the notices recorded next come from one pass.
    Repaint();
    dialog.notices.clear();
    // Acts on the second of three rows: the first is already drawn, and the third must not be
    // asked for any more.
    dialog.onNotice = [&](const Notice& notice) -> LRESULT {
        if (notice.code == RVN_DRAWPREVIEW && notice.item == 1)
            report.DeleteAllItems();
        return 0;
    };
    Repaint();
    const std::vector<Notice> draws = dialog.Of(RVN_DRAWPREVIEW);
    ASSERT_EQ(draws.size(), 2u) << "no notice for a row that is gone";
    EXPECT_EQ(draws[1].item, 1);
    EXPECT_EQ(report.GetItemCount(), 0);

    // The control repaints empty at the next turn, with no notice.
    dialog.onNotice = nullptr;
    dialog.notices.clear();
    // Captures anew on each turn until the area below the header is plain background, since the
    // control repaints itself only when its messages are handled.
    ASSERT_TRUE(PumpUntil([&] {
        shot.Capture(report.m_hWnd);
        return shot.AllColor(CRect(0, HeaderHeight(), client.right, client.bottom), kBackground);
    }, 3000)) << shot.SaveForFailure("report_emptied");
    EXPECT_EQ(dialog.Count(RVN_DRAWPREVIEW), 0);
}

// The row disappears between the notice and the selection that normally follows it. The answer is
// 0, so the control would select and has to notice by itself that the row is gone.
TEST_F(ReportCtrl, DeleteInsideAClickNoticeSelectsNothing)
{
    report.InsertItem(0, "first", 0, 0);
    report.InsertItem(1, "second", 0, 0);
    report.InsertItem(2, "third", 0, 0);
    dialog.onNotice = [&](const Notice& notice) -> LRESULT {
        if (notice.code == RVN_CLICK)
            report.DeleteItem(notice.item);
        return 0;
    };
    PostPress(WM_LBUTTONDOWN, CPoint(20, Row(2).top + 2));
    ASSERT_TRUE(PumpUntil([&] { return dialog.Count(RVN_CLICK) == 1; }, 3000));
    // One row went, and the two others must not take over the selection meant for it.
    EXPECT_EQ(report.GetItemCount(), 2);
    EXPECT_EQ(report.GetCurSel(), -1) << "the deleted row is not selected, nor its successor";
}

TEST_F(ReportCtrl, HeightsAndTitlesFromRecordersAreBounded)
{
    // Five times the limit, so the stored title must be cut to exactly kMaxTitleLength.
    std::string longTitle(5 * CReportCtrl::kMaxTitleLength, 'T');
    EXPECT_EQ(report.InsertItem(0, longTitle.c_str(), 1000000, 0), 0);
    EXPECT_EQ(report.GetItemText(0).GetLength(), CReportCtrl::kMaxTitleLength);
    // The stored height has its own limit. The height shown is limited again to the room below the
    // header, so a row can be lower on screen than its stored value suggests.
    EXPECT_EQ(report.GetItemExtraHeight(0), CReportCtrl::kMaxExtraHeight);
    // A null title is stored as an empty one, and a negative height becomes 0; neither makes the
    // insertion fail.
    EXPECT_EQ(report.InsertItem(1, nullptr, -40, 0), 1);
    EXPECT_EQ(report.GetItemExtraHeight(1), 0);
    EXPECT_EQ(report.GetItemText(1), "");

    // On the screen a row is never taller than the room below the header,
    // so scrolling by rows shows every row whole.
    EXPECT_EQ(Row(0).Height(), client.Height() - HeaderHeight());
    // The first row fills the whole view, so one line down must bring row 1 to the top.
    report.PostMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    ASSERT_TRUE(PumpUntil([&] { return report.GetTopIndex() == 1; }, 3000));
    EXPECT_EQ(Row(1).top, HeaderHeight());
    Repaint();  // and painting copes
}

// The selection belongs to a row and not to an index: inserting above moves it from 1 to 2,
// deleting above moves it back to 1, and deleting the row itself clears it to -1.
TEST_F(ReportCtrl, InsertAndDeleteKeepTheSelectionOnItsRow)
{
    report.InsertItem(0, "a", 0, 1);
    report.InsertItem(1, "b", 0, 2);
    report.SetCurSel(1);
    EXPECT_EQ(report.InsertItem(0, "new", 0, 3), 0);
    EXPECT_EQ(report.GetCurSel(), 2);
    EXPECT_EQ(report.GetItemData(report.GetCurSel()), 2);
    // The return value is the index really used, here 3 and not 99. A negative index is refused
    // with -1 and adds nothing.
    EXPECT_EQ(report.InsertItem(99, "end", 0, 4), 3) << "past the end appends";
    EXPECT_EQ(report.InsertItem(-1, "bad", 0, 5), -1);
    EXPECT_TRUE(report.DeleteItem(0));
    EXPECT_EQ(report.GetCurSel(), 1);
    EXPECT_TRUE(report.DeleteItem(1));
    EXPECT_EQ(report.GetCurSel(), -1);
    EXPECT_FALSE(report.DeleteItem(7));
    EXPECT_EQ(report.GetItemCount(), 2);
    EXPECT_TRUE(report.DeleteAllItems());
    EXPECT_EQ(report.GetItemCount(), 0);
    EXPECT_FALSE(report.SetCurSel(0));
}

// Covers both directions: a row below the view is scrolled up until it is whole, and a row above
// it becomes the top row.
TEST_F(ReportCtrl, EnsureVisibleBringsANewLastRowIntoSight)
{
    Fill(25, {0, 30});
    EXPECT_EQ(report.GetTopIndex(), 0);
    EXPECT_GT(Row(24).bottom, client.bottom);
    ASSERT_TRUE(report.EnsureVisible(24));
    EXPECT_EQ(Row(24).bottom <= client.bottom, true);
    EXPECT_GT(Row(report.GetTopIndex()).top, HeaderHeight() - Row(report.GetTopIndex() - 1).Height());
    ASSERT_TRUE(report.EnsureVisible(2));
    EXPECT_EQ(report.GetTopIndex(), 2);
    // 25 rows end at index 24, so this one does not exist.
    EXPECT_FALSE(report.EnsureVisible(25));
}

TEST_F(ReportCtrl, CutTitleShowsWholeInTheRowTip)
{
    // Defines the active column again with another width, which takes effect without a second
    // activation.
    ASSERT_TRUE(report.DefineColumn(0, "Time", 60));  // narrower than the titles
    const char* title = "2024.05.01 10:20:30      CH[3] Text input";
    report.InsertItem(0, title, 20, 0);
    report.InsertItem(1, "x", 20, 0);
    char name[32] = {};
    ::GetClassNameA(report.GetRowTip()->m_hWnd, name, sizeof(name));
    EXPECT_STREQ(name, "MFCReportTipCtrl");

    CPoint onTitle(20, Row(0).top + 3);
    // ClientToScreen changes its argument in place, so the client point is kept apart for the
    // message below.
    CPoint screen = onTitle;
    report.ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    // The cursor has really been moved to this spot, so the message and the true cursor position
    // agree.
    report.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(onTitle.x, onTitle.y));
    ASSERT_TRUE(PumpUntil([&] { return report.GetRowTip()->IsShown(); }, 3000));
    EXPECT_EQ(report.GetRowTip()->GetText(), title);

    // A press on the tip is a press on the row beneath.
    dialog.notices.clear();
    // The tip lies over the title and would otherwise swallow the press. The row beneath must get
    // its click and the tip must go.
    report.GetRowTip()->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    ASSERT_TRUE(PumpUntil([&] { return dialog.Count(RVN_CLICK) == 1; }, 3000));
    EXPECT_EQ(dialog.Of(RVN_CLICK)[0].item, 0);
    EXPECT_FALSE(report.GetRowTip()->IsShown());

    // A title that fits shows none.
    CPoint onShort(20, Row(1).top + 3);
    screen = onShort;
    report.ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    report.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(onShort.x, onShort.y));
    // Gives the tip 100 ms in which it could wrongly appear.
    PumpUntil([] { return false; }, 100);
    EXPECT_FALSE(report.GetRowTip()->IsShown());
}

// Drags the right edge of the header item by posted mouse messages and expects the column to
// follow.
TEST_F(ReportCtrl, DividerDragWidensTheTitles)
{
    CFlatHeaderCtrl* header = report.GetHeaderCtrl();
    ASSERT_TRUE(report.DefineColumn(0, "Time", 100));
    CRect item;
    header->GetItemRect(0, &item);
    ASSERT_EQ(item.Width(), 100);
    const int y = item.Height() / 2;
    // Takes hold one pixel inside the right edge and lets go 49 pixels beyond it, a movement of
    // 50, so the width goes from 100 to 150.
    header->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.right - 1, y));
    header->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(item.right + 49, y));
    header->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(item.right + 49, y));
    ASSERT_TRUE(PumpUntil([&] { return report.GetColumnWidth(0) == 150; }, 3000))
        << "width " << report.GetColumnWidth(0);
}

// Captures the header's own window, so the coordinates start at its corner. The top pixel line
// must be the button face colour and the bottom one its shadow, over the full width.
TEST_F(ReportCtrl, FlatHeaderInSystemColours)
{
    CFlatHeaderCtrl* header = report.GetHeaderCtrl();
    header->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_TRUE(shot.Capture(header->m_hWnd));
    EXPECT_TRUE(shot.AllColor(CRect(0, 0, shot.Width(), 1), ::GetSysColor(COLOR_BTNFACE)))
        << shot.SaveForFailure("report_header");
    EXPECT_TRUE(shot.AllColor(CRect(0, shot.Height() - 1, shot.Width(), shot.Height()), ::GetSysColor(COLOR_BTNSHADOW)))
        << shot.SaveForFailure("report_header_bottom");
}

}  // namespace
