/*
 * Runs the profile page against a scripted recorder: the fixture queues the date and time block
 * and the profile table, the page reads both when it is activated, and the tests then work its
 * controls by window messages. Table and DateTime build the replies and also the bytes expected
 * back, so a test changes one field and compares whole request bodies. Grid row 0 is the heading,
 * so row n shows entry n - 1. Edits reach an entry through Modify and the recorder through Apply,
 * which sends the table, then the date and time, then reads the date and time again.
 */
#include "framework/Framework.h"

#include "peers/CfgPeer.h"
#include "peers/WireBuilder.h"
#include "protocol/DeviceUtil.h"
#include "resources/tessaly/SchedulePagesRes.h"
#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/PageHost.h"
#include "support/WindowCapture.h"
#include "tessaly/pages/Page6Profiles.h"
#include "tessaly/shell/CfgSession.h"
#include "tests/tessaly/pages/PageSheetTest.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {


// One table entry in wire order, 7 bytes in all: four single bytes, the duration in minutes as 16
// bits, and the profile's index.
struct Entry {
    uint8_t month, day, hour, minute;
    uint16_t duration;
    uint8_t profile;
};

// The date and time block: format byte 0x21, the schedule bytes, 20 marked
// bytes the page carries, and the profile in force when long is set.
std::vector<uint8_t> DateTime(std::vector<uint8_t> schedule, uint8_t current, bool withCurrent = true)
{
    CWireBuilder b;
    b.U8(0x21).Bytes(schedule);
    // The marks run from 0x70 to 0x83, each different, so a byte that is lost or moved shows when
    // whole blocks are compared.
    for (uint8_t i = 0; i < 20; ++i)
        b.U8(static_cast<uint8_t>(0x70 + i));
    // Without this byte the block is 1 + 6 + 20 = 27 bytes, which serves both as a short reply and
    // as the body the page sends back.
    if (withCurrent)
        b.U8(current);
    return b.bytes();
}

// Pads with zero entries up to 32, so a test names just the entries it cares about; the body is 32
// * 7 = 224 bytes whatever is passed in.
std::vector<uint8_t> Table(const std::vector<Entry>& entries)
{
    CWireBuilder b;
    for (size_t i = 0; i < 32; ++i) {
        const Entry e = i < entries.size() ? entries[i] : Entry{0, 0, 0, 0, 0, 0};
        b.U8(e.month).U8(e.day).U8(e.hour).U8(e.minute).U16(e.duration).U8(e.profile);
    }
    return b.bytes();
}

// Entries 0 and 1 appear on grid rows 1 and 2. The last two lie beyond the 30 entry rows and are
// filled so that a write which drops them fails the comparison.
std::vector<Entry> DefaultEntries()
{
    std::vector<Entry> e(32, Entry{0, 0, 0, 0, 0, 0});
    e[0] = {12, 24, 18, 30, 90, 2};
    e[1] = {1, 1, 0, 0, 1440, 4};
    e[30] = {5, 5, 5, 5, 555, 1};  // not shown, carried
    e[31] = {6, 6, 6, 6, 666, 3};
    return e;
}

// Makes OnSetActive callable from the tests, so that one can script new replies and have the page
// read them again.
class CTestProfilesPage : public CPage6Profiles {
public:
    using CPage6Profiles::OnSetActive;
    bool ApplyEnabled() { return ::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_PAGE_APPLY)) != FALSE; }
};

