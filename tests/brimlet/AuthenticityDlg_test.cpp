#include "framework/Framework.h"

#include "support/Gtest.h"

#include "brimlet/AuthenticityDlg.h"
#include "brimlet/CheckThreadSlot.h"
#include "brimlet/HDDManageCtrl.h"
#include "brimlet/PlayerControlDlg.h"
#include "brimlet/PlayerWnd.h"
#include "brimlet/PlayerWnd.h"
#include "brimlet/PlayerTexts.h"
#include "moravel/media/ArchiveFile.h"
#include "moravel/windows/TimeZone.h"
#include "peers/RecorderSim.h"
#include "resources/brimlet/BrimletRes.h"
#include "support/WindowCapture.h"
#include "tests/moravel/media/MediaTestSupport.h"
#include "tools/sample_archive/SampleArchive.h"
#include "tools/sample_archive/SampleMedia.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using brimlet::CAuthenticityDlg;
using brimlet::tagCheckSource;
using CheckEnd = CAuthenticityDlg::CheckEnd;

constexpr uint32_t kStart = 1700000000;  // 2023/11/14 22:13:20 UTC
constexpr DWORD kGuardMs = 30000;        // a deadline for a hang, not a speed check
constexpr uint16_t kZoneOfBiasZero = 24;  // the zone table's first zone at UTC

std::string Text(int n)
{
    return std::string(static_cast<LPCSTR>(LoadPlayerText(n)));
}

// One frame of a hand-built archive that is not as recorded.
struct tagFrameFault {
    uint8_t channel;
    int index;  // frame number of that channel
    enum Kind { DamagedTag, NoTag } kind;
};

// Channels 1 and 2, 5 frames a second, each frame tagged as recorders tag
// them unless a fault says otherwise. Frame n of a channel lies at second
// n / 5 and millisecond (n % 5) * 200 + 10 * channel.
int WriteCheckArchive(const std::string& folder, const char* name, int seconds, const std::vector<tagFrameFault>& faults)
{
    CArchiveFile archive;
    int result = archive.Open(folder.c_str(), name, 0, 0, 0);
    if (result != 0)
        return result;
    const uint32_t content[32] = {0x0E01, 0x0E02};
    archive.SetContentTable(content, 32);
    auto video = std::make_unique<tagVIDEOFRAME>();
    for (int n = 0; n < seconds * 5; ++n) {
        const uint32_t second = kStart + static_cast<uint32_t>(n / 5);
        for (uint8_t ch : {1, 2}) {
            tagFrameFault::Kind* kind = nullptr;
            tagFrameFault::Kind found;
            for (const auto& f : faults)
                if (f.channel == ch && f.index == n) {
                    found = f.kind;
                    kind = &found;
                }
            VideoPayloadSpec ps;
            ps.channel = ch;
            ps.keyFrame = n % 5 == 0;
            ps.gop = (n / 5) & 0x1F;
            ps.pictureTime = second;
            ps.tagged = !(kind && *kind == tagFrameFault::NoTag);
            std::vector<uint8_t> payload = MakeVideoPayload(ps, std::vector<uint8_t>(200, 0x5A));
            if (kind && *kind == tagFrameFault::DamagedTag)
                payload[40] ^= 0xFF;  // a picture byte changed after tagging
            std::memset(video.get(), 0, kVideoFrameHeaderSize);
            video->kind = FRAME_VIDEO;
            video->channel = ch;
            video->marker = 1;
            video->length = static_cast<uint32_t>(payload.size());
            video->tagged = ps.tagged ? 1 : 0;
            video->seconds = second;
            video->milliseconds = static_cast<uint32_t>((n % 5) * 200 + 10 * ch);
            video->picWord0 = second;
            video->keyFrame = ps.keyFrame ? 1 : 0;
            video->ntsc = 1;
            std::memcpy(video->data, payload.data(), payload.size());
            if (archive.AddFrames(FRAME_VIDEO, video.get(), 1) == 0)
                return -1;
        }
    }
    return archive.Close();
}

