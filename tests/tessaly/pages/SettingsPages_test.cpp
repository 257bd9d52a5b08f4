// The settings sheet and its pages in the program's frame, against the
// settings peer on loopback: the sheet's tabs and icons, the page cycle on
// the Disk Manager page (reading, a refused read, Apply and a refused set,
// the save question when a page is left, Cancel), the Information page's
// ports, rows and clock, and the rename of another family's device.
#include "framework/Framework.h"

#include "tests/tessaly/pages/SettingsPageTest.h"

#include "support/FocusTries.h"

#include "tessaly/pages/InfoListCtrl.h"
#include "tessaly/pages/Page10HddDvrVelko.h"
#include "tessaly/pages/Page1CamInfo.h"
#include "tessaly/shell/TimeZoneTables.h"

#include <algorithm>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------
// The sheet

TEST_F(SettingsPageTest, TabNShowsIconNAndTheActivePageStartsBelowTheRows)
{
    // LogIn must come first: Sheet and PageWindow need the sheet that the view puts up after the
    // login.
    LogIn();
    CPropertyConfig* sheet = Sheet();
    CTabCtrl* tab = sheet->GetTabControl();
    ASSERT_NE(tab, nullptr);
    // The address is compared, not just the type, so the control the sheet hands out must be its
    // own skinned member and no second object for the same window.
    EXPECT_EQ(tab, static_cast<CTabCtrl*>(&sheet->GetSkinTab())) << "the tab control is skinned";
    ASSERT_EQ(tab->GetItemCount(), 9);
    EXPECT_GE(sheet->GetTabImages().GetImageCount(), 9);
    for (int i = 0; i < 9; ++i) {
        TCITEMA item = {};
        item.mask = TCIF_IMAGE;
        ASSERT_TRUE(tab->GetItem(i, &item));
        EXPECT_EQ(item.iImage, i) << "tab " << i;
    }

    // The icons as painted: each tab's own colour inside its item.
    ASSERT_TRUE(Pump([&] { return ::IsWindowVisible(tab->m_hWnd) != FALSE; }));
    // RDW_UPDATENOW paints before the call returns, so the capture that follows takes a finished
    // strip and needs no retry.
    tab->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    CWindowCapture shot;
    ASSERT_TRUE(shot.Capture(tab->m_hWnd));
    for (int i = 0; i < 9; ++i) {
        CRect rect;
        ASSERT_TRUE(tab->GetItemRect(i, &rect));
        EXPECT_GT(shot.CountColor(rect, kTabIconColour[i], 8), 20)
            << "icon " << i << " in tab " << i << " (" << shot.SaveForFailure("sheet_tabs") << ")";
        // The left neighbour's colour would show if the image indexes were shifted by one. Tab 0
        // has no left neighbour, and without the guard it would index the colour table at -1.
        if (i > 0)
            EXPECT_EQ(shot.CountColor(rect, kTabIconColour[i - 1], 8), 0) << "no other icon in tab " << i;
    }

    // The number of rows is read from the control, not fixed here, because it follows from the
    // widths of the tabs. One row puts the page at 1 * 20 + 5 = 25, two rows put it at 45.
    const int rows = tab->GetRowCount();
    EXPECT_GE(rows, 1);
    EXPECT_EQ(sheet->PageTop(), rows * 20 + 5);
    CRect page;
    ::GetWindowRect(PageWindow(0), &page);
    // GetWindowRect gives screen coordinates, while the expected top and left are relative to the
    // sheet's client area.
    sheet->ScreenToClient(&page);
    EXPECT_EQ(page.top, rows * 20 + 5);
    EXPECT_EQ(page.left, 0);
    EXPECT_EQ(page.Width(), 540);
}

// The buttons are 70 wide, 25 high and stand 75 apart, so the left edges run 305, 380, 455. OK
// keeps its place in that row although it is not shown.
TEST_F(SettingsPageTest, PageButtonsSitInTheirPlacesAndOkIsHidden)
{
    LogIn();
    HWND page = PageWindow(0);
    struct {
        int id;
        int left;
        bool visible;
    } buttons[] = {{IDC_PAGE_OK, 305, false}, {IDC_PAGE_APPLY, 380, true}, {IDC_PAGE_CANCEL, 455, true}};
    for (const auto& b : buttons) {
        HWND button = ::GetDlgItem(page, b.id);
        ASSERT_NE(button, nullptr) << b.id;
        CRect rect;
        ::GetWindowRect(button, &rect);
        ::MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(rect, CRect(b.left, 495, b.left + 70, 520)) << b.id;
        // IsWindowVisible also takes the parents into account, so a true result for Apply and
        // Cancel shows that the page itself is on the screen too.
        EXPECT_EQ(::IsWindowVisible(button) != FALSE, b.visible) << b.id;
    }
    // Apply starts disabled and is enabled by the first change on the page; the tests below use
    // this state to tell whether a page has anything to save.
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(page, IDC_PAGE_APPLY)));
}