class ProfilesPageTest : public PageSheetTest<CTestProfilesPage> {
protected:
    // Weekdays 0 to 4, daytime from 8:00 to 18:30, and profile 2 in force.
    void ScriptRecorder() override
    {
        peer.Script(REQ_GET_DATE_TIME, CfgBody(DateTime({0, 4, 8, 0, 18, 30}, 2)));
        peer.Script(REQ_GET_PROFILES, CfgBody(Table(DefaultEntries())));
    }
    HWND Item(UINT id) { return ::GetDlgItem(page->m_hWnd, static_cast<int>(id)); }
    // FromHandle may hand back a temporary MFC object, so use the reference at once and do not
    // store it.
    CComboBox& List(UINT id) { return *static_cast<CComboBox*>(CWnd::FromHandle(Item(id))); }
    // Moves the focus cell and then sends the grid's notification by hand. SendMessage returns
    // after the page has handled it, so the entry is shown by the time this returns.
    void Focus(int row)
    {
        page->Grid().SetFocusCell(row, 1);
        tagGridNotify notify{};
        notify.hdr.hwndFrom = page->Grid().m_hWnd;
        notify.hdr.idFrom = CPage6Profiles::kGridId;
        notify.hdr.code = GN_FOCUSCHANGED;
        notify.row = row;
        notify.col = 1;
        page->SendMessage(WM_NOTIFY, CPage6Profiles::kGridId, reinterpret_cast<LPARAM>(&notify));
    }
    void SetPicker(UINT id, int month, int day, int hour, int minute)
    {
        SYSTEMTIME t{};
        // A leap year, so that 29 February is a date the picker accepts.
        t.wYear = 2004;
        t.wMonth = static_cast<WORD>(month);
        t.wDay = static_cast<WORD>(day);
        t.wHour = static_cast<WORD>(hour);
        t.wMinute = static_cast<WORD>(minute);
        ::SendMessageA(Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
        // The picker tells its parent of the operator's change.
        NMDATETIMECHANGE change{};
        change.nmhdr.hwndFrom = Item(id);
        change.nmhdr.idFrom = id;
        change.nmhdr.code = DTN_DATETIMECHANGE;
        change.dwFlags = GDT_VALID;
        change.st = t;
        page->SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&change));
    }
    // Modify with the duration typed; the boxes it shows.
    std::vector<SeenBox> Modify(const char* hours, const char* minutes)
    {
        ::SetWindowTextA(Item(IDC_PROF_HOURS), hours);
        ::SetWindowTextA(Item(IDC_PROF_MINUTES), minutes);
        // Guards the list that the answerer's callback fills.
        std::mutex lock;
        std::vector<SeenBox> seen;
        {
            // The answerer lives for this block alone, so the list is returned after it is gone.
            CDialogAnswerer answerer([&](HWND w) {
                {
                    std::lock_guard<std::mutex> hold(lock);
                    // The box has to be read before OK is pressed, because pressing closes it.
                    seen.push_back(CDialogAnswerer::ReadBox(w));
                }
                CDialogAnswerer::Press(w, IDOK);
                return true;
            });
            // The call does not return while a message box is open, so a box nobody answers would
            // hang the test here.
            page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROF_MODIFY, BN_CLICKED), reinterpret_cast<LPARAM>(Item(IDC_PROF_MODIFY)));
        }
        return seen;
    }
    std::string Cell(int row, int col) { return static_cast<LPCSTR>(page->Grid().GetItemText(row, col)); }

};

}  // namespace

TEST_F(ProfilesPageTest, ActivationShowsTheScheduleTheProfileInForceAndTheExceptions)
{
    EXPECT_EQ(CodesOf(peer.Requests()), (std::vector<uint16_t>{REQ_GET_DATE_TIME, REQ_GET_PROFILES}));
    // The length counts 32 bytes more than the body: 32 for these empty requests, 256 for the
    // table's 224 bytes.
    for (const tagCfgPeerRequest& r : peer.Requests())
        EXPECT_EQ(r.length, 32u);
    // The schedule's first two bytes, 0 and 4, are used directly as list indices.
    EXPECT_EQ(List(IDC_PROF_WEEKDAY_FIRST).GetCurSel(), 0);
    EXPECT_EQ(List(IDC_PROF_WEEKDAY_LAST).GetCurSel(), 4);
    SYSTEMTIME t{};
    ::SendMessageA(Item(IDC_PROF_DAYTIME_END), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
    EXPECT_EQ(t.wHour, 18);
    EXPECT_EQ(t.wMinute, 30);
    EXPECT_EQ(WindowText(Item(IDC_PROF_CURRENT)), "Weekend Day");
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_PROF_CURRENT_LIST)));
    EXPECT_EQ(Cell(0, 1), "Start Time && Date");
    EXPECT_EQ(Cell(1, 0), "1");
    EXPECT_EQ(Cell(1, 1), "12-24 18:30");
    // 90 minutes is 1 * 60 + 30. The full day below, 1440 minutes, must read 24:00 and not wrap to
    // 00:00.
    EXPECT_EQ(Cell(1, 2), "01:30");
    EXPECT_EQ(Cell(1, 3), "Weekend Day");
    EXPECT_EQ(Cell(2, 2), "24:00");
    EXPECT_EQ(Cell(2, 3), "No Recording");
    // An all-zero entry.
    EXPECT_EQ(Cell(30, 1), "00-00 00:00");
    EXPECT_EQ(Cell(30, 2), "00:00");
    EXPECT_EQ(Cell(30, 3), "Weekday Day");
    // The heading and 30 entries, although the table holds 32.
    EXPECT_EQ(page->Grid().GetRowCount(), 31);
    EXPECT_FALSE(page->ApplyEnabled());
}