tagCheckSource ArchiveSource(const std::string& path, int seconds, uint8_t played = 1)
{
    tagCheckSource s;
    std::strcpy(s.login.address, "127.0.0.1");
    s.login.archive = 1;
    s.login.serve = 1;
    std::strncpy(s.login.archivePath, path.c_str(), sizeof(s.login.archivePath) - 1);
    s.range.firstTime = kStart;
    s.range.lastTime = kStart + static_cast<uint32_t>(seconds) - 1;
    s.range.recordCount = 1;
    s.range.timeZone = kZoneOfBiasZero;
    std::memset(s.channels, 0xFF, sizeof(s.channels));
    s.channels[0] = 1;
    s.channels[1] = 2;
    s.playedChannel = played;
    return s;
}

// The check reads the archive's range through the job's source: every
// zone, with and without daylight saving, in winter and in summer, gives
// the bias the player itself shows the archive's time with.
TEST(CheckJobSource, KeepsTheArchivesZoneRangeAndChannels)
{
    // Every third zone keeps daylight time from April to October.
    std::string zones;
    for (int i = 0; i < kZoneCount; ++i)
        zones += (i ? "," : "") + std::string(i % 3 == 0 ? "1" : "0");
    const std::string rules = "Summer:0-4,1,0,0,0,0-10,1,0,0,0,0-60\n;\n" + zones + "\n";
    ASSERT_EQ(ParseDstConfig(rules.data(), rules.size()), 0);
    const int64_t winter = 1700000000;  // November
    const int64_t summer = 1720000000;  // July
    int shifted = 0;
    for (uint16_t zone = 0; zone < kZoneCount; ++zone)
        for (uint16_t dst : {0, 1}) {
            tagCheckSource s = ArchiveSource("C:\\a.dv4", 10);
            s.range.timeZone = zone;
            s.range.dstFlag = dst;
            const tagJobSource job = brimlet::CheckJobSource(s);
            for (int64_t t : {winter, summer}) {
                EXPECT_EQ(GetDvrTimeBiasOf(job.status, t), brimlet::GetDvrTimeBias(s.range, t)) << zone << " " << dst;
                shifted += GetDvrTimeBiasOf(job.status, t) != GetZoneBias(zone) ? 1 : 0;
            }
        }
    ClearDstConfig();
    EXPECT_GT(shifted, 0);  // some zone keeps daylight saving in one of the two seasons

    tagCheckSource s = ArchiveSource("C:\\a.dv4", 10, 2);
    const tagJobSource job = brimlet::CheckJobSource(s);
    EXPECT_EQ(job.from, static_cast<int32_t>(kStart));
    EXPECT_EQ(job.to, static_cast<int32_t>(kStart + 9));
    EXPECT_EQ(job.status.lastTime, kStart + 9);
    EXPECT_EQ(std::vector<int>(job.channelFlags, job.channelFlags + 4), (std::vector<int>{0, 1, 0, 0}));
    // The archive's channel list ends with 0xFF; the job's with 0.
    EXPECT_EQ(job.videoChannels[0], 1);
    EXPECT_EQ(job.videoChannels[1], 2);
    EXPECT_EQ(job.videoChannels[2], 0);
    EXPECT_STREQ(job.login.archivePath, "C:\\a.dv4");
    // A played channel beyond the four boxes chooses none.
    const tagJobSource beyond = brimlet::CheckJobSource(ArchiveSource("", 10, 7));
    EXPECT_EQ(std::vector<int>(beyond.channelFlags, beyond.channelFlags + 4), (std::vector<int>{0, 0, 0, 0}));
}

// What a box of the dialog said, and what the progress bar showed then.
struct tagBox {
    std::string text;
    UINT type;
    int progress;
    std::string progressText;
};

struct tagDialogLog {
    std::vector<tagBox> boxes;
    int answer = IDYES;  // to every question
    bool gone = false;
};