// ---------------------------------------------------------------------------
// The cycle, on the Disk Manager page

TEST_F(SettingsPageTest, DiskManagerShowsTheRecordersIndexes)
{
    // The arguments are list indexes in the order block days, record mode, full warning. Index 8
    // of the days shows as 14, mode 1 as Linear, and warning 18, the last of 19 entries, as 95.
    ScriptDisk(8, 1, 18);
    LogIn();
    ShowPage(kDiskTab);
    // The template's lists.
    EXPECT_EQ(::SendDlgItemMessageA(PageWindow(kDiskTab), IDC_DISK_RECORD_MODE, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(::SendDlgItemMessageA(PageWindow(kDiskTab), IDC_DISK_FULL_WARNING, CB_GETCOUNT, 0, 0), 19);
    EXPECT_EQ(::SendDlgItemMessageA(PageWindow(kDiskTab), IDC_DISK_BLOCK_DAYS, CB_GETCOUNT, 0, 0), 12);
    EXPECT_EQ(Count(REQ_GET_DISK_MODE), 1) << "one reading per activation";
    EXPECT_EQ(ComboText(kDiskTab, IDC_DISK_BLOCK_DAYS), "14");
    EXPECT_EQ(ComboText(kDiskTab, IDC_DISK_RECORD_MODE), "Linear");
    EXPECT_EQ(ComboText(kDiskTab, IDC_DISK_FULL_WARNING), "95");
    EXPECT_FALSE(ApplyEnabled(kDiskTab));
    const std::vector<uint16_t> codes = Codes();
    // Both assertions are needed before the iterator is moved and read: stepping past end() or
    // reading it is undefined. Only the first block playback request is looked at.
    auto block = std::find(codes.begin(), codes.end(), REQ_GET_BLOCK_PLAYBACK);
    ASSERT_NE(block, codes.end());
    ASSERT_NE(block + 1, codes.end());
    EXPECT_EQ(*(block + 1), REQ_GET_DISK_MODE) << "block playback first, then the disk mode";
}

// The second script is set while page 0 is in front, so 21, Linear and 25 can only come from a new
// reading on return. Values kept from the first visit would show 1 and fail.
TEST_F(SettingsPageTest, LeavingAndComingBackReadsAgain)
{
    ScriptDisk(1, 0, 3);
    LogIn();
    ShowPage(kDiskTab);
    EXPECT_EQ(ComboText(kDiskTab, IDC_DISK_BLOCK_DAYS), "1");
    ShowPage(0);
    ScriptDisk(9, 1, 4);
    ShowPage(kDiskTab);
    EXPECT_EQ(ComboText(kDiskTab, IDC_DISK_BLOCK_DAYS), "21");
    EXPECT_EQ(ComboText(kDiskTab, IDC_DISK_RECORD_MODE), "Linear");
    EXPECT_EQ(ComboText(kDiskTab, IDC_DISK_FULL_WARNING), "25");
    EXPECT_EQ(Count(REQ_GET_DISK_MODE), 2);
}

// A reading takes two requests. The first succeeds and delivers days index 3, the second is
// refused, so the days list is filled although the page's reading failed. The view then goes back
// to the login panel, shows one box, and closes the configuration with the peer.
TEST_F(SettingsPageTest, ARefusedReadShowsWhatWasReadBeforeAndEndsTheSession)
{
    ScriptDisk(3, 0, 0);
    tagCfgPeerReply refused;
    refused.status = ERR_INVALID_VALUE;
    // This has to follow ScriptDisk, which sets a normal reply for the same request; in the other
    // order the refusal would be replaced.
    peer.Script(REQ_GET_DISK_MODE, refused);
    LogIn();
    ShowPage(kDiskTab);
    EXPECT_EQ(ComboText(kDiskTab, IDC_DISK_BLOCK_DAYS), "3") << "the first request's value";
    ASSERT_TRUE(Pump([&] { return view->IsLoginPanelShown(); }));
    ASSERT_TRUE(Pump([&] { return boxes.Count() == 1; }));
    EXPECT_EQ(boxes.Texts()[0], "Invalid Value");
    EXPECT_EQ(Codes().back(), REQ_CONFIG_END);
}

// Apply has no notion of which list changed. It sends both sets, filling the untouched ones from
// the last reading, so changing the days to index 2 also sends mode 1 and warning 7 again.
TEST_F(SettingsPageTest, ChangingOnlyTheDaysSendsBothSetsInOrder)
{
    ScriptDisk(1, 1, 7);
    LogIn();
    ShowPage(kDiskTab);
    Choose(kDiskTab, IDC_DISK_BLOCK_DAYS, 2);
    EXPECT_TRUE(ApplyEnabled(kDiskTab)) << "a list change enables Apply";
    // The count taken here is also the index of the first request that Apply sends, so the size
    // check of before + 2 proves that exactly two were added, with nothing else read in between.
    const size_t before = peer.Requests().size();
    Press(kDiskTab, IDC_PAGE_APPLY);
    ASSERT_TRUE(Pump([&] { return !ApplyEnabled(kDiskTab); }));
    const std::vector<tagCfgPeerRequest> sent = peer.Requests();
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(sent[before].code, REQ_SET_BLOCK_PLAYBACK);
    // The length covers 32 bytes ahead of the body: 32 + 1 = 33 for the single days byte, and 32 +
    // 2 = 34 for mode and warning below.
    EXPECT_EQ(sent[before].length, 33u);
    EXPECT_EQ(sent[before].body, std::vector<uint8_t>({2}));
    EXPECT_EQ(sent[before + 1].code, REQ_SET_DISK_MODE);
    EXPECT_EQ(sent[before + 1].length, 34u);
    EXPECT_EQ(sent[before + 1].body, std::vector<uint8_t>({1, 7})) << "mode and warning as read";
    // A late error would arrive through the message loop, so the loop runs on before the checks
    // that nothing went wrong.
    PumpTicks(1);
    EXPECT_FALSE(view->IsLoginPanelShown());
    EXPECT_EQ(boxes.Count(), 0u);
}

// The two sets are not one transaction. When the second is refused, the first has already reached
// the recorder and is neither taken back nor sent again.
TEST_F(SettingsPageTest, ASetChainWhoseSecondRequestIsRefusedKeepsTheFirstAndEndsTheSession)
{
    ScriptDisk(0, 0, 0);
    tagCfgPeerReply refused;
    refused.status = ERR_CONSOLE_SETUP;
    peer.Script(REQ_SET_DISK_MODE, refused);
    LogIn();
    ShowPage(kDiskTab);
    Choose(kDiskTab, IDC_DISK_RECORD_MODE, 1);
    Press(kDiskTab, IDC_PAGE_APPLY);
    ASSERT_TRUE(Pump([&] { return Count(REQ_SET_DISK_MODE) == 1; }));
    EXPECT_EQ(Count(REQ_SET_BLOCK_PLAYBACK), 1) << "the first was sent and stays";
    ASSERT_TRUE(Pump([&] { return view->IsLoginPanelShown(); }));
    ASSERT_TRUE(Pump([&] { return boxes.Count() == 1; }));
    EXPECT_EQ(boxes.Texts()[0], "The console setup program is activated.");
    // This is counted a second time after the message box, so a retry made while the session ends
    // would be noticed as well.
    EXPECT_EQ(Count(REQ_SET_BLOCK_PLAYBACK), 1) << "nothing repeated";
    EXPECT_EQ(Codes().back(), REQ_CONFIG_END);
}

TEST_F(SettingsPageTest, LeavingWithChangesAsksAndCancelDiscards)
{
    ScriptDisk(4, 0, 2);
    LogIn();
    ShowPage(kDiskTab);
    Choose(kDiskTab, IDC_DISK_BLOCK_DAYS, 9);
    // The answer must be in place before the click, because the question comes up while the tab
    // change is being handled. Cancel here drops the changes; it does not keep the user on the
    // page.
    boxes.SetSaveAnswer(IDCANCEL);
    ClickTab(0);
    ASSERT_TRUE(Pump([&] { return Sheet()->GetActiveIndex() == 0; }));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "Do you want to save your settings?");
    EXPECT_EQ(Count(REQ_SET_BLOCK_PLAYBACK), 0);
    EXPECT_EQ(Count(REQ_SET_DISK_MODE), 0);
    // Coming back reads the page anew. Had the choice survived, the days list would show 21, the
    // text of index 9, and Apply might still be enabled.
    ShowPage(kDiskTab);
    EXPECT_EQ(ComboText(kDiskTab, IDC_DISK_BLOCK_DAYS), "4") << "the recorder's value again";
    EXPECT_FALSE(ApplyEnabled(kDiskTab));
}

// OK runs the same sets as the Apply button before the page changes. The body {0, 10} carries the
// mode as read and the newly chosen warning index.
TEST_F(SettingsPageTest, LeavingWithChangesAndOkApplies)
{
    ScriptDisk(4, 0, 2);
    LogIn();
    ShowPage(kDiskTab);
    Choose(kDiskTab, IDC_DISK_FULL_WARNING, 10);
    boxes.SetSaveAnswer(IDOK);
    ClickTab(0);
    ASSERT_TRUE(Pump([&] { return Sheet()->GetActiveIndex() == 0; }));
    ASSERT_EQ(boxes.Count(), 1u);
    // This has to be an assertion: the search below would otherwise return end(), which is then
    // dereferenced.
    ASSERT_EQ(Count(REQ_SET_DISK_MODE), 1);
    const std::vector<tagCfgPeerRequest> sent = peer.Requests();
    auto mode = std::find_if(sent.begin(), sent.end(), [](const tagCfgPeerRequest& r) { return r.code == REQ_SET_DISK_MODE; });
    EXPECT_EQ(mode->body, std::vector<uint8_t>({0, 10}));
}

TEST_F(SettingsPageTest, LeavingWithoutChangesAsksNothing)
{
    ScriptDisk(4, 0, 2);
    LogIn();
    ShowPage(kDiskTab);
    ClickTab(0);
    ASSERT_TRUE(Pump([&] { return Sheet()->GetActiveIndex() == 0; }));
    // The page has already changed here; the extra pumping gives a question that comes too late
    // the chance to be counted.
    PumpTicks(1);
    EXPECT_EQ(boxes.Count(), 0u);
}

// The Cancel button differs from leaving by a tab: pending changes are dropped without the
// question, and the whole session ends instead of one page being left.
TEST_F(SettingsPageTest, TheCancelButtonNeverAsksAndEndsTheSession)
{
    ScriptDisk(4, 0, 2);
    LogIn();
    ShowPage(kDiskTab);
    Choose(kDiskTab, IDC_DISK_BLOCK_DAYS, 5);
    // A real click on the button: the page and the button go during it.
    ::PostMessageA(::GetDlgItem(PageWindow(kDiskTab), IDC_PAGE_CANCEL), BM_CLICK, 0, 0);
    ASSERT_TRUE(Pump([&] { return view->IsLoginPanelShown(); }));
    PumpTicks(1);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(Count(REQ_SET_BLOCK_PLAYBACK), 0);
    EXPECT_EQ(Codes().back(), REQ_CONFIG_END);
    // The view gives up its sheet with the session, so nothing after this point may go through
    // Sheet() or PageWindow().
    EXPECT_EQ(view->GetSheet(), nullptr);
}

// Indexes beyond a list select nothing, and Apply sends back the bytes the
// recorder reported, never 0xFF.
TEST_F(SettingsPageTest, IndexesBeyondTheListsSelectNothingAndGoBackUnchanged)
{
    // Each value is the first one outside its list: 12 for 12 entries, 2 for 2 entries and 19 for
    // 19 entries.
    ScriptDisk(12, 2, 19);
    LogIn();
    ShowPage(kDiskTab);
    // -1 is what a combo box reports when nothing is selected. Cut to one byte it would become
    // 0xFF, which is why Apply cannot simply send the selection.
    EXPECT_EQ(ComboSel(kDiskTab, IDC_DISK_BLOCK_DAYS), -1);
    EXPECT_EQ(ComboSel(kDiskTab, IDC_DISK_RECORD_MODE), -1);
    EXPECT_EQ(ComboSel(kDiskTab, IDC_DISK_FULL_WARNING), -1);
    // Only the mode gets a valid choice. The expected bodies are therefore {12} for the days and
    // {0, 19} for mode and warning, the new index next to a byte kept from the reading.
    Choose(kDiskTab, IDC_DISK_RECORD_MODE, 0);
    Press(kDiskTab, IDC_PAGE_APPLY);
    ASSERT_TRUE(Pump([&] { return Count(REQ_SET_DISK_MODE) == 1; }));
    for (const tagCfgPeerRequest& r : peer.Requests()) {
        if (r.code == REQ_SET_BLOCK_PLAYBACK)
            EXPECT_EQ(r.body, std::vector<uint8_t>({12}));
        if (r.code == REQ_SET_DISK_MODE)
            EXPECT_EQ(r.body, std::vector<uint8_t>({0, 19}));
    }
}

// A reading beyond the lists after one within them leaves no old selection.
TEST_F(SettingsPageTest, IndexesBeyondTheListsClearAnEarlierSelection)
{
    // The first reading must lie within the lists so that there is a selection to clear. The
    // second one, 40, 7 and 77, lies beyond all three.
    ScriptDisk(2, 1, 3);
    LogIn();
    ShowPage(kDiskTab);
    ASSERT_EQ(ComboSel(kDiskTab, IDC_DISK_BLOCK_DAYS), 2);
    ShowPage(0);
    ScriptDisk(40, 7, 77);
    ShowPage(kDiskTab);
    EXPECT_EQ(ComboSel(kDiskTab, IDC_DISK_BLOCK_DAYS), -1);
    EXPECT_EQ(ComboSel(kDiskTab, IDC_DISK_RECORD_MODE), -1);
    EXPECT_EQ(ComboSel(kDiskTab, IDC_DISK_FULL_WARNING), -1);
}

// Row 6 holds the cameras, row 7 the clock and row 8 the address; they lead to tabs 1, 4 and 5.
TEST_F(SettingsPageTest, DoubleClicksOnTheSubjectRowsOpenTheirPages)
{
    LogIn();
    const struct {
        int row;
        int tab;
    } cases[] = {{6, 1}, {8, 5}, {7, 4}};
    for (const auto& c : cases) {
        // The previous case has left another page in front, so the list must be brought back
        // before its next row can be clicked.
        ShowPage(0);
        DoubleClickCell(c.row, 1);
        EXPECT_TRUE(Pump([&] { return Sheet()->GetActiveIndex() == c.tab; })) << "row " << c.row;
    }
    ShowPage(0);
    DoubleClickCell(3, 1);
    // The condition never holds, so messages are handled for the whole wait and a page change that
    // was set off would have time to happen.
    Pump([] { return false; }, 200);
    EXPECT_EQ(Sheet()->GetActiveIndex(), 0) << "other rows open nothing";
}

// ---------------------------------------------------------------------------
// The Information page

// The page as shown: its dark ground, the light list with its rows, and the
// two buttons.
TEST_F(SettingsPageTest, InformationPageShowsItsListOnTheDarkGround)
{
    LogIn();
    HWND page = PageWindow(0);
    ::RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    CWindowCapture shot;
    // Painting finishes at some later point, so each try takes a new capture and the conditions
    // are tested on that one. The list area is 510 by 450, or 229500 pixels; more than 51000 of
    // them must be light, which leaves room for text and header.
    ASSERT_TRUE(Pump([&] {
        return shot.Capture(page) && shot.Pixel(5, 5) == kDarkBackColor &&
               shot.CountColor(CRect(15, 15, 525, 465), RGB(205, 216, 244)) > 510 * 100;
    })) << shot.SaveForFailure("information_page");
    // The list ends at x = 525 and the page is 540 wide, so x = 530 lies in the strip between
    // them.
    EXPECT_EQ(shot.Pixel(530, 300), kDarkBackColor) << "right of the list";
    // The Apply and Cancel buttons' faces.
    EXPECT_GT(shot.CountColor(CRect(380, 495, 450, 520), RGB(70, 114, 203)), 500);
    // A button covers 70 * 25 = 1750 pixels. The limit of 500 allows for the caption, the border
    // and shading.
    EXPECT_GT(shot.CountColor(CRect(455, 495, 525, 520), RGB(70, 114, 203)), 500);

    // The content column is drawn: the subject rows' text in the dark blue.
    pages::CInfoListCtrl* list = InfoPage()->GetList();
    CWindowCapture rows;
    ASSERT_TRUE(rows.Capture(list->m_hWnd));
    // These are the three rows that open other pages on a double click; their content has its own
    // colour, unlike row 0, which is checked afterwards.
    for (int row = 6; row <= 8; ++row) {
        CRect caption, content;
        ASSERT_TRUE(list->GetSubItemRect(row, 0, LVIR_BOUNDS, caption));
        ASSERT_TRUE(list->GetSubItemRect(row, 1, LVIR_BOUNDS, content));
        EXPECT_GT(rows.CountColor(content, kDarkBackColor, 40), 10) << "row " << row << " " << rows.SaveForFailure("info_rows");
    }
    CRect model;
    ASSERT_TRUE(list->GetSubItemRect(0, 1, LVIR_BOUNDS, model));
    EXPECT_GT(rows.CountColor(model, RGB(0, 0, 0), 40), 10) << "row 0's content in the default colour";
}

// The whole sequence is compared, so an added, missing or moved request fails. Device information
// appears twice because the login asks for it first and the Information page asks again. The
// configuration starts only after the page has read everything.
TEST_F(SettingsPageTest, InformationRequestsReachTheRecorderBeforeTheStart)
{
    LogIn();
    const std::vector<uint16_t> codes = Codes();
    const std::vector<uint16_t> expected = {REQ_GET_DEVICE_INFO,      REQ_GET_FIREWALL,       REQ_GET_DEVICE_INFO,
                                            REQ_GET_TIME_ZONE_FLAGS,  REQ_GET_TIME_ZONE_LIST, REQ_GET_TIME_ZONE,
                                            REQ_GET_IP_FILTER,        REQ_GET_CAMERA_COUNT,   REQ_CONFIG_START};
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(g_SessionDevice.port3, peer.Port());
}

// The peer reports three cameras of one kind and one of the other, with one flag word for each.
// The third word is 0, so camera 3 is left out of the row, yet it is still asked for and counted:
// 3 + 1 requests and a count of 4.
TEST_F(SettingsPageTest, RowsShowTheEnabledCamerasAndTheClock)
{
    LoadZones();
    const int tokyo = ZoneWithOffset(9 * 3600);
    ASSERT_GE(tokyo, 0);
    // 2006-03-09 14:05:07 at GMT + 9.
    ScriptClock(1141913107 - 9 * 3600, tokyo, false, {}, {});
    ScriptCameras(3, 1, {0x8000, 0x8000, 0x0000, 0x8000});
    LogIn();
    EXPECT_EQ(Row(6), "1, 2, 4");
    EXPECT_EQ(Row(7), "2006/03/09, 14:05:07, GMT + 09:00");
    EXPECT_EQ(Row(0), "DVR-16A");
    EXPECT_EQ(Row(4), "00:1a:2b:3c:4d:5e");
    EXPECT_EQ(Row(5), "Velko TELVA Digital Video Recorder");
    EXPECT_EQ(Row(8), "127.0.0.1");
    EXPECT_EQ(Count(REQ_GET_CAMERA), 3);
    EXPECT_EQ(Count(REQ_GET_IP_CAMERA), 1);
    EXPECT_EQ(InfoPage()->GetCameraCount(), 4);
}

// The zone's flag byte is an index into the rules, and index 1 of {30, 60} is 60 minutes. The
// peer's clock is set 5 hours ahead less that hour, so zone and shift together give 14:05:07; with
// rule 0 the row would read 13:35:07. The offset in the text stays at the zone's own -05:00.
TEST_F(SettingsPageTest, DaylightSavingAddsItsRulesShiftAndSaysSo)
{
    LoadZones();
    const int eastern = ZoneWithOffset(-5 * 3600);
    ASSERT_GE(eastern, 0);
    // There is one flag byte for each zone of the table, and 0 stands for a zone without a rule
    // set here.
    std::vector<uint8_t> flags(kTimeZoneCount, 0);
    flags[static_cast<size_t>(eastern)] = 1;  // rule 1: 60 minutes
    ScriptClock(1141913107 + 5 * 3600 - 3600, eastern, true, flags, {30, 60});
    LogIn();
    EXPECT_EQ(Row(7), "2006/03/09, 14:05:07, GMT - 05:00, DST");
}

// The peer announces 30 + 10 cameras, but only sixteen flags are used. All sixteen fall within the
// first 30, so no request of the second kind is sent at all.
TEST_F(SettingsPageTest, HostileClockAndCameraRepliesStayInBounds)
{
    LoadZones();
    // A zone index far beyond the table.
    ScriptClock(1141913107, 200, false, {}, {});
    ScriptCameras(30, 10, std::vector<uint16_t>(40, 0x8000));
    LogIn();
    EXPECT_EQ(Row(7), "Time Error!");
    EXPECT_EQ(Count(REQ_GET_CAMERA), 16) << "sixteen flags: cameras past them are not asked for";
    EXPECT_EQ(Count(REQ_GET_IP_CAMERA), 0);
    EXPECT_EQ(Row(6), "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16");
}

TEST_F(SettingsPageTest, ARuleIndexBeyondTheRulesReadShowsTimeError)
{
    LoadZones();
    const int zone = ZoneWithOffset(3600);
    ASSERT_GE(zone, 0);
    std::vector<uint8_t> flags(kTimeZoneCount, 0);
    // With two rules read, only the indexes 0 and 1 exist. An index of 90 must end in the error
    // text and not in a read past the rules.
    flags[static_cast<size_t>(zone)] = 90;
    ScriptClock(1141913107, zone, true, flags, {60, 60});
    LogIn();
    EXPECT_EQ(Row(7), "Time Error!");
}

TEST_F(SettingsPageTest, NoCamerasAndAnUnsetClock)
{
    // As a signed 32-bit time this is -1, the value the row shows as an error instead of a date.
    ScriptClock(0xFFFFFFFFu, 0, false, {}, {});
    ScriptCameras(0, 0, {});
    LogIn();
    EXPECT_EQ(Row(6), "No channel is enabled.");
    EXPECT_EQ(Row(7), "Time Error!");
}

// The function is static and needs no window or peer. It adds the offset to the time but only
// writes the DST suffix: in the second case 18000 and -18000 cancel out with no extra hour, so the
// caller must have added the shift already.
TEST(InformationTime, TheRowsTextForAClock)
{
    struct {
        int32_t time;
        int32_t offset;
        bool dst;
        bool invalid;
        const char* text;
    } cases[] = {
        {1141913107 - 32400, 32400, false, false, "2006/03/09, 14:05:07, GMT + 09:00"},
        {1141913107 + 18000, -18000, true, false, "2006/03/09, 14:05:07, GMT - 05:00, DST"},
        {1141913107 - 19800, 19800, false, false, "2006/03/09, 14:05:07, GMT + 05:30"},
        {0, 0, false, false, "1970/01/01, 00:00:00, GMT + 00:00"},
        {951782400, 0, false, false, "2000/02/29, 00:00:00, GMT + 00:00"},
        {-1, 0, false, false, "Time Error!"},
        {1141913107, 0, false, true, "Time Error!"},
    };
    // The cases include both sides of the error limit: 0 is a valid time and -1 is not. A time
    // that is valid by itself still gives the error text when the invalid flag is set.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(CPage1CamInfo::FormatDeviceTime(c.time, c.offset, c.dst, c.invalid)), c.text) << c.text;
}

TEST_F(SettingsPageTest, SinglePortModeSetsAllThreePorts)
{
    tagCfgPeerReply firewall;
    // The reply is two 32-bit words, the single port switch and the port. With the switch at 1 the
    // port, 9000, is taken for all three and the ports are not asked for separately.
    firewall.body = CWireBuilder().U32(1).U32(9000).bytes();
    peer.Script(REQ_GET_FIREWALL, firewall);
    LogIn(false);
    EXPECT_EQ(g_SessionDevice.port2, 9000u);
    EXPECT_EQ(g_SessionDevice.port1, 9000u);
    EXPECT_EQ(g_SessionDevice.port3, 9000u);
}

TEST_F(SettingsPageTest, WithoutSinglePortModeLaterRequestsGoToPort80)
{
    tagCfgPeerReply firewall;
    firewall.body = CWireBuilder().U32(0).U32(9000).bytes();
    peer.Script(REQ_GET_FIREWALL, firewall);
    tagCfgPeerReply ports;
    // The words go to port2 and port1 in this order. The third, 8401, does not become port3, which
    // is set to 80.
    ports.body = CWireBuilder().U32(8403).U32(8402).U32(8401).bytes();
    peer.Script(REQ_GET_PORTS, ports);
    LogIn(false);
    EXPECT_EQ(g_SessionDevice.port2, 8403u);
    EXPECT_EQ(g_SessionDevice.port1, 8402u);
    EXPECT_EQ(g_SessionDevice.port3, 80u);
    // Nothing after the ports reached the peer's own port.
    const std::vector<uint16_t> expected = {REQ_GET_DEVICE_INFO, REQ_GET_FIREWALL, REQ_GET_PORTS};
    // The list ends with the ports request, which proves that the change takes effect at once, for
    // the very next request.
    EXPECT_EQ(Codes(), expected);
}

TEST_F(SettingsPageTest, ACameraServerOnItsFactoryPortsMovesToTheStandardOnes)
{
    // After the service ports every request goes to port 80: a second peer
    // takes them there (inside the test's own network namespace).
    CCfgPeer web{kDefaultCfgFixedUser, kPassword};
    if (!web.Start(80))
        GTEST_SKIP() << "port 80 cannot be taken here";
    // The second peer has its own scripts, so the device information must be set here again for
    // the requests that reach port 80.
    web.Script(REQ_GET_DEVICE_INFO, DeviceInfoReply());
    tagCfgPeerReply service;
    service.body = CWireBuilder().U32(8105).U32(8001).bytes();
    peer.Script(REQ_GET_SERVICE_PORTS, service);
    LogIn(false, 2);
    const std::vector<uint16_t> first = Codes();
    // The first peer sees only these two requests. The command that changes the ports already goes
    // to port 80, so it has to be looked for at the second peer.
    EXPECT_EQ(first, std::vector<uint16_t>({REQ_GET_DEVICE_INFO, REQ_GET_SERVICE_PORTS}));
    const std::vector<tagCfgPeerRequest> sent = web.Requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].code, REQ_SET_SERVICE_PORTS);
    EXPECT_EQ(sent[0].length, 40u);
    // The body has the same order as the reply: 554 replaces 8105 and 80 replaces 8001. The length
    // is 32 + 8 = 40.
    EXPECT_EQ(sent[0].body, CWireBuilder().U32(554).U32(80).bytes());
    EXPECT_EQ(g_SessionDevice.port2, 554u);
    EXPECT_EQ(g_SessionDevice.port1, 80u);
    EXPECT_EQ(g_SessionDevice.port3, 80u);
    EXPECT_TRUE(pane->Called("SetSelectedPorts(554,80,8405)"));
    web.Stop();
}

