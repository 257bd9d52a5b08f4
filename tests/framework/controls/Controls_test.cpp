/*
 * Exercises the framework's control, menu and image list wrappers against real windows: a test
 * creates a control in a shared frame window, drives it through the wrapper and reads the state
 * back from the control. Where looks matter, a window capture is checked pixel by pixel, after a
 * wait for painting wherever the test class draws the item itself. Controls are locals of the test
 * body, so their objects are gone before TearDown destroys the frame they were created in. Two
 * small classes override DrawItem and record what they were asked to paint.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tests/framework/controls/ControlsTestResource.h"
#include "tests/framework/window/TestWindows.h"

#include <initializer_list>
#include <vector>

namespace {

// Each test gets a frame window for its controls, and common controls are
// registered once as the application's start would do.
class Controls : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The window classes have to be registered
    // before a Create call names one: the date classes serve the picker and the calendar, the
    // internet classes the IP address field.
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES | ICC_DATE_CLASSES |
                                                               ICC_INTERNET_CLASSES | ICC_STANDARD_CLASSES};
        ::InitCommonControlsEx(&controls);
    }
    // A fatal failure here keeps the test body from running, so the bodies may take the frame for
    // granted. TearDown still runs in that case.
    void SetUp() override { ASSERT_TRUE(CreateTestFrame(frame, 480, 360)); }
    void TearDown() override
    {
        frame.DestroyWindow();
        // Wrappers obtained from a raw handle, as CDC::FromHandle returns them, are temporary.
        // They are dropped between tests, so no test may keep such a pointer beyond its own body.
        AfxDeleteTempObjects();
    }

    CWnd frame;
    // In client coordinates of the frame, 290 wide and 190 high. Some tests calculate with this
    // width, so a change moves their probe points too.
    const CRect place{10, 10, 300, 200};
};

TEST_F(Controls, ButtonCheckStates)
{
    CButton check;
    ASSERT_TRUE(check.Create("Check", WS_VISIBLE | BS_AUTO3STATE, CRect(10, 10, 120, 30), &frame, 1));
    // The low four bits hold the button type; the mask drops the other style bits before the
    // comparison.
    EXPECT_EQ(check.GetButtonStyle() & 0x0F, static_cast<UINT>(BS_AUTO3STATE));
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    check.SetCheck(BST_INDETERMINATE);
    EXPECT_EQ(check.GetCheck(), BST_INDETERMINATE);
    // An automatic three-state box goes from unchecked to checked to indeterminate and back, so
    // one click from indeterminate ends at unchecked.
    check.SendMessage(BM_CLICK);  // the control's own cycle
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
}

TEST_F(Controls, EditTextSelectionAndLimit)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, place, &frame, 2));
    edit.SetWindowText("first\r\nsecond");
    EXPECT_EQ(edit.GetLineCount(), 2);
    // "first" takes 5 characters and the line break 2, so the second line starts at index 7.
    EXPECT_EQ(edit.LineIndex(1), 7);
    // EM_GETLINE writes no terminating null. The zero-filled buffer supplies it, which lets the
    // text be compared as a string.
    char line[32] = {};
    EXPECT_EQ(edit.GetLine(1, line, sizeof(line)), 6);
    EXPECT_STREQ(line, "second");
    edit.SetSel(0, 5);
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    // Characters 0 to 4 are selected and get replaced; the line break at 5 and 6 lies outside the
    // selection and stays.
    edit.ReplaceSel("1st");
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, "1st\r\nsecond");
    // Emptied first so that the whole limit is free: of the six characters inserted below, four
    // fit and the rest is cut off.
    edit.SetWindowText("");
    edit.LimitText(4);
    EXPECT_EQ(edit.GetLimitText(), 4u);
    edit.ReplaceSel("abcdef");
    edit.GetWindowText(text);
    EXPECT_EQ(text, "abcd");
}

TEST_F(Controls, ComboBoxItemsAndData)
{
    CComboBox combo;
    // Without CBS_SORT the items stay in the order they are added, which the fixed indexes below
    // depend on.
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, place, &frame, 3));
    EXPECT_EQ(combo.AddString("alpha"), 0);
    EXPECT_EQ(combo.AddString("beta"), 1);
    EXPECT_EQ(combo.InsertString(0, "zero"), 0);
    EXPECT_EQ(combo.GetCount(), 3);
    // Needs 45 bits, so a path that passes item data through a 32-bit type would lose the upper
    // part.
    const DWORD_PTR wide = static_cast<DWORD_PTR>(0x123456789ABCull);
    // Inserting "zero" at the front moved the others up: the order is now zero, alpha, beta, and
    // index 2 is "beta".
    combo.SetItemData(2, wide);
    EXPECT_EQ(combo.GetItemData(2), wide) << "item data keeps all 64 bits";
    // A start index of -1 makes the search begin at the first item.
    EXPECT_EQ(combo.FindStringExact(-1, "beta"), 2);
    EXPECT_EQ(combo.FindStringExact(-1, "gamma"), CB_ERR);
    combo.SetCurSel(1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    CString text;
    combo.GetLBText(1, text);
    EXPECT_EQ(text, "alpha");
    // Index 7 does not exist. The string still holds "alpha" from the read before, so an empty
    // result shows that a failed read clears it.
    combo.GetLBText(7, text);
    EXPECT_TRUE(text.IsEmpty());
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
}

TEST_F(Controls, ListBoxSelectionAndText)
{
    CListBox list;
    // SetSel works on multiple-selection list boxes, hence LBS_EXTENDEDSEL. LBS_SORT is left out
    // to keep the insertion order.
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_NOTIFY | LBS_EXTENDEDSEL, place, &frame, 4));
    for (LPCSTR item : {"one", "two", "three"})
        list.AddString(item);
    list.SetSel(0, TRUE);
    list.SetSel(2, TRUE);
    EXPECT_EQ(list.GetSelCount(), 2);
    // Has room for more than the two selected items, so the returned number is the count really
    // copied, not the size of the buffer.
    int selected[4] = {};
    ASSERT_EQ(list.GetSelItems(4, selected), 2);
    EXPECT_EQ(selected[0], 0);
    EXPECT_EQ(selected[1], 2);
    CString text;
    list.GetText(2, text);
    EXPECT_EQ(text, "three");
    list.GetText(9, text);  // no such item
    EXPECT_TRUE(text.IsEmpty());
    list.SetItemDataPtr(1, &frame);
    EXPECT_EQ(list.GetItemDataPtr(1), &frame);
}

// Sort callback for SortItems. It receives the data values of two items, not their indexes, and a
// negative result puts the first one ahead. With a = 100 and b = 102 it returns 1, so 102 comes
// first; equal values give 0.
int CALLBACK ByDataDescending(LPARAM a, LPARAM b, LPARAM)
{
    return a < b ? 1 : a > b ? -1 : 0;
}

TEST_F(Controls, ListCtrlReportColumnsItemsAndSubItemRects)
{
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, place, &frame, 5));
    EXPECT_EQ(list.InsertColumn(0, "Name", LVCFMT_LEFT, 80), 0);
    EXPECT_EQ(list.InsertColumn(1, "Address", LVCFMT_LEFT, 100), 1);
    EXPECT_EQ(list.InsertColumn(2, "Port", LVCFMT_RIGHT, 50), 2);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 3);
    EXPECT_EQ(list.GetColumnWidth(1), 100);

    const char* names[] = {"gate", "lobby", "yard"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.InsertItem(i, names[i]), i);
        list.SetItemText(i, 1, "10.0.0.1");
        // Gives gate 100, lobby 101 and yard 102. The sort further down compares these numbers,
        // not the names.
        list.SetItemData(i, static_cast<DWORD_PTR>(100 + i));
    }
    list.SetItemText(1, 2, "8000");
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(1, 0), "lobby");
    EXPECT_EQ(list.GetItemText(1, 2), "8000");
    EXPECT_EQ(list.GetItemData(2), 102u);

    // Far longer than an ordinary cell text, so reading it back takes a buffer that fits the text
    // instead of a small fixed one.
    CString longText('x', 600);
    list.SetItemText(0, 1, longText);
    EXPECT_EQ(list.GetItemText(0, 1), longText) << "long texts come back whole";

    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The mask limits the comparison to the two styles just set, whatever else the control may
    // report.
    EXPECT_EQ(list.GetExtendedStyle() & (LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES),
              static_cast<DWORD>(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));

    CRect cell;
    // Item 1, column 1. With column widths of 80 and 100 the cell reaches from x = 80 to 180, and
    // its top has to agree with the row's own rectangle.
    ASSERT_TRUE(list.GetSubItemRect(1, 1, LVIR_BOUNDS, cell));
    EXPECT_EQ(cell.left, 80) << "the second column starts after the first's width";
    EXPECT_EQ(cell.Width(), 100);
    CRect row;
    ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_BOUNDS));
    EXPECT_EQ(cell.top, row.top);
    EXPECT_EQ(list.HitTest(cell.CenterPoint()), 1);

    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    std::vector<int> selected;
    // GetNextSelectedItem returns the item at the position and moves the position on; a null
    // position ends the walk.
    for (POSITION pos = list.GetFirstSelectedItemPosition(); pos;)
        selected.push_back(list.GetNextSelectedItem(pos));
    EXPECT_EQ(selected, (std::vector<int>{0, 2}));

    // By descending data the order becomes yard (102), lobby (101), gate (100), so first and last
    // have changed places.
    ASSERT_TRUE(list.SortItems(&ByDataDescending, 0));
    EXPECT_EQ(list.GetItemText(0, 0), "yard");
    EXPECT_EQ(list.GetItemText(2, 0), "gate");

    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4));
    list.SetImageList(&images, LVSIL_SMALL);
    EXPECT_EQ(list.GetImageList(LVSIL_SMALL)->m_hImageList, images.m_hImageList);
    // A list control created without LVS_SHAREIMAGELISTS destroys its image lists along with
    // itself. Taking this one out again leaves its handle to the local object alone.
    list.SetImageList(nullptr, LVSIL_SMALL);
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemCount(), 2);
}

// Counts the rows it paints; each row's rectangle spans the report.
class CCountingList : public CListCtrl {
public:
    // Grows at every repaint, so a row can be in it more than once. Code that waits on its size
    // should ask for at least a number, not for an exact one.
    std::vector<UINT> paintedRows;
    // An owner-drawn control's WM_DRAWITEM goes to its parent window; this override sees it once
    // the parent has handed it back to the control. Even rows come out blue and odd rows green,
    // which lets a single pixel tell neighbouring rows apart.
    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        paintedRows.push_back(item->itemID);
        CDC* dc = CDC::FromHandle(item->hDC);
        dc->FillSolidRect(&item->rcItem, item->itemID % 2 ? RGB(0, 128, 0) : RGB(0, 0, 128));
    }
};

TEST_F(Controls, OwnerDrawnListPaintsRowsThroughReflection)
{
    CCountingList list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER, place, &frame, 6));
    // As wide as the control, so the middle of a row's rectangle lies on painted ground.
    list.InsertColumn(0, "Only", LVCFMT_LEFT, place.Width());
    list.InsertItem(0, "a");
    list.InsertItem(1, "b");
    list.UpdateWindow();
    // The captured pixels mean something only after both rows have been drawn, so the test waits
    // for two paint calls first.
    ASSERT_TRUE(PumpUntil([&] { return list.paintedRows.size() >= 2; }));
    CRect second;
    list.GetItemRect(1, &second, LVIR_BOUNDS);
    CWindowCapture capture;
    ASSERT_TRUE(capture.Capture(list.m_hWnd));
    CPoint middle = second.CenterPoint();
    // Row 1 is odd and therefore green. What follows the << runs just when the expectation fails,
    // so a passing run saves no picture.
    EXPECT_EQ(capture.Pixel(middle.x, middle.y), RGB(0, 128, 0))
        << "see " << capture.SaveForFailure("OwnerDrawnListPaintsRowsThroughReflection");
}

TEST_F(Controls, TreeCtrlHierarchyAndData)
{
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, place, &frame, 7));
    HTREEITEM site = tree.InsertItem("Site");
    HTREEITEM first = tree.InsertItem("Recorder 1", site);
    // 1 is the normal image and 2 the one for the selected state. The tree has no image list here;
    // the indexes are simply stored and read back.
    HTREEITEM second = tree.InsertItem("Recorder 2", 1, 2, site);
    HTREEITEM channel = tree.InsertItem("Channel 1", first);
    ASSERT_TRUE(site && first && second && channel);
    EXPECT_EQ(tree.GetCount(), 4u);
    EXPECT_EQ(tree.GetRootItem(), site);
    EXPECT_EQ(tree.GetChildItem(site), first);
    EXPECT_EQ(tree.GetNextSiblingItem(first), second);
    EXPECT_EQ(tree.GetParentItem(channel), first);
    EXPECT_TRUE(tree.ItemHasChildren(first));
    EXPECT_EQ(tree.GetItemText(second), "Recorder 2");
    int image = -1, selectedImage = -1;
    tree.GetItemImage(second, image, selectedImage);
    EXPECT_EQ(image, 1);
    EXPECT_EQ(selectedImage, 2);
    tree.SetItemData(channel, 77);
    EXPECT_EQ(tree.GetItemData(channel), 77u);
    tree.SetItemText(channel, "Door");
    EXPECT_EQ(tree.GetItemText(channel), "Door");
    // Also puts the second recorder on view: GetItemRect, used below, fails for an item inside a
    // collapsed parent.
    tree.Expand(site, TVE_EXPAND);
    EXPECT_TRUE(tree.GetItemState(site, TVIS_EXPANDED) & TVIS_EXPANDED);
    tree.SelectItem(second);
    EXPECT_EQ(tree.GetSelectedItem(), second);
    CRect rect;
    // TRUE asks for the rectangle of the text alone, so its centre is a point on the label and not
    // in the empty part of the row.
    ASSERT_TRUE(tree.GetItemRect(second, &rect, TRUE));
    EXPECT_EQ(tree.HitTest(rect.CenterPoint()), second);
    // Takes "Channel 1" with it and leaves the site and the second recorder, 4 - 2 = 2. The
    // handles first and channel are invalid from here on.
    tree.DeleteItem(first);
    EXPECT_EQ(tree.GetCount(), 2u) << "an item goes with its children";
}

TEST_F(Controls, TabHeaderSliderSpinProgress)
{
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_VISIBLE, place, &frame, 8));
    tabs.InsertItem(0, "General");
    tabs.InsertItem(1, "Network");
    tabs.InsertItem(2, "Disk");
    EXPECT_EQ(tabs.GetItemCount(), 3);
    tabs.SetCurSel(2);
    EXPECT_EQ(tabs.GetCurSel(), 2);
    CRect tab;
    EXPECT_TRUE(tabs.GetItemRect(1, &tab));
    EXPECT_GT(tab.Width(), 0);

    CHeaderCtrl header;
    ASSERT_TRUE(header.Create(WS_VISIBLE | HDS_HORZ, CRect(10, 220, 300, 240), &frame, 9));
    HDITEMA item = {};
    // The mask names the members that are filled in; the control ignores the others.
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.cxy = 70;
    // The structure has a non-const pointer because it serves for reading texts too. Inserting
    // does not write through it.
    item.pszText = const_cast<LPSTR>("Time");
    EXPECT_EQ(header.InsertItem(0, &item), 0);
    EXPECT_EQ(header.GetItemCount(), 1);
    CRect column;
    ASSERT_TRUE(header.GetItemRect(0, &column));
    EXPECT_EQ(column.Width(), 70);

    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE | TBS_HORZ, CRect(10, 250, 200, 280), &frame, 10));
    slider.SetRange(0, 100, TRUE);
    slider.SetPos(40);
    EXPECT_EQ(slider.GetPos(), 40);
    // Lies above the range of 0 to 100, so the control moves it to the nearest end.
    slider.SetPos(200);
    EXPECT_EQ(slider.GetPos(), 100) << "the control keeps its range";

    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_VISIBLE | UDS_SETBUDDYINT, CRect(210, 250, 230, 280), &frame, 11));
    spin.SetRange32(-10, 10);
    // Start values that differ from the expected range, so the checks below prove that both were
    // written.
    int lower = 0, upper = 0;
    spin.GetRange32(lower, upper);
    EXPECT_EQ(lower, -10);
    EXPECT_EQ(upper, 10);
    spin.SetPos32(-7);
    EXPECT_EQ(spin.GetPos32(), -7);

    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_VISIBLE, CRect(10, 290, 300, 310), &frame, 12));
    progress.SetRange32(0, 1000);
    progress.SetPos(250);
    progress.SetStep(10);
    // Position 250 plus a step of 10 gives 260, while the call itself hands back the 250 from
    // before the step.
    EXPECT_EQ(progress.StepIt(), 250) << "StepIt returns the previous position";
    EXPECT_EQ(progress.GetPos(), 260);
    int low = -1, high = -1;
    progress.GetRange(low, high);
    EXPECT_EQ(high, 1000);
}

TEST_F(Controls, AddressDateAndCalendar)
{
    CIPAddressCtrl address;
    ASSERT_TRUE(address.Create(WS_VISIBLE, CRect(10, 10, 200, 30), &frame, 13));
    address.SetAddress(192, 168, 1, 20);
    BYTE a = 0, b = 0, c = 0, d = 0;
    // The result is the number of fields that are filled in, so a complete address gives 4.
    EXPECT_EQ(address.GetAddress(a, b, c, d), 4);
    EXPECT_EQ(a, 192);
    EXPECT_EQ(b, 168);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(d, 20);
    DWORD packed = 0;
    address.GetAddress(packed);
    // 192 is C0, 168 is A8, 1 is 01 and 20 is 14 in hexadecimal, joined in the order in which they
    // are read.
    EXPECT_EQ(packed, 0xC0A80114u) << "first field in the high byte";
    address.ClearAddress();
    EXPECT_TRUE(address.IsBlank());

    CDateTimeCtrl picker;
    ASSERT_TRUE(picker.Create(WS_VISIBLE | DTS_SHORTDATEFORMAT, CRect(10, 40, 200, 60), &frame, 14));
    // The third member is the day of the week, before the day of the month: Thursday, 29 February
    // 2024, 13:45:10. A date that exists only in leap years shows that no part is adjusted on the
    // way.
    SYSTEMTIME leap = {2024, 2, 4, 29, 13, 45, 10, 0};
    ASSERT_TRUE(picker.SetTime(&leap));
    SYSTEMTIME back = {};
    EXPECT_EQ(picker.GetTime(&back), static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(back.wYear, 2024);
    EXPECT_EQ(back.wMonth, 2);
    EXPECT_EQ(back.wDay, 29);
    // The format displays just the date, yet the control keeps the time of day it was given.
    EXPECT_EQ(back.wHour, 13);
    EXPECT_EQ(back.wMinute, 45);
    CTime when(2023, 7, 1, 8, 30, 0);
    ASSERT_TRUE(picker.SetTime(&when));
    CTime read;
    EXPECT_EQ(picker.GetTime(read), static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(read.GetYear(), 2023);
    EXPECT_EQ(read.GetMonth(), 7);
    // The hour comes back as it was set, so the way through CTime and SYSTEMTIME adds no time zone
    // shift.
    EXPECT_EQ(read.GetHour(), 8);

    CMonthCalCtrl calendar;
    ASSERT_TRUE(calendar.Create(WS_VISIBLE, CRect(10, 70, 250, 250), &frame, 15));
    SYSTEMTIME day = {2022, 12, 0, 24, 0, 0, 0, 0};
    ASSERT_TRUE(calendar.SetCurSel(&day));
    SYSTEMTIME chosen = {};
    ASSERT_TRUE(calendar.GetCurSel(&chosen));
    EXPECT_EQ(chosen.wYear, 2022);
    EXPECT_EQ(chosen.wMonth, 12);
    EXPECT_EQ(chosen.wDay, 24);
}

TEST_F(Controls, ToolTipToolsAndTexts)
{
    CButton button;
    ASSERT_TRUE(button.Create("Tip", WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 100, 40), &frame, 16));
    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&frame));
    ASSERT_TRUE(tips.AddTool(&button, "Starts playback"));
    EXPECT_EQ(tips.GetToolCount(), 1);
    CString text;
    tips.GetText(text, &button);
    EXPECT_EQ(text, "Starts playback");
    // The tool is identified by its window, so a new text replaces the old one and no second tool
    // appears.
    tips.UpdateTipText("Stops playback", &button);
    tips.GetText(text, &button);
    EXPECT_EQ(text, "Stops playback");
    tips.DelTool(&button);
    EXPECT_EQ(tips.GetToolCount(), 0);
    tips.DestroyWindow();
}

TEST_F(Controls, ImageListImagesDrawingAndDragging)
{
    // Two 16x16 images side by side: red, then blue.
    CClientDC screen(&frame);
    CBitmap strip;
    // Made from the window's DC: a new memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that would lose the colours.
    ASSERT_TRUE(strip.CreateCompatibleBitmap(&screen, 32, 16));
    {
        CDC memory;
        ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
        CBitmap* old = memory.SelectObject(&strip);
        memory.FillSolidRect(0, 0, 16, 16, RGB(255, 0, 0));
        memory.FillSolidRect(16, 0, 16, 16, RGB(0, 0, 255));
        // A bitmap still selected into a DC cannot be used by the image list, so the strip is
        // released before Add.
        memory.SelectObject(old);
    }
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32, 0, 4));
    // Add cuts the 32 pixel wide strip into images of the list's width, so one call adds two, and
    // returns the index of the first. No mask is given.
    EXPECT_EQ(images.Add(&strip, static_cast<CBitmap*>(nullptr)), 0);
    EXPECT_EQ(images.GetImageCount(), 2);

    CDC target;
    ASSERT_TRUE(target.CreateCompatibleDC(&screen));
    CBitmap canvas;
    ASSERT_TRUE(canvas.CreateCompatibleBitmap(&screen, 16, 16));
    CBitmap* old = target.SelectObject(&canvas);
    ASSERT_TRUE(images.Draw(&target, 1, CPoint(0, 0), ILD_NORMAL));
    EXPECT_EQ(target.GetPixel(8, 8), RGB(0, 0, 255));
    // The canvas is declared after the DC and destroyed before it. A bitmap that is still selected
    // cannot be deleted, so the old one goes back first.
    target.SelectObject(old);

    // Dragging has a fixed order: BeginDrag builds the drag image, DragEnter shows it in a window,
    // DragMove shifts it, DragLeave takes it off that window and EndDrag frees it. The second
    // argument is the grip point inside the image.
    ASSERT_TRUE(images.BeginDrag(0, CPoint(4, 4)));
    EXPECT_TRUE(CImageList::DragEnter(&frame, CPoint(20, 20)));
    EXPECT_TRUE(CImageList::DragMove(CPoint(40, 40)));
    CPoint at, hotSpot;
    EXPECT_NE(CImageList::GetDragImage(&at, &hotSpot), nullptr);
    EXPECT_TRUE(CImageList::DragLeave(&frame));
    CImageList::EndDrag();
}

TEST_F(Controls, MenuFromResourceAndPopup)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDM_CONTEXT));
    // The loaded resource is a menu bar, and its entry 0 opens the popup. The popup belongs to the
    // menu and goes with it.
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetMenuItemCount(), 2u);
    EXPECT_EQ(popup->GetMenuItemID(1), static_cast<UINT>(ID_SECOND_ITEM));
    CString label;
    popup->GetMenuString(ID_FIRST_ITEM, label, MF_BYCOMMAND);
    // The ampersand is part of the stored text; it marks the access key and is not removed on
    // reading.
    EXPECT_EQ(label, "&First");
    popup->CheckMenuItem(ID_SECOND_ITEM, MF_BYCOMMAND | MF_CHECKED);
    EXPECT_TRUE(popup->GetMenuState(ID_SECOND_ITEM, MF_BYCOMMAND) & MF_CHECKED);
    popup->EnableMenuItem(ID_FIRST_ITEM, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_TRUE(popup->GetMenuState(ID_FIRST_ITEM, MF_BYCOMMAND) & MF_GRAYED);

    CMenu built;
    ASSERT_TRUE(built.CreatePopupMenu());
    built.AppendMenu(MF_STRING, 41, "Open");
    built.AppendMenu(MF_SEPARATOR);
    // By position 0 it goes before "Open", which gives New, Open, separator. The separator counts
    // as an item, hence three.
    built.InsertMenu(0, MF_BYPOSITION | MF_STRING, 40, "New");
    EXPECT_EQ(built.GetMenuItemCount(), 3u);
    EXPECT_EQ(built.GetMenuItemID(0), 40u);
    EXPECT_TRUE(built.DeleteMenu(40, MF_BYCOMMAND));
    EXPECT_EQ(built.GetMenuItemID(0), 41u);
}

// Paints a red face with a green square in the middle, and remembers what
// the parent's WM_DRAWITEM said.
class CColorButton : public CButton {
public:
    int draws = 0;
    UINT controlId = 0;
    CRect itemRect;
    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        ++draws;
        controlId = item->CtlID;
        itemRect = item->rcItem;
        CDC* dc = CDC::FromHandle(item->hDC);
        CRect face(item->rcItem);
        dc->FillSolidRect(&face, RGB(255, 0, 0));
        CRect middle = face;
        // Takes a quarter off each side and leaves the middle half: for a face of 100 by 60 that
        // is 25 and 15, so the square covers (25, 15) to (75, 45). The owner-drawn button test
        // repeats this sum to know where to look.
        middle.DeflateRect(face.Width() / 4, face.Height() / 4);
        CBrush green(RGB(0, 255, 0));
        dc->FillRect(&middle, &green);
    }
};

TEST_F(Controls, OwnerDrawnButtonIsPaintedAndCaptured)
{
    CColorButton button;
    const CRect where(40, 30, 140, 90);
    ASSERT_TRUE(button.Create("", WS_VISIBLE | BS_OWNERDRAW, where, &frame, 17));
    frame.UpdateWindow();
    ASSERT_TRUE(PumpUntil([&] { return button.draws > 0; }));
    EXPECT_EQ(button.controlId, 17u);
    // The rectangle is in the button's own coordinates and starts at 0, 0, although the button
    // sits at 40, 30 in the frame.
    EXPECT_EQ(button.itemRect, CRect(0, 0, where.Width(), where.Height()));

    CWindowCapture capture;
    ASSERT_TRUE(capture.Capture(frame.m_hWnd));
    CRect middle = where;
    middle.DeflateRect(where.Width() / 4, where.Height() / 4);
    // With the button at (40, 30, 140, 90) the middle is (65, 45, 115, 75), and this band takes
    // the red part from x = 40 to 65 over the full height.
    CRect leftBand(where.left, where.top, middle.left, where.bottom);
    // Besides the two areas it probes one pixel on either side of the button, x = 39 and x = 140.
    // The right edge of a rectangle is exclusive, so 140 is already outside, and red there would
    // mean painting past the border.
    bool ok = capture.AllColor(middle, RGB(0, 255, 0)) && capture.AllColor(leftBand, RGB(255, 0, 0)) &&
              capture.Pixel(where.left - 1, where.top) != RGB(255, 0, 0) &&
              capture.Pixel(where.right, where.bottom - 1) != RGB(255, 0, 0);
    EXPECT_TRUE(ok) << "see " << capture.SaveForFailure("OwnerDrawnButtonIsPaintedAndCaptured");
}

// A strip of 16x16 images in solid colours, image n in colours[n].
void FillImages(CImageList& images, CWnd& wnd, std::initializer_list<COLORREF> colours)
{
    CClientDC screen(&wnd);
    CBitmap strip;
    int count = static_cast<int>(colours.size());
    // A failed ASSERT returns from this function, not from the calling test, and it compiles only
    // because the function returns void.
    ASSERT_TRUE(strip.CreateCompatibleBitmap(&screen, 16 * count, 16));
    {
        CDC memory;
        ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
        CBitmap* old = memory.SelectObject(&strip);
        int x = 0;
        for (COLORREF colour : colours) {
            // Image n starts at x = 16 * n, so the third colour fills the columns 32 to 47.
            memory.FillSolidRect(x, 0, 16, 16, colour);
            x += 16;
        }
        memory.SelectObject(old);
    }
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32, 0, 4));
    // Index 0 holds for an image list that was just created, so callers pass an object without a
    // list in it.
    ASSERT_EQ(images.Add(&strip, static_cast<CBitmap*>(nullptr)), 0);
}

TEST_F(Controls, TreeStateImagesBoldItemsAndHitTests)
{
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, place,
                            &frame, 20));
    // State image 0 is never shown: 1 and 2 are the ones items name.
    CImageList states;
    FillImages(states, frame, {RGB(255, 255, 255), RGB(200, 0, 0), RGB(0, 150, 0)});
    tree.SetImageList(&states, TVSIL_STATE);
    // The handles are compared, since the wrapper returned need not be the same object as the
    // local one.
    EXPECT_EQ(tree.GetImageList(TVSIL_STATE)->GetSafeHandle(), states.GetSafeHandle());
    HTREEITEM group = tree.InsertItem("Group");
    HTREEITEM shown = tree.InsertItem("Shown", group);
    tree.SetItemState(group, INDEXTOSTATEIMAGEMASK(1), TVIS_STATEIMAGEMASK);
    // The state image number sits in bits 12 to 15, so 2 becomes 0x2000. The last argument names
    // the bits that may change, and one call sets image and bold together.
    tree.SetItemState(shown, INDEXTOSTATEIMAGEMASK(2) | TVIS_BOLD, TVIS_STATEIMAGEMASK | TVIS_BOLD);
    tree.Expand(group, TVE_EXPAND);
    EXPECT_EQ(tree.GetItemState(shown, TVIS_STATEIMAGEMASK) >> 12, 2u);
    EXPECT_TRUE(tree.GetItemState(shown, TVIS_BOLD) & TVIS_BOLD);
    EXPECT_FALSE(tree.GetItemState(group, TVIS_BOLD) & TVIS_BOLD);

    CRect label;
    ASSERT_TRUE(tree.GetItemRect(shown, &label, TRUE));
    UINT flags = 0;
    EXPECT_EQ(tree.HitTest(label.CenterPoint(), &flags), shown);
    EXPECT_TRUE(flags & TVHT_ONITEMLABEL);
    // With no normal image list, the 16 pixel state image stands directly before the text, and 8
    // pixels left of the label is its middle.
    CPoint icon(label.left - 8, label.CenterPoint().y);
    EXPECT_EQ(tree.HitTest(icon, &flags), shown);
    EXPECT_TRUE(flags & TVHT_ONITEMSTATEICON) << "flags " << flags;
    // Same row, at x = 280, far beyond the end of the short label: neither the text nor the icon
    // may be reported there.
    CPoint right(place.Width() - 10, label.CenterPoint().y);
    tree.HitTest(right, &flags);
    EXPECT_FALSE(flags & (TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON));

    // The state icon is drawn where the hit test finds it.
    tree.SelectItem(nullptr);
    // Paints at once, with the selection gone, so that the capture does not show an older state.
    tree.RedrawWindow();
    CWindowCapture capture;
    ASSERT_TRUE(capture.Capture(tree.m_hWnd));
    EXPECT_EQ(capture.Pixel(icon.x, icon.y), RGB(0, 150, 0)) << "see " << capture.SaveForFailure("TreeStateIcon");
}

TEST_F(Controls, ReportListSubItemHitTestDropHighlightAndDragImage)
{
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, place, &frame, 21));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 80);
    list.InsertColumn(1, "Address", LVCFMT_LEFT, 90);
    list.InsertColumn(2, "Port", LVCFMT_LEFT, 60);
    list.InsertItem(0, "Recorder 1");
    list.InsertItem(1, "Recorder 2");
    list.SetItemText(1, 2, "8000");

    CRect port;
    ASSERT_TRUE(list.GetSubItemRect(1, 2, LVIR_BOUNDS, port));
    LVHITTESTINFO hit = {};
    // The point is the input; the call fills in row and column. The return value repeats the row,
    // so the column has to be read from the structure.
    hit.pt = port.CenterPoint();
    EXPECT_EQ(list.SubItemHitTest(&hit), 1);
    EXPECT_EQ(hit.iItem, 1);
    EXPECT_EQ(hit.iSubItem, 2);

    list.SetItemState(1, LVIS_DROPHILITED, LVIS_DROPHILITED);
    EXPECT_EQ(list.GetItemState(1, LVIS_DROPHILITED), static_cast<UINT>(LVIS_DROPHILITED));
    EXPECT_EQ(list.GetItemState(0, LVIS_DROPHILITED), 0u);
    // A state of 0 under this mask clears the highlight and leaves the item's other states alone.
    list.SetItemState(1, 0, LVIS_DROPHILITED);
    EXPECT_EQ(list.GetItemState(1, LVIS_DROPHILITED), 0u);

    CPoint origin;
    // The caller owns the image list that is returned and has to delete it.
    CImageList* drag = list.CreateDragImage(0, &origin);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->GetImageCount(), 1);
    int cx = 0, cy = 0;
    drag->GetIconSize(&cx, &cy);
    EXPECT_GT(cx, 0);
    EXPECT_GT(cy, 0);
    delete drag;
}

TEST_F(Controls, ToolTipShowsForRelayedMouseMoves)
{
    CButton button;
    ASSERT_TRUE(button.Create("Play", WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 110, 40), &frame, 22));
    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&frame));
    // A tool that does not watch the button itself: only what is relayed
    // reaches the tooltip.
    TOOLINFOA tool = {};
    tool.cbSize = sizeof(tool);
    // Says that uId holds a window handle. TTF_SUBCLASS would make the tooltip watch the button
    // itself and is left out.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = frame.m_hWnd;
    tool.uId = reinterpret_cast<UINT_PTR>(button.m_hWnd);
    tool.lpszText = const_cast<LPSTR>("Starts playback");
    ASSERT_TRUE(tips.SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
    tips.SetDelayTime(TTDT_INITIAL, 10);
    tips.Activate(TRUE);
    EXPECT_FALSE(tips.IsWindowVisible());

    // A window's PreTranslateMessage hands the tooltip the mouse moves over
    // its buttons; the pointer really lies on the button.
    CRect client;
    button.GetClientRect(&client);
    // The same point is needed twice: in client coordinates for the message, in screen coordinates
    // for the pointer and the message's pt member.
    CPoint over = client.CenterPoint();
    CPoint screen = over;
    button.ClientToScreen(&screen);
    // The tooltip looks for the window under the pointer when its delay
    // ends: no window of another test program may lie over the button.
    ::SetWindowPos(frame.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Without TTS_ALWAYSTIP a tooltip shows only for a tool inside the active
    // window; another test program may take the activation meanwhile.
    auto activate = [&] {
        if (::GetActiveWindow() != frame.m_hWnd)
            ::SetForegroundWindow(frame.m_hWnd);
    };
    auto relayMove = [&] {
        // The order counts: the window must be active and the pointer in place before the tooltip
        // hears of the move, because both are looked at when the delay ends.
        activate();
        ::SetCursorPos(screen.x, screen.y);
        // Built by hand and passed straight to the tooltip; it does not go through the message
        // queue.
        MSG move = {button.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y), ::GetTickCount(), screen};
        tips.RelayEvent(&move);
    };
    bool shown = false;
    // Up to three rounds, each begun with a fresh move, because a tooltip that missed its moment
    // needs another move to start its delay again. The loop ends as soon as the tip is visible.
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        relayMove();
        shown = PumpUntil(
            [&] {
                POINT now = {};
                ::GetCursorPos(&now);
                // Checked whenever the condition is evaluated, not just at the start of a round,
                // so a disturbance in the middle of the wait is put right within it.
                if (now.x != screen.x || now.y != screen.y || ::GetActiveWindow() != frame.m_hWnd)
                    relayMove();  // moved away or deactivated by another program: back, and told again
                return tips.IsWindowVisible() != FALSE;
            },
            3000);
    }
    EXPECT_TRUE(shown);
    tips.DestroyWindow();
}

}  // namespace