// The dialog with its boxes answered in code.
class CTestCheckDlg : public CAuthenticityDlg {
public:
    CTestCheckDlg(const tagCheckSource& source, tagDialogLog* log)
        : CAuthenticityDlg(brimlet::CheckJobSource(source)), m_log(log)
    {
    }
    ~CTestCheckDlg() override { m_log->gone = true; }

protected:
    int ShowMessage(LPCSTR text, UINT type) override
    {
        m_log->boxes.push_back({text, type, Progress().GetPos(), static_cast<LPCSTR>(Progress().GetDisplayText())});
        return (type & MB_YESNO) ? m_log->answer : IDOK;
    }

private:
    tagDialogLog* m_log;
};

class AuthenticityDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nLanguageOffset = 1000;
        ASSERT_TRUE(folder.ok());
    }
    void TearDown() override { Close(); }

    // Opens the dialog and waits until it is logged in and knows the size
    // of its range.
    void Open(const tagCheckSource& source, UINT firstWait = 60000, UINT secondWait = 120000)
    {
        dlg = new CTestCheckDlg(source, &log);
        dlg->m_nFirstWaitMs = firstWait;
        dlg->m_nSecondWaitMs = secondWait;
        ASSERT_TRUE(dlg->Create());
        ASSERT_TRUE(PumpUntil([&] { return dlg->IsLoggedIn() && dlg->RangeHasData(); }, kGuardMs));
        EXPECT_TRUE(::IsWindowEnabled(Item(IDC_CHECK_START)));
    }
    void Close()
    {
        if (!dlg || log.gone)
            return;
        log.answer = IDYES;
        dlg->PostMessage(WM_CLOSE, 0, 0);
        EXPECT_TRUE(PumpUntil([&] { return log.gone; }, kGuardMs));
        dlg = nullptr;
    }
    HWND Item(int id) { return ::GetDlgItem(dlg->m_hWnd, id); }
    void Click(int id) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id))); }
    // The picker set to `when`, and its change told to the dialog as the
    // picker tells it when the user edits it.
    void ChangePicker(int id, const SYSTEMTIME& when)
    {
        ::SendMessageA(Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&when));
        NMDATETIMECHANGE change = {};
        change.nmhdr.hwndFrom = Item(id);
        change.nmhdr.idFrom = id;
        change.nmhdr.code = DTN_DATETIMECHANGE;
        change.st = when;
        dlg->SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&change));
    }
    void RunCheck()
    {
        Click(IDC_CHECK_START);
        ASSERT_TRUE(PumpUntil([&] { return dlg->LastEnd() != CheckEnd::None; }, kGuardMs));
    }
    std::string Cell(int row, int column) { return static_cast<LPCSTR>(dlg->List().GetItemText(row, column)); }
    std::string ButtonText()
    {
        char text[64] = {};
        ::GetWindowTextA(Item(IDC_CHECK_START), text, sizeof(text));
        return text;
    }

    CScratchFolder folder;
    tagDialogLog log;
    CTestCheckDlg* dlg = nullptr;
};

TEST_F(AuthenticityDlgTest, ArchiveWithGoodTagsCompletesWithAnEmptyList)
{
    SampleArchiveSpec spec;
    spec.seconds = 3;
    spec.framesPerSecond = 5;
    spec.keyInterval = 5;
    ASSERT_EQ(WriteSampleArchive(folder.Win().c_str(), "good.dv4", spec), 0);
    Open(ArchiveSource(folder.Win("good.dv4"), 3));
    EXPECT_EQ(log.boxes.size(), 0u);
    EXPECT_EQ(dlg->Progress().GetDisplayText(), CString("0%"));
    RunCheck();

    EXPECT_EQ(dlg->LastEnd(), CheckEnd::Complete);
    EXPECT_EQ(dlg->List().GetItemCount(), 0);
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0].text, Text(17));
    // The range was gone through: the bar stood at 100 when the box told so.
    EXPECT_EQ(log.boxes[0].progress, 100);
    EXPECT_EQ(log.boxes[0].progressText, "100.0%");
    EXPECT_EQ(dlg->Progress().GetDisplayText(), CString("0.0%"));
    EXPECT_EQ(dlg->Progress().GetPos(), 0);
    EXPECT_EQ(ButtonText(), Text(8));
    // The request asked for the whole range of the played channel alone.
    EXPECT_EQ(dlg->Request().windowStart, kStart);
    EXPECT_EQ(dlg->Request().windowEnd, kStart + 2);
    EXPECT_EQ(dlg->Request().speed, 0u);
    ASSERT_EQ(dlg->ChannelCount(), 1);
    EXPECT_EQ(dlg->ChannelBytes()[0], 1);
}