TEST_F(SettingsPageTest, ARecordersDescriptionOpensNoEditorAndADoubleClickSwitchesTabs)
{
    LogIn();
    ClickCell(5, 1);
    // The editor is a child of the list, so it is looked up there by its id and not on the page.
    EXPECT_EQ(::GetDlgItem(InfoPage()->GetList()->m_hWnd, pages::CInfoListCtrl::kEditorId), nullptr);
    EXPECT_FALSE(ApplyEnabled(0));
    DoubleClickCell(7, 1);
    ASSERT_TRUE(Pump([&] { return Sheet()->GetActiveIndex() == 4; })) << "the time row opens System Settings";
}

TEST_F(SettingsPageTest, AnotherFamilysNameIsEditedInPlaceAndApplied)
{
    LogIn(true, 0);
    // The editor ends when the frame loses the activation, which a window
    // of another test program can take at any moment: a try during which
    // that happened is made again.
    CDeactivationWatch watch;
    ASSERT_TRUE(watch.IsWatching());
    // Declared outside the loop so that the last try's result can be checked afterwards. By then
    // the Enter key may have ended the editor, so the handle is only compared with null and no
    // longer used as a window.
    HWND editor = nullptr;
    for (CFocusTries tries(*frame, watch.deactivations); tries.Next();) {
        ClickCell(5, 1);
        editor = ::GetDlgItem(InfoPage()->GetList()->m_hWnd, pages::CInfoListCtrl::kEditorId);
        if (!editor)
            continue;
        ::SetWindowTextA(editor, "Gate camera");
        ::SendMessageA(editor, WM_CHAR, VK_RETURN, 0);
    }
    ASSERT_NE(editor, nullptr) << "editor 4660 over the description";
    // Ending the edit changes the row, the pending name and the Apply button, but sends nothing;
    // the request leaves only when Apply is pressed.
    ASSERT_TRUE(Pump([&] { return ApplyEnabled(0); }));
    EXPECT_EQ(Row(5), "Gate camera");
    EXPECT_EQ(std::string(InfoPage()->GetPendingName()), "Gate camera");
    Press(0, IDC_PAGE_APPLY);
    ASSERT_TRUE(Pump([&] { return Count(REQ_SET_DVR_NAME) == 1; }));
    for (const tagCfgPeerRequest& r : peer.Requests()) {
        if (r.code != REQ_SET_DVR_NAME)
            continue;
        EXPECT_EQ(r.length, 64u);
        // The name travels in a fixed field of 32 bytes filled up with zeros: 11 characters and 21
        // zeros here, which makes the length 32 + 32 = 64.
        std::vector<uint8_t> name(32, 0);
        std::memcpy(name.data(), "Gate camera", 11);
        EXPECT_EQ(r.body, name);
    }
    EXPECT_FALSE(ApplyEnabled(0));
    EXPECT_TRUE(pane->Called("SetSelectedName"));
}