// Both limits are inclusive: 15 and 24 * 60 = 1440 minutes are taken, while 10 and 1470 are
// refused.
TEST_F(ProfilesPageTest, DurationsOutsideAQuarterHourToADayAreRefused)
{
    const struct {
        const char* hours;
        const char* minutes;
        bool taken;
        uint16_t duration;
    } cases[] = {{"0", "10", false, 0}, {"0", "15", true, 15}, {"24", "0", true, 1440}, {"24", "30", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hours) + ":" + c.minutes);
        Focus(3);
        // The cases share entry 2, so this is what the case before left: the refused 24:30 must
        // leave the 1440 just taken.
        const uint16_t before = page->Profiles().entries[2].duration;
        const std::vector<SeenBox> seen = Modify(c.hours, c.minutes);
        if (c.taken) {
            EXPECT_TRUE(seen.empty());
            EXPECT_EQ(page->Profiles().entries[2].duration, c.duration);
        } else {
            // Stops the test when no box came up, since the next line reads the first one.
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].text, "Please configure the duration between 15 minutes and 24 hours.");
            EXPECT_EQ(page->Profiles().entries[2].duration, before);
        }
    }
    // Minutes of 60 fail the validation: a message, nothing changes.
    Focus(4);
    // 1:60 would make 120 minutes, which is within the limits, so it is the minutes field itself
    // that is refused.
    const std::vector<SeenBox> seen = Modify("1", "60");
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(page->Profiles().entries[3].duration, 0);
}

// One hour is a valid duration, so nothing but the missing focus cell can stop the change.
TEST_F(ProfilesPageTest, ModifyWithoutAFocusCellChangesNothing)
{
    page->Grid().SetFocusCell(-1, -1);
    const std::vector<SeenBox> seen = Modify("1", "0");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Cell(3, 2), "00:00");
    EXPECT_FALSE(page->ApplyEnabled());
}

TEST_F(ProfilesPageTest, SelectingARowShowsItsEntryAndModifyWritesIt)
{
    Focus(1);
    EXPECT_EQ(page->SelectedEntry(), 0);
    // 90 minutes split over the two edits, without leading zeros.
    EXPECT_EQ(WindowText(Item(IDC_PROF_HOURS)), "1");
    EXPECT_EQ(WindowText(Item(IDC_PROF_MINUTES)), "30");
    EXPECT_EQ(List(IDC_PROF_PROFILE).GetCurSel(), 2);
    // 29 February exists in the pickers' year.
    Focus(5);
    SetPicker(IDC_PROF_START, 2, 29, 7, 45);
    ChooseItem(List(IDC_PROF_PROFILE), 1);
    // 2 * 60 + 15 gives the 135 minutes expected in the request below.
    EXPECT_TRUE(Modify("2", "15").empty());
    EXPECT_EQ(Cell(5, 1), "02-29 07:45");
    EXPECT_EQ(Cell(5, 2), "02:15");
    EXPECT_EQ(Cell(5, 3), "Weekday Night");
    EXPECT_TRUE(page->ApplyEnabled());
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(page->Apply());
    const auto sent = RequestsSince(peer, mark);
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_SET_PROFILES, REQ_SET_DATE_TIME, REQ_GET_DATE_TIME}));
    EXPECT_EQ(sent[0].length, 256u);
    // Starts from the full table, so the comparison also covers the two entries the grid does not
    // show. Row 5 is entry 4.
    std::vector<Entry> expected = DefaultEntries();
    expected[4] = {2, 29, 7, 45, 135, 1};
    EXPECT_EQ(sent[0].body, Table(expected));
    EXPECT_FALSE(page->ApplyEnabled());
}