TEST_F(AuthenticityDlgTest, DamagedTagListsExactlyThatFrame)
{
    // Frame 7 of channel 2: second 1, millisecond 2 * 200 + 20.
    ASSERT_EQ(WriteCheckArchive(folder.Win(), "damaged.dv4", 3, {{2, 7, tagFrameFault::DamagedTag}}), 0);
    Open(ArchiveSource(folder.Win("damaged.dv4"), 3));
    ::SendMessageA(Item(IDC_CHECK_CHANNEL1 + 1), BM_SETCHECK, BST_CHECKED, 0);
    RunCheck();

    // Gone through, but a frame failed: that is no success.
    EXPECT_EQ(dlg->LastEnd(), CheckEnd::Failed);
    ASSERT_EQ(dlg->ChannelCount(), 2);  // a buffer of exactly the checked channels
    EXPECT_EQ(dlg->ChannelBytes()[0], 1);
    EXPECT_EQ(dlg->ChannelBytes()[1], 2);
    ASSERT_EQ(dlg->List().GetItemCount(), 1);
    EXPECT_EQ(Cell(0, 0), "No.1");
    EXPECT_EQ(Cell(0, 1), "CH2");
    EXPECT_EQ(Cell(0, 2), "2023/11/14 22:13:21.420");
    EXPECT_EQ(Cell(0, 3), Text(15));
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0].text, Text(15));
    EXPECT_EQ(log.boxes[0].progress, 100);

    // A second check numbers its rows from 1 again, inserted from the top.
    RunCheck();
    ASSERT_EQ(dlg->List().GetItemCount(), 2);
    EXPECT_EQ(Cell(0, 0), "No.1");
    EXPECT_EQ(Cell(1, 0), "No.1");
}

TEST_F(AuthenticityDlgTest, UntaggedFrameIsListedAndUncheckedChannelsAreNot)
{
    ASSERT_EQ(WriteCheckArchive(folder.Win(), "untagged.dv4", 3,
                                {{1, 12, tagFrameFault::NoTag}, {2, 3, tagFrameFault::DamagedTag}}),
              0);
    Open(ArchiveSource(folder.Win("untagged.dv4"), 3));
    RunCheck();

    EXPECT_EQ(dlg->LastEnd(), CheckEnd::Failed);
    ASSERT_EQ(dlg->List().GetItemCount(), 1);  // channel 2 was not asked for
    EXPECT_EQ(Cell(0, 1), "CH1");
    EXPECT_EQ(Cell(0, 2), "2023/11/14 22:13:22.410");
    EXPECT_EQ(Cell(0, 3), Text(15));
}

TEST_F(AuthenticityDlgTest, FramesOfTheLastSecondAreCheckedToo)
{
    // The last frame of the archive, after the first of its second.
    ASSERT_EQ(WriteCheckArchive(folder.Win(), "last.dv4", 3, {{1, 14, tagFrameFault::DamagedTag}}), 0);
    Open(ArchiveSource(folder.Win("last.dv4"), 3));
    RunCheck();

    EXPECT_EQ(dlg->LastEnd(), CheckEnd::Failed);
    ASSERT_EQ(dlg->List().GetItemCount(), 1);
    EXPECT_EQ(Cell(0, 2), "2023/11/14 22:13:22.810");
}