// A refused rename reports failure and keeps the name pending (the view
// still ends the session).
TEST_F(SettingsPageTest, ARefusedRenameStaysPending)
{
    tagCfgPeerReply refused;
    refused.status = ERR_INTERNAL;
    peer.Script(REQ_SET_DVR_NAME, refused);
    LogIn(true, 0);
    // The page's handler is called directly, without the list's editor, so this test does not
    // depend on the frame keeping the activation.
    InfoPage()->OnNameEdited("Gate camera");
    EXPECT_FALSE(InfoPage()->Apply());
    // These checks must come before the next pumping: the session's end is handled there and takes
    // the sheet and its pages with it.
    EXPECT_TRUE(InfoPage()->HasPendingChanges());
    EXPECT_TRUE(ApplyEnabled(0));
    EXPECT_EQ(std::string(InfoPage()->GetPendingName()), "Gate camera");
    ASSERT_TRUE(Pump([&] { return view->IsLoginPanelShown(); }));
    ASSERT_TRUE(Pump([&] { return boxes.Count() == 1; }));
    EXPECT_EQ(boxes.Texts()[0], "Internal error!");
}

TEST_F(SettingsPageTest, ARefusedDeviceInformationSaysNetworkErrorOnce)
{
    tagCfgPeerReply refused;
    refused.status = ERR_INTERNAL;
    // The login's own request passes; the page's is refused.
    tagCfgPeerReply info = DeviceInfoReply();
    // The queued reply is used up by the first request, after which the scripted refusal answers.
    // Both requests have the same code, so this order is the only thing that separates the login
    // from the page.
    peer.Queue(REQ_GET_DEVICE_INFO, info);
    peer.Script(REQ_GET_DEVICE_INFO, refused);
    LogIn(false);
    ASSERT_TRUE(Pump([&] { return view->IsLoginPanelShown(); }));
    // Gives a second box time to appear, since the point is that the failure is reported exactly
    // once. The text is the page's general one, not the "Internal error!" that the same status
    // gives for a rename.
    PumpTicks(2);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "Network error!");
}

}  // namespace
