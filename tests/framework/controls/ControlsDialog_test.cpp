/*
 * Tests controls that a dialog template makes and data exchange binds to C++ objects: a list with
 * its own row height, a scroll bar, two date pickers and a month calendar. The fixture makes just
 * the frame; each test creates the modeless dialog itself, so that it can first fill the members
 * that creation sends to the pickers. UpdateData(TRUE) brings the values back, while raw messages
 * to the pickers check each direction without relying on the other.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tests/framework/controls/ControlsDialogTestResource.h"
#include "tests/framework/window/TestWindows.h"

namespace {

// An owner-drawn report list whose class sets the row height, as the
// site trees' tree grid does.
class CMeasuredList : public CListCtrl {
public:
    // Has to differ from the height the list would take by itself, or the row test would prove
    // nothing.
    static constexpr UINT kRowHeight = 26;
    int measured = 0;

    // Windows sends WM_MEASUREITEM to the list's parent; the reflect entry in the message map
    // brings it back here.
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
    {
        ++measured;
        lpMeasureItemStruct->itemHeight = kRowHeight;
    }
    // Empty because the tests look at where the rows are, not at their pixels.
    void DrawItem(LPDRAWITEMSTRUCT) override {}

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMeasuredList, CListCtrl)
    ON_WM_MEASUREITEM_REFLECT()
END_MESSAGE_MAP()

// A modeless dialog whose controls come from the template and are bound
// by data exchange.
class CControlsDlg : public CDialog {
public:
    CControlsDlg() : CDialog(IDD_CONTROLS) {}

    CMeasuredList m_rows;
    CScrollBar m_range;
    CMonthCalCtrl m_days;
    CTime m_from;
    COleDateTime m_to;
    CScrollBar* scrolledBar = nullptr;
    // SB_LINELEFT is 0, so a start value of 0 would look like the click's notice.
    UINT scrollCode = 0xFFFF;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        // The first exchange, during creation, attaches the objects to the template's windows;
        // before that m_rows gets none of the list's messages.
        DDX_Control(pDX, IDC_ROWS, m_rows);
        DDX_Control(pDX, IDC_RANGE, m_range);
        DDX_Control(pDX, IDC_DAYS, m_days);
        DDX_DateTimeCtrl(pDX, IDC_FROM, m_from);
        DDX_DateTimeCtrl(pDX, IDC_TO, m_to);
    }
    afx_msg void OnHScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar)
    {
        // Letting the button go sends SB_ENDSCROLL as well, which would overwrite the code the
        // test checks.
        if (scrolledBar)
            return;  // the first notice is the click's
        scrolledBar = pScrollBar;
        scrollCode = nSBCode;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CControlsDlg, CDialog)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

SYSTEMTIME PickerTime(CDialog& dlg, int id)
{
    // Stays all zero if the picker is missing or has no date, so the caller's comparison of the
    // year fails.
    SYSTEMTIME shown = {};
    ::SendMessageA(::GetDlgItem(dlg.m_hWnd, id), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown));
    return shown;
}

void SetPickerTime(CDialog& dlg, int id, SYSTEMTIME time)
{
    ::SendMessageA(::GetDlgItem(dlg.m_hWnd, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

class ControlsInDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The template's window classes must be registered before a dialog uses them, or its
        // creation fails: the list is in the first set, the pickers and the calendar in the
        // second.
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
        ::InitCommonControlsEx(&controls);
    }
    void SetUp() override { ASSERT_TRUE(CreateTestFrame(frame, 480, 360)); }
    void TearDown() override
    {
        // A test can stop before its dialog exists, so the window may be null.
        if (dlg.m_hWnd)
            dlg.DestroyWindow();
        frame.DestroyWindow();
        AfxDeleteTempObjects();
    }

    CWnd frame;
    CControlsDlg dlg;
};

TEST_F(ControlsInDialog, OwnerDrawnRowsOfATemplateListAreMeasuredByTheirClass)
{
    // The list measured its rows while the dialog was made, before the
    // class had it: binding it asks again.
    ASSERT_TRUE(dlg.Create(IDD_CONTROLS, &frame));
    EXPECT_GE(dlg.m_rows.measured, 1);
    dlg.m_rows.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    dlg.m_rows.InsertItem(0, "first");
    dlg.m_rows.InsertItem(1, "second");
    // The difference of the two tops is the row height, whatever the header above takes up.
    CRect first, second;
    ASSERT_TRUE(dlg.m_rows.GetItemRect(0, &first, LVIR_BOUNDS));
    ASSERT_TRUE(dlg.m_rows.GetItemRect(1, &second, LVIR_BOUNDS));
    EXPECT_EQ(second.top - first.top, static_cast<int>(CMeasuredList::kRowHeight));
}

TEST_F(ControlsInDialog, ScrollBarKeepsPageAndLimitAndTellsItsParent)
{
    ASSERT_TRUE(dlg.Create(IDD_CONTROLS, &frame));
    SCROLLINFO info = {};
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 1000;
    info.nPage = 100;
    info.nPos = 950;
    dlg.m_range.SetScrollInfo(&info);
    // The last position that still shows a full page: 1000 - (100 - 1) = 901. The 950 asked for is
    // cut back to it.
    EXPECT_EQ(dlg.m_range.GetScrollLimit(), 901);
    EXPECT_EQ(dlg.m_range.GetScrollPos(), 901) << "the thumb stops at the limit";

    // A click on the left arrow, as the operator's arrives.
    CRect bar;
    dlg.m_range.GetClientRect(&bar);
    LPARAM arrow = MAKELPARAM(3, bar.Height() / 2);
    // Posted, because the scroll bar runs its own message loop while the button is down; the
    // button-up must already be queued to end it.
    dlg.m_range.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, arrow);
    dlg.m_range.PostMessage(WM_LBUTTONUP, 0, arrow);
    ASSERT_TRUE(PumpUntil([&] { return dlg.scrolledBar != nullptr; }));
    EXPECT_EQ(dlg.scrolledBar, &dlg.m_range) << "the handler gets the dialog's own scroll bar object";
    EXPECT_EQ(dlg.scrollCode, static_cast<UINT>(SB_LINELEFT));
}

TEST_F(ControlsInDialog, DateTimePickersExchangeCTimeAndOleDates)
{
    // Set before Create, whose exchange copies the members into the pickers.
    dlg.m_from = CTime(2023, 7, 1, 8, 30, 0);
    dlg.m_to = COleDateTime(1999, 12, 31, 23, 59, 58);
    ASSERT_TRUE(dlg.Create(IDD_CONTROLS, &frame));
    SYSTEMTIME from = PickerTime(dlg, IDC_FROM);
    EXPECT_EQ(from.wYear, 2023);
    EXPECT_EQ(from.wMonth, 7);
    EXPECT_EQ(from.wDay, 1);
    EXPECT_EQ(from.wHour, 8);
    EXPECT_EQ(from.wMinute, 30);
    SYSTEMTIME to = PickerTime(dlg, IDC_TO);
    EXPECT_EQ(to.wYear, 1999);
    EXPECT_EQ(to.wDay, 31);
    // An OLE date holds the time as a fraction of a day, so a careless conversion could show 57
    // here.
    EXPECT_EQ(to.wSecond, 58);

    // The third number is the day of the week: Thursday, 29 February 2024, 13:45:10. The members
    // keep their old values until UpdateData(TRUE).
    SetPickerTime(dlg, IDC_FROM, {2024, 2, 4, 29, 13, 45, 10, 0});
    SetPickerTime(dlg, IDC_TO, {2000, 1, 6, 1, 0, 0, 1, 0});
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_from.GetYear(), 2024);
    EXPECT_EQ(dlg.m_from.GetMonth(), 2);
    EXPECT_EQ(dlg.m_from.GetDay(), 29);
    EXPECT_EQ(dlg.m_from.GetHour(), 13);
    EXPECT_EQ(dlg.m_from.GetSecond(), 10);
    EXPECT_EQ(dlg.m_to.GetYear(), 2000);
    EXPECT_EQ(dlg.m_to.GetMonth(), 1);
    EXPECT_EQ(dlg.m_to.GetSecond(), 1);
}

TEST_F(ControlsInDialog, MonthCalendarSelectsARangeOfDays)
{
    ASSERT_TRUE(dlg.Create(IDD_CONTROLS, &frame));
    // One day, from and to that day, as the time panel shows the clock.
    ASSERT_TRUE(dlg.m_days.SetSelRange(COleDateTime(2023, 3, 14, 9, 0, 0), COleDateTime(2023, 3, 14, 9, 0, 0)));
    COleDateTime first, last;
    ASSERT_TRUE(dlg.m_days.GetSelRange(first, last));
    EXPECT_EQ(first.GetYear(), 2023);
    EXPECT_EQ(first.GetMonth(), 3);
    EXPECT_EQ(first.GetDay(), 14);
    EXPECT_EQ(last.GetDay(), 14);

    // Four days across the end of a year, within the seven a month calendar allows by default.
    // This goes through the CTime overloads, the part above through the COleDateTime ones.
    ASSERT_TRUE(dlg.m_days.SetSelRange(CTime(2022, 12, 30, 12, 0, 0), CTime(2023, 1, 2, 12, 0, 0)));
    CTime from, to;
    ASSERT_TRUE(dlg.m_days.GetSelRange(from, to));
    EXPECT_EQ(from.GetYear(), 2022);
    EXPECT_EQ(from.GetDay(), 30);
    EXPECT_EQ(to.GetYear(), 2023);
    EXPECT_EQ(to.GetMonth(), 1);
    EXPECT_EQ(to.GetDay(), 2);
}

}  // namespace