TEST_F(AuthenticityDlgTest, ChannelBoxesFollowTheArchiveAndOneStaysChecked)
{
    ASSERT_EQ(WriteCheckArchive(folder.Win(), "boxes.dv4", 1, {}), 0);
    Open(ArchiveSource(folder.Win("boxes.dv4"), 1, 2));
    const int first = IDC_CHECK_CHANNEL1;
    EXPECT_TRUE(::IsWindowEnabled(Item(first)));
    EXPECT_TRUE(::IsWindowEnabled(Item(first + 1)));
    EXPECT_FALSE(::IsWindowEnabled(Item(first + 2)));  // no video on 3 and 4
    EXPECT_FALSE(::IsWindowEnabled(Item(first + 3)));
    EXPECT_EQ(::SendMessageA(Item(first), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    ASSERT_EQ(::SendMessageA(Item(first + 1), BM_GETCHECK, 0, 0), BST_CHECKED);  // the played channel

    // The operator clears the only checked box: it is checked again.
    ::SendMessageA(Item(first + 1), BM_CLICK, 0, 0);
    EXPECT_EQ(::SendMessageA(Item(first + 1), BM_GETCHECK, 0, 0), BST_CHECKED);
    // With two checked, one may be cleared.
    ::SendMessageA(Item(first), BM_CLICK, 0, 0);
    ::SendMessageA(Item(first + 1), BM_CLICK, 0, 0);
    EXPECT_EQ(::SendMessageA(Item(first), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(::SendMessageA(Item(first + 1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(AuthenticityDlgTest, MovingTheEndBeforeTheStartKeepsOneSecond)
{
    ASSERT_EQ(WriteCheckArchive(folder.Win(), "range.dv4", 4, {}), 0);
    Open(ArchiveSource(folder.Win("range.dv4"), 4));
    ASSERT_EQ(dlg->From(), kStart);
    ASSERT_EQ(dlg->To(), kStart + 3);

    SYSTEMTIME from = {};
    ASSERT_EQ(::SendMessageA(Item(IDC_FROM_TIME), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&from)), GDT_VALID);
    // Pickers show the archive's wall clock, 22:13:20 at UTC, whatever the
    // PC's own zone.
    EXPECT_EQ(from.wHour, 22);
    EXPECT_EQ(from.wMinute, 13);
    EXPECT_EQ(from.wSecond, 20);

    SYSTEMTIME early = from;
    early.wHour = 21;
    ChangePicker(IDC_TO_DATE, early);
    EXPECT_EQ(dlg->From(), kStart);
    EXPECT_EQ(dlg->To(), kStart + 1);
    for (int id : {IDC_TO_DATE, IDC_TO_TIME}) {
        SYSTEMTIME to = {};
        ::SendMessageA(Item(id), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(to.wHour, 22) << id;
        EXPECT_EQ(to.wMinute, 13) << id;
        EXPECT_EQ(to.wSecond, 21) << id;
    }
}

// A recorder that logs in and answers everything but never sends a frame.
class SilentRecorderTest : public AuthenticityDlgTest {
protected:
    void SetUp() override
    {
        AuthenticityDlgTest::SetUp();
        ASSERT_TRUE(sim.Start());
    }
    void TearDown() override
    {
        AuthenticityDlgTest::TearDown();
        sim.Stop();
    }
    tagCheckSource Source()
    {
        tagCheckSource s = ArchiveSource("", 60);
        s.login.archive = 0;
        s.login.port = static_cast<uint32_t>(sim.Port());
        return s;
    }
    // The play-control commands the recorder received, in order.
    std::vector<uint32_t> PlayCommands()
    {
        std::vector<uint32_t> commands;
        for (const auto& r : sim.Requests())
            if (r.header.command == REQ_PB_PLAYCTRL && r.body.size() >= 4)
                commands.push_back((uint32_t(r.body[0]) << 24) | (uint32_t(r.body[1]) << 16) |
                                   (uint32_t(r.body[2]) << 8) | r.body[3]);
        return commands;
    }

    CRecorderSim sim;
};

TEST_F(SilentRecorderTest, StopAnsweredYesEndsNotCompleted)
{
    Open(Source());
    Click(IDC_CHECK_START);
    ASSERT_TRUE(dlg->IsChecking());
    EXPECT_EQ(ButtonText(), Text(9));
    ASSERT_TRUE(sim.WaitForRequest(REQ_PB_PLAYCTRL, 1));

    // No to the question, from the button and from closing: it runs on.
    log.answer = IDNO;
    Click(IDC_CHECK_START);
    dlg->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_TRUE(dlg->IsChecking());
    EXPECT_FALSE(log.gone);
    ASSERT_EQ(log.boxes.size(), 2u);
    EXPECT_EQ(log.boxes[0].text, Text(16));
    EXPECT_EQ(log.boxes[0].type & MB_YESNO, static_cast<UINT>(MB_YESNO));

    log.answer = IDYES;
    Click(IDC_CHECK_START);
    EXPECT_FALSE(dlg->IsChecking());
    EXPECT_EQ(dlg->LastEnd(), CheckEnd::Stopped);
    ASSERT_EQ(log.boxes.size(), 4u);
    EXPECT_EQ(log.boxes[2].text, Text(16));
    EXPECT_EQ(log.boxes[3].text, Text(18));
    EXPECT_EQ(dlg->Progress().GetDisplayText(), CString("0.0%"));
    EXPECT_EQ(ButtonText(), Text(8));
    // The recorder is told to stop at the current picture.
    ASSERT_TRUE(sim.WaitForRequest(REQ_PB_PLAYCTRL, 2));
    EXPECT_EQ(PlayCommands(), (std::vector<uint32_t>{1, 64}));
}

TEST_F(SilentRecorderTest, StalledCheckEndsAsStalledNotAsSuccess)
{
    Open(Source(), 100, 200);
    Click(IDC_CHECK_START);
    ASSERT_TRUE(PumpUntil([&] { return dlg->LastEnd() != CheckEnd::None; }, kGuardMs));

    EXPECT_EQ(dlg->LastEnd(), CheckEnd::Stalled);
    EXPECT_FALSE(dlg->IsChecking());
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0].text, Text(18));
    EXPECT_NE(log.boxes[0].progress, 100);
    EXPECT_EQ(dlg->Progress().GetDisplayText(), CString("0.0%"));
    ASSERT_TRUE(sim.WaitForRequest(REQ_PB_PLAYCTRL, 2));
    EXPECT_EQ(PlayCommands(), (std::vector<uint32_t>{1, 64}));
}

TEST_F(SilentRecorderTest, ChangedRangeIsMeasuredAgain)
{
    Open(Source());
    ASSERT_TRUE(sim.WaitForRequest(REQ_PB_REGIONSIZE, 1));
    // The start moved 30 seconds on, through its time picker.
    SYSTEMTIME from = {};
    ::SendMessageA(Item(IDC_FROM_TIME), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&from));
    from.wSecond = static_cast<WORD>(from.wSecond + 30);
    ChangePicker(IDC_FROM_TIME, from);
    ASSERT_EQ(dlg->From(), kStart + 30);
    SYSTEMTIME date = {};
    ::SendMessageA(Item(IDC_FROM_DATE), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
    EXPECT_EQ(date.wSecond, from.wSecond);  // its partner follows

    // The region timer notices the change and asks for the new range.
    ASSERT_TRUE(PumpUntil([&] { return sim.CountRequests(REQ_PB_REGIONSIZE) >= 2; }, kGuardMs));
    std::vector<uint8_t> body;
    for (const auto& r : sim.Requests())
        if (r.header.command == REQ_PB_REGIONSIZE)
            body = r.body;
    ASSERT_GE(body.size(), 8u);
    const uint32_t askedFrom = (uint32_t(body[0]) << 24) | (uint32_t(body[1]) << 16) | (uint32_t(body[2]) << 8) | body[3];
    const uint32_t askedTo = (uint32_t(body[4]) << 24) | (uint32_t(body[5]) << 16) | (uint32_t(body[6]) << 8) | body[7];
    EXPECT_EQ(askedFrom, kStart + 30);
    EXPECT_EQ(askedTo, kStart + 59);
}

TEST_F(SilentRecorderTest, ConnectionClosedDuringACheckEndsItAndClosesTheDialog)
{
    Open(Source());
    Click(IDC_CHECK_START);
    ASSERT_TRUE(sim.WaitForRequest(REQ_PB_PLAYCTRL, 1));
    sim.CloseAll();
    ASSERT_TRUE(PumpUntil([&] { return log.gone; }, kGuardMs));
    ASSERT_EQ(log.boxes.size(), 2u);
    EXPECT_EQ(log.boxes[0].text, Text(4));
    EXPECT_EQ(log.boxes[1].text, Text(18));
}

TEST_F(SilentRecorderTest, RefusedLoginIsShownAndClosesTheDialog)
{
    sim.Script().loginStatus = ST_AUTH_FAILED;
    dlg = new CTestCheckDlg(Source(), &log);
    ASSERT_TRUE(dlg->Create());
    ASSERT_TRUE(PumpUntil([&] { return log.gone; }, kGuardMs));
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0].text, Text(2));
}

// The check on its own thread, as the control panel starts it, with the
// system's own message boxes.
HWND FindBoxOwnedBy(HWND owner)
{
    HWND box = nullptr;
    while ((box = ::FindWindowExA(nullptr, box, "#32770", nullptr)) != nullptr)
        if (box != owner && ::GetWindow(box, GW_OWNER) == owner && ::IsWindowVisible(box))
            return box;
    return nullptr;
}

std::string BoxText(HWND box)
{
    char text[256] = {};
    ::GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
    return text;
}

// The icon a system message box shows (its icon control is 1088).
HICON BoxIcon(HWND box)
{
    return reinterpret_cast<HICON>(::SendDlgItemMessageA(box, 1088, STM_GETICON, 0, 0));
}

// Presses Start on a check thread's dialog until the check runs (Start
// does nothing before the range's size is known).
bool StartOnThread(HWND dialog)
{
    HWND start = ::GetDlgItem(dialog, IDC_CHECK_START);
    return PumpUntil(
        [&] {
            ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CHECK_START, BN_CLICKED), reinterpret_cast<LPARAM>(start));
            char text[64] = {};
            ::GetWindowTextA(start, text, sizeof(text));
            return Text(9) == text;
        },
        kGuardMs);
}

TEST_F(SilentRecorderTest, PanelGoingWhileTheCheckAsksEndsTheCheckThread)
{
    auto slot = std::make_unique<brimlet::CCheckThreadSlot>();
    ASSERT_TRUE(slot->Open(Source()));
    HWND dialog = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (dialog = slot->DialogWindow()) != nullptr; }, kGuardMs));
    ASSERT_TRUE(StartOnThread(dialog));
    // Stop asks its question; the box is still open when the panel goes.
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CHECK_START, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDC_CHECK_START)));
    HWND box = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (box = FindBoxOwnedBy(dialog)) != nullptr; }, kGuardMs));
    EXPECT_EQ(BoxText(box), Text(16));
    // Every box of the program is a warning, its questions too.
    EXPECT_EQ(BoxIcon(box), ::LoadIconA(nullptr, IDI_WARNING));
    slot.reset();
    EXPECT_FALSE(::IsWindow(box));
    EXPECT_FALSE(::IsWindow(dialog));
    EXPECT_EQ(g_pJobThread.load(), nullptr);
}

