/*
 * Runs the recording schedule page against a scripted recorder with four cameras, each holding a
 * record of four profiles of 9 bytes. The records array supplies the scripted replies and is the
 * base of what is expected back: a test edits controls, applies, decodes the requests with Written
 * and changes just the edited bytes in its copy. Rates, qualities and the two event times are
 * shown from camera 1 and, once changed, go to all four cameras, while the mode belongs to one
 * camera. A value nobody changed must go back as each camera held it.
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
#include "tessaly/pages/Page8ScheduleDvrVelko.h"
#include "tessaly/shell/CfgSession.h"
#include "tests/tessaly/pages/PageSheetTest.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Record = std::array<std::array<uint8_t, 9>, 4>;

// The reply is 2 + 32 + 6 + 2 = 42 bytes, and the tests vary just the leading word. 0xC000 gives a
// PAL camera, 0x8000 and 0 an NTSC one, so 0x4000 tells the standards apart.
std::vector<uint8_t> Camera(uint16_t word)
{
    CWireBuilder b;
    b.U16(word).Fill(0, 32).Fill(0, 6).U16(0);
    return b.bytes();
}

// Lays the four profiles end to end as 36 bytes, so byte b of profile p lands at 9 * p + b.
std::vector<uint8_t> Bytes(const Record& r)
{
    std::vector<uint8_t> out;
    for (const auto& zone : r)
        out.insert(out.end(), zone.begin(), zone.end());
    return out;
}

// Camera n's own settings: each camera and profile different, bytes 1 and
// 4 marked so that they show when they are lost.
Record Own(int camera)
{
    Record r{};
    for (int p = 0; p < 4; ++p) {
        const uint8_t c = static_cast<uint8_t>(camera);
        const uint8_t q = static_cast<uint8_t>(p);
        // Byte 0 is the rate, 2 the alarm rate, 3 and 5 their qualities, 6 the mode, 7 the
        // pre-event time and 8 the event time. Index 1 with profile 2 gives 4, 0xA1, 3, 3, 0xB1,
        // 3, 1, 4, 13. All stay within the page's lists, so the starting values are ones it can
        // show as choices.
        r[p] = {static_cast<uint8_t>(1 + c + q), static_cast<uint8_t>(0xA0 + c), static_cast<uint8_t>(2 + c),
                static_cast<uint8_t>((c + q) % 5), static_cast<uint8_t>(0xB0 + c), static_cast<uint8_t>(4 - c),
                static_cast<uint8_t>(c % 3), static_cast<uint8_t>(3 + c), static_cast<uint8_t>(10 + c + q)};
    }
    return r;
}

class CTestRecordingPage : public CPage8ScheduleDvrVelko {
public:
    using CPage8ScheduleDvrVelko::OnSetActive;
    bool ApplyEnabled() { return ::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_PAGE_APPLY)) != FALSE; }
};

class RecordingPageTest : public PageSheetTest<CTestRecordingPage> {
protected:
    void ScriptRecorder() override
    {
        // Filled before Script, which sends what the array holds at that moment.
        for (int n = 0; n < 4; ++n)
            records[n] = Own(n);
        Script();
    }
    // Camera 1 on NTSC, camera 2 on PAL, 3 and 4 NTSC; each camera's record.
    void Script()
    {
        // One reply for each camera, in the order the page asks; their position in the queue is
        // what ties them to a camera.
        for (uint16_t word : {0x8000, 0xC000, 0x8000, 0x0000})
            peer.Queue(REQ_GET_CAMERA, CfgBody(Camera(word)));
        for (int n = 0; n < 4; ++n)
            peer.Queue(REQ_GET_REC_SCHEDULE, CfgBody(Bytes(records[n])));
    }
    // Queues a full set of replies before activating, because the ones queued earlier were used
    // up. Change records first, then call this.
    void Reactivate()
    {
        Script();
        page->OnSetActive();
    }
    // Returns the page's answer to the grid: 0 lets the editor open. While handling the notice the
    // page also sets the column's choices for that row and enables Apply.
    LRESULT BeginEdit(int row, int col)
    {
        tagGridNotify notify{};
        notify.hdr.hwndFrom = page->Grid().m_hWnd;
        notify.hdr.idFrom = CPage8ScheduleDvrVelko::kGridId;
        notify.hdr.code = GN_BEGINEDIT;
        notify.row = row;
        notify.col = col;
        return page->SendMessage(WM_NOTIFY, CPage8ScheduleDvrVelko::kGridId, reinterpret_cast<LPARAM>(&notify));
    }
    // The operator picks a cell's value from its list.
    void PickCell(int row, int col, const char* text)
    {
        // The notice comes first, as it does when an editor opens; the text is then put straight
        // into the cell.
        BeginEdit(row, col);
        page->Grid().SetItemText(row, col, text);
    }
    // The choices belong to the column and not to a cell, so this returns what the last BeginEdit
    // left there.
    std::vector<std::string> Options(int col)
    {
        CStringArray items;
        page->Grid().GetColumnOptions(col, items);
        std::vector<std::string> out;
        for (int i = 0; i < items.GetSize(); ++i)
            out.push_back(static_cast<LPCSTR>(items[i]));
        return out;
    }
    std::string ListItem(CComboBox& list, int i)
    {
        // CB_GETLBTEXT takes no buffer size, so the array must be longer than the longest item.
        char text[64] = {};
        list.SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        return text;
    }
    // The four set requests since the mark, as camera records.
    std::vector<Record> Written(size_t mark)
    {
        std::vector<Record> out;
        for (const tagCfgPeerRequest& r : RequestsSince(peer, mark)) {
            if (r.code != REQ_SET_REC_SCHEDULE)
                continue;
            // 32 bytes, then a body of one camera byte and the 36 of its record.
            EXPECT_EQ(r.length, 69u);
            EXPECT_EQ(r.body.size(), 37u);
            // The camera byte must equal the number of records collected so far, so this also
            // checks that cameras are written in order from 0 without a gap.
            EXPECT_EQ(r.body.at(0), out.size());
            Record rec{};
            // Profile 2, byte 3 is read from 1 + 18 + 3 = 22. The at() call throws on a short body
            // instead of reading past its end.
            for (int p = 0; p < 4; ++p)
                for (int b = 0; b < 9; ++b)
                    rec[p][b] = r.body.at(1 + 9 * static_cast<size_t>(p) + static_cast<size_t>(b));
            out.push_back(rec);
        }
        return out;
    }

    // What the recorder is scripted to hold, by camera from 0. Tests copy it for the expected
    // values and do not write their edits into it.
    Record records[4];
};

}  // namespace

TEST_F(RecordingPageTest, ActivationReadsStandardsThenSchedulesAndShowsCameraOnesProfile)
{
    const auto sent = peer.Requests();
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_GET_CAMERA, REQ_GET_CAMERA, REQ_GET_CAMERA, REQ_GET_CAMERA,
                                                   REQ_GET_REC_SCHEDULE, REQ_GET_REC_SCHEDULE, REQ_GET_REC_SCHEDULE,
                                                   REQ_GET_REC_SCHEDULE}));
    // Two rounds over the four cameras: i % 4 is the camera number in the standards round and
    // again in the schedules round.
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].length, 33u);
        EXPECT_EQ(sent[i].body, std::vector<uint8_t>{static_cast<uint8_t>(i % 4)});
    }
    EXPECT_TRUE(page->IsNtsc(0));
    EXPECT_FALSE(page->IsNtsc(1));
    // Camera 1, Weekday Day: rate 1 "0.75", quality 0 "Low", alarm rate 2 "1", quality 4 "Superior".
    EXPECT_EQ(page->Grid().GetItemText(1, 1), CString("0.75"));
    EXPECT_EQ(page->Grid().GetItemText(1, 2), CString("Low"));
    EXPECT_EQ(page->Grid().GetItemText(2, 1), CString("1"));
    EXPECT_EQ(page->Grid().GetItemText(2, 2), CString("Superior"));
    EXPECT_EQ(page->Grid().GetItemText(0, 1), CString("IPS"));
    EXPECT_EQ(page->Grid().GetItemText(2, 0), CString("Input Alarm"));
    // Own gives camera n the mode n % 3, so the lists show 0, 1, 2, 0.
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(page->ModeList(n).GetCurSel(), n % 3) << n;
    // Camera 1's bytes for profile 0, 10 and 3, are used as list indices without conversion.
    EXPECT_EQ(page->EventList().GetCurSel(), 10);
    EXPECT_EQ(page->PreEventList().GetCurSel(), 3);
    EXPECT_FALSE(page->ApplyEnabled());
    EXPECT_EQ(TabText(page->Tabs(), 3), "Weekend Night");
}

TEST_F(RecordingPageTest, TheTimeListsHoldTheirSeconds)
{
    CComboBox& event = page->EventList();
    // The samples sit where the steps change: index 21 is 20 seconds, 22 is 25, 29 is 60 and 30 is
    // 70.
    ASSERT_EQ(event.GetCount(), 36);
    const struct {
        int index;
        const char* text;
    } events[] = {{0, "Off"}, {1, "Follows"}, {2, "1"}, {21, "20"}, {22, "25"}, {29, "60"}, {30, "70"}, {35, "120"}};
    for (const auto& e : events)
        EXPECT_EQ(ListItem(event, e.index), e.text) << e.index;
    CComboBox& pre = page->PreEventList();
    // This list has no "Follows", so 20 seconds is index 20 here and 21 in the event list. The two
    // indices must not be mixed up.
    ASSERT_EQ(pre.GetCount(), 23);
    EXPECT_EQ(ListItem(pre, 0), "Off");
    EXPECT_EQ(ListItem(pre, 20), "20");
    EXPECT_EQ(ListItem(pre, 21), "25");
    EXPECT_EQ(ListItem(pre, 22), "30");
    EXPECT_EQ(ListItem(page->ModeList(2), 2), "Motion only+Auto Snapshot");
}

TEST_F(RecordingPageTest, RateChoicesFollowTheVideoStandardOfTheRowsCamera)
{
    // Row 1 takes its choices from camera 1 and row 2 from camera 2, which is on PAL. Starting an
    // edit is already enough to enable Apply.
    EXPECT_EQ(BeginEdit(1, 1), 0);
    EXPECT_TRUE(page->ApplyEnabled());
    EXPECT_EQ(Options(1), (std::vector<std::string>{"0", "1", "2", "4", "7.5", "15", "30"}));
    EXPECT_EQ(BeginEdit(2, 1), 0);
    EXPECT_EQ(Options(1), (std::vector<std::string>{"0.75", "1.5", "3", "6", "12.5", "25"}));
    EXPECT_EQ(Options(2), (std::vector<std::string>{"Low", "Standard", "Medium", "High", "Superior"}));
}

// Leaving a tab must store its edits, because the controls are then filled with another profile's
// values and Apply comes later.
TEST_F(RecordingPageTest, EditsOnTwoTabsGoInOneApply)
{
    page->Tabs().SetCurSel(1);
    ASSERT_EQ(page->ShownProfile(), 1);
    PickCell(1, 1, "15");
    ChooseItem(page->EventList(), 35);
    page->Tabs().SetCurSel(2);
    ASSERT_EQ(page->ShownProfile(), 2);
    ChooseItem(page->ModeList(1), 2);
    PickCell(2, 2, "High");
    ASSERT_TRUE(page->ApplyEnabled());
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(page->Apply());
    const std::vector<Record> sent = Written(mark);
    ASSERT_EQ(sent.size(), 4u);
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        Record expected = records[n];
        // Both standards share one numbering of the rates in rising order, 0, 0.75, 1, 1.5, 2, 3,
        // 4, 6, 7.5, 12.5, 15, so "15" is 10 and not its place in the NTSC list.
        expected[1][0] = 10;  // "15"
        expected[1][8] = 35;  // 120 s
        expected[2][5] = 3;   // "High"
        // The mode was chosen for camera 2 alone, unlike the three values above, which reach each
        // camera.
        if (n == 1)
            expected[2][6] = 2;
        EXPECT_EQ(sent[static_cast<size_t>(n)], expected);
    }
    EXPECT_FALSE(page->ApplyEnabled());
}

// A cell's text that is none of its choices (as a paste could leave) is
// never taken as a value: it became rate or quality 0 before.
TEST_F(RecordingPageTest, ACellTextThatIsNoneOfItsChoicesChangesNothing)
{
    PickCell(1, 1, "300");
    PickCell(2, 2, "Ultra");
    PickCell(1, 2, "High");  // beside them, a choice goes in
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(page->Apply());
    const std::vector<Record> sent = Written(mark);
    ASSERT_EQ(sent.size(), 4u);
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        // Bytes 0 and 5 stay each camera's own, although their cells hold text that differs from
        // what was read.
        Record expected = records[n];
        expected[0][3] = 3;  // "High"
        EXPECT_EQ(sent[static_cast<size_t>(n)], expected);
    }
}

// Apply writes all four records even for one camera's change, so the other three must carry their
// own rates and not those shown from camera 1.
TEST_F(RecordingPageTest, CamerasKeepTheirOwnRatesWhenOnlyCameraThreesModeChanged)
{
    ChooseItem(page->ModeList(2), 0);
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(page->Apply());
    const std::vector<Record> sent = Written(mark);
    ASSERT_EQ(sent.size(), 4u);
    for (int n = 0; n < 4; ++n) {
        Record expected = records[n];
        if (n == 2)
            expected[0][6] = 0;
        EXPECT_EQ(sent[static_cast<size_t>(n)], expected) << n;
    }
}

TEST_F(RecordingPageTest, ARefusedThirdCameraLeavesTheFirstTwoWrittenAndSaysSo)
{
    std::vector<std::string> seen;
    CDialogAnswerer answerer([&](HWND w) {
        seen.push_back(CDialogAnswerer::ReadBox(w).text);
        CDialogAnswerer::Press(w, IDOK);
        return true;
    });
    ChooseItem(page->ModeList(0), 1);
    // Two writes are accepted and the third gets a nonzero status, which ends the chain before
    // camera 4.
    peer.Queue(REQ_SET_REC_SCHEDULE, CfgStatus(0));
    peer.Queue(REQ_SET_REC_SCHEDULE, CfgStatus(0));
    peer.Queue(REQ_SET_REC_SCHEDULE, CfgStatus(0xF309));
    const size_t mark = peer.Requests().size();
    EXPECT_FALSE(page->Apply());
    EXPECT_EQ(CodesOf(RequestsSince(peer, mark)),
              (std::vector<uint16_t>{REQ_SET_REC_SCHEDULE, REQ_SET_REC_SCHEDULE, REQ_SET_REC_SCHEDULE}));
    // Apply stays enabled, as part of the change has not reached the recorder.
    EXPECT_TRUE(page->ApplyEnabled());
    EXPECT_TRUE(g_CfgErrorPending);
    ASSERT_EQ(seen.size(), 1u) << "the operator is told what the recorder took";
    EXPECT_EQ(seen[0], "The settings were not all applied. The recorder took these before the failure:\n"
                       "Camera 1, Camera 2");
}

TEST_F(RecordingPageTest, ValuesOutsideTheirListsAreShownAsNumbersAndGoBackUnchanged)
{
    // Each shown byte lies past its list: rates end at 12, qualities at 4, modes at 2, pre-event
    // times at 22 and event times at 35.
    records[0][0] = {13, 0xA0, 200, 7, 0xB0, 9, 5, 40, 77};
    // One past the last mode, on another camera, so the bound itself is covered too.
    records[2][0][6] = 3;
    Reactivate();
    EXPECT_EQ(page->Grid().GetItemText(1, 1), CString("13"));
    EXPECT_EQ(page->Grid().GetItemText(1, 2), CString("7"));
    EXPECT_EQ(page->Grid().GetItemText(2, 1), CString("200"));
    EXPECT_EQ(page->Grid().GetItemText(2, 2), CString("9"));
    EXPECT_EQ(page->ModeList(0).GetCurSel(), CB_ERR);
    EXPECT_EQ(page->ModeList(2).GetCurSel(), CB_ERR);
    EXPECT_EQ(page->EventList().GetCurSel(), CB_ERR);
    EXPECT_EQ(page->PreEventList().GetCurSel(), CB_ERR);
    // Switching tabs and back takes nothing from the lists without a choice.
    page->Tabs().SetCurSel(3);
    page->Tabs().SetCurSel(0);
    // An unrelated valid choice, so that Apply has something to send and the odd values travel
    // with it.
    ChooseItem(page->ModeList(1), 2);
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(page->Apply());
    const std::vector<Record> sent = Written(mark);
    ASSERT_EQ(sent.size(), 4u);
    for (int n = 0; n < 4; ++n) {
        Record expected = records[n];
        if (n == 1)
            expected[0][6] = 2;
        EXPECT_EQ(sent[static_cast<size_t>(n)], expected) << n;
    }
}

TEST_F(RecordingPageTest, AChangedSharedValueGoesToEveryCamera)
{
    ChooseItem(page->PreEventList(), 22);
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(page->Apply());
    const std::vector<Record> sent = Written(mark);
    ASSERT_EQ(sent.size(), 4u);
    for (int n = 0; n < 4; ++n) {
        Record expected = records[n];
        // Index 22 is 30 seconds. It replaces the cameras' differing 3, 4, 5 and 6, while the
        // other bytes keep their differences.
        expected[0][7] = 22;
        EXPECT_EQ(sent[static_cast<size_t>(n)], expected) << n;
    }
}

TEST_F(RecordingPageTest, ClickingARateCellOpensTheListOfItsCamerasStandard)
{
    CGridCtrl& grid = page->Grid();
    CRect cell;
    ASSERT_TRUE(grid.GetCellRect(2, 1, &cell));
    const LPARAM at = MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y);
    // The first click makes the cell the focus cell, the second opens its list.
    for (int click = 0; click < 2; ++click) {
        grid.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        grid.PostMessage(WM_LBUTTONUP, 0, at);
        // The condition never holds, so this just runs the message loop for a while and lets the
        // posted click take effect.
        PumpUntil([] { return false; }, 100);
    }
    HWND editor = nullptr;
    // The editor is created while messages are handled, so the lookup is repeated; the assignment
    // inside the condition keeps the handle for the lines below.
    ASSERT_TRUE(PumpUntil([&] { return (editor = ::GetDlgItem(grid.m_hWnd, 8)) != nullptr; }, 3000));
    // Camera 2 is on PAL: the six choices after "0".
    HWND list = ::IsWindow(editor) ? editor : nullptr;
    ASSERT_NE(list, nullptr);
    // The list holds the PAL choices (and, first, the cell's own text when
    // that is not one of them: camera 1's "1").
    std::vector<std::string> items;
    for (int k = 0; k < ::SendMessageA(list, CB_GETCOUNT, 0, 0); ++k) {
        char item[16] = {};
        ::SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(item));
        items.push_back(item);
    }
    const std::vector<std::string> pal = {"0.75", "1.5", "3", "6", "12.5", "25"};
    // Has to hold before six is subtracted from the end iterator in the next comparison.
    ASSERT_GE(items.size(), pal.size());
    EXPECT_EQ(std::vector<std::string>(items.end() - 6, items.end()), pal);
    EXPECT_EQ(Options(1), pal);
    EXPECT_TRUE(page->ApplyEnabled());
}