// The table goes out first and unchanged even though just the schedule was edited.
TEST_F(ProfilesPageTest, ChangingTheWeekdaysSendsBothRequests)
{
    ChooseItem(List(IDC_PROF_WEEKDAY_LAST), 5);
    ASSERT_TRUE(page->ApplyEnabled());
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(page->Apply());
    const auto sent = RequestsSince(peer, mark);
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_SET_PROFILES, REQ_SET_DATE_TIME, REQ_GET_DATE_TIME}));
    EXPECT_EQ(sent[0].body, Table(DefaultEntries()));
    EXPECT_EQ(sent[1].length, 59u);
    // The last weekday is now 5. The 0 is ignored because the profile in force is left out: 27
    // bytes, and 32 more give the length of 59.
    std::vector<uint8_t> block = DateTime({0, 5, 8, 0, 18, 30}, 0, false);
    EXPECT_EQ(sent[1].body, block);
}

// A typed duration belongs to no entry until Modify is pressed, while a schedule picker counts as
// a change at once.
TEST_F(ProfilesPageTest, TypingADurationAloneDoesNotEnableApply)
{
    ::SetWindowTextA(Item(IDC_PROF_HOURS), "3");
    ::SetWindowTextA(Item(IDC_PROF_MINUTES), "45");
    EXPECT_FALSE(page->ApplyEnabled());
    SetPicker(IDC_PROF_DAYTIME_START, 1, 1, 9, 0);
    EXPECT_TRUE(page->ApplyEnabled());
}

TEST_F(ProfilesPageTest, AShortDateTimeReplyShowsTheFirstProfile)
{
    // The 3 is not written, as the last argument is false; the page must fall back to profile 0
    // and not keep the one it showed before.
    peer.Script(REQ_GET_DATE_TIME, CfgBody(DateTime({0, 4, 8, 0, 18, 30}, 3, false)));
    page->OnSetActive();
    EXPECT_EQ(WindowText(Item(IDC_PROF_CURRENT)), "Weekday Day");
}

TEST_F(ProfilesPageTest, ValuesOutsideTheirRangesAreShownAsNumbersAndGoBackUnchanged)
{
    std::vector<Entry> entries = DefaultEntries();
    entries[2] = {2, 31, 25, 70, 20, 9};  // no such day, hour or profile
    peer.Script(REQ_GET_PROFILES, CfgBody(Table(entries)));
    peer.Script(REQ_GET_DATE_TIME, CfgBody(DateTime({9, 200, 25, 61, 18, 30}, 7)));
    page->OnSetActive();
    EXPECT_EQ(WindowText(Item(IDC_PROF_CURRENT)), "7");
    EXPECT_EQ(Cell(3, 1), "02-31 25:70");
    EXPECT_EQ(Cell(3, 3), "9");
    EXPECT_EQ(List(IDC_PROF_WEEKDAY_FIRST).GetCurSel(), CB_ERR);
    // The pickers cannot hold 31 February or 25:70, so showing the entry must not write their
    // contents back into it.
    Focus(3);  // shown, not changed
    // One valid edit gives Apply something to send; just the end time may differ in the block,
    // 18:30 becoming 19:00.
    SetPicker(IDC_PROF_DAYTIME_END, 1, 1, 19, 0);
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(page->Apply());
    const auto sent = RequestsSince(peer, mark);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].body, Table(entries));
    EXPECT_EQ(sent[1].body, DateTime({9, 200, 25, 61, 19, 0}, 0, false));
}

TEST_F(ProfilesPageTest, AClickOnARowShowsItsEntry)
{
    CRect cell;
    ASSERT_TRUE(page->Grid().GetCellRect(1, 2, &cell));
    const LPARAM at = MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y);
    // Posted, so the click goes through the message queue like a real one and is handled while
    // PumpUntil runs below.
    page->Grid().PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    page->Grid().PostMessage(WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(PumpUntil([&] { return page->SelectedEntry() == 0; }, 3000));
    EXPECT_EQ(WindowText(Item(IDC_PROF_HOURS)), "1");
    EXPECT_EQ(WindowText(Item(IDC_PROF_MINUTES)), "30");
    SYSTEMTIME t{};
    ::SendMessageA(Item(IDC_PROF_START), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
    EXPECT_EQ(t.wMonth, 12);
    EXPECT_EQ(t.wDay, 24);
    EXPECT_EQ(t.wHour, 18);
    // Selecting a row is no change.
    EXPECT_FALSE(page->ApplyEnabled());
}