TEST_F(AuthenticityDlgTest, CheckThreadRunsTheDialogAndEndsWithIt)
{
    ASSERT_EQ(WriteCheckArchive(folder.Win(), "thread.dv4", 2, {{1, 6, tagFrameFault::DamagedTag}}), 0);
    brimlet::CCheckThreadSlot slot;
    ASSERT_TRUE(slot.Open(ArchiveSource(folder.Win("thread.dv4"), 2)));
    HWND dialog = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (dialog = slot.DialogWindow()) != nullptr; }, kGuardMs));
    EXPECT_EQ(g_pJobThread.load() != nullptr, true);
    EXPECT_EQ(::GetParent(dialog), nullptr);
    char caption[64] = {};
    ::GetWindowTextA(dialog, caption, sizeof(caption));
    EXPECT_EQ(std::string(caption), Text(36));

    HWND start = ::GetDlgItem(dialog, IDC_CHECK_START);
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(start) != FALSE; }, kGuardMs));
    // Asked again while it runs: no second thread, the same window.
    EXPECT_FALSE(slot.Open(ArchiveSource(folder.Win("thread.dv4"), 2)));
    EXPECT_EQ(slot.DialogWindow(), dialog);

    ::SendMessageA(::GetDlgItem(dialog, IDC_CHECK_CHANNEL1 + 1), BM_SETCHECK, BST_CHECKED, 0);
    ASSERT_TRUE(StartOnThread(dialog));
    HWND box = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (box = FindBoxOwnedBy(dialog)) != nullptr; }, kGuardMs));
    EXPECT_EQ(BoxText(box), Text(15)) << "a frame failed: no success";
    EXPECT_EQ(BoxIcon(box), ::LoadIconA(nullptr, IDI_WARNING));
    char boxCaption[64] = {};
    ::GetWindowTextA(box, boxCaption, sizeof(boxCaption));
    EXPECT_EQ(std::string(boxCaption), Text(36));
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(box); }, kGuardMs));
    EXPECT_EQ(::SendMessageA(::GetDlgItem(dialog, IDC_CHECK_LIST), LVM_GETITEMCOUNT, 0, 0), 1);

    ::PostMessageA(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !slot.Running(); }, kGuardMs));
    EXPECT_FALSE(::IsWindow(dialog));
    EXPECT_EQ(g_pJobThread.load(), nullptr);
}

// Top-level check windows of this process.
std::vector<HWND> CheckWindows()
{
    std::vector<HWND> found;
    HWND window = nullptr;
    while ((window = ::FindWindowExA(nullptr, window, "#32770", Text(36).c_str())) != nullptr) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (process == ::GetCurrentProcessId())
            found.push_back(window);
    }
    return found;
}

TEST(AuthenticityCheckButton, OpensTheCheckOnTheOpenArchiveAndBringsItBack)
{
    g_nLanguageOffset = 1000;
    CScratchFolder folder;
    ASSERT_TRUE(folder.ok());
    SampleArchiveSpec spec;
    spec.seconds = 2;
    spec.audio = false;
    spec.videoMark = true;
    spec.timeZoneIndex = kZoneOfBiasZero;
    ASSERT_EQ(WriteSampleArchive(folder.Win().c_str(), "panel.dv4", spec), 0);
    g_strProgramTitle = "Brimlet";
    g_strPendingPath = folder.Win("panel.dv4").c_str();
    auto* frame = NewPlayerFrame();
    ASSERT_TRUE(frame->CreateFrame(g_strProgramTitle));
    CPlayerControlDlg* panel = PlayerViewOf(frame)->ControlPanel();
    ASSERT_NE(panel, nullptr);
    HWND button = ::GetDlgItem(panel->m_hWnd, IDC_AUTHENTICITY);
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(button) != FALSE; }, kGuardMs));
    auto press = [&] { panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AUTHENTICITY, BN_CLICKED), reinterpret_cast<LPARAM>(button)); };

    press();
    HWND dialog = nullptr;
    // Found once shown: its controls exist by then.
    ASSERT_TRUE(PumpUntil(
        [&] { return !CheckWindows().empty() && ::IsWindowVisible(dialog = CheckWindows()[0]); }, kGuardMs));
    // Its own server and client log in to the archive the player opened.
    HWND start = ::GetDlgItem(dialog, IDC_CHECK_START);
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(start) != FALSE; }, kGuardMs));
    EXPECT_EQ(::SendMessageA(::GetDlgItem(dialog, IDC_CHECK_CHANNEL1), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog, IDC_CHECK_CHANNEL1 + 1)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, IDC_CHECK_CHANNEL1 + 2)));
    SYSTEMTIME from = {};
    ::SendMessageA(::GetDlgItem(dialog, IDC_FROM_TIME), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&from));
    EXPECT_EQ(from.wHour, 22);
    EXPECT_EQ(from.wMinute, 13);
    EXPECT_EQ(from.wSecond, 20);

    // Escape only hides it; the button brings the same window back.
    ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(dialog); }, kGuardMs));
    press();
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(dialog) != FALSE; }, kGuardMs));
    EXPECT_EQ(CheckWindows().size(), 1u);

    // The panel's end ends its check.
    frame->DestroyWindow();
    delete frame;
    AfxDeleteTempObjects();
    EXPECT_FALSE(::IsWindow(dialog));
    EXPECT_TRUE(CheckWindows().empty());
}

}  // namespace
