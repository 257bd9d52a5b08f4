// The playback program's authenticity check on its own thread, against the
// recorder simulator on loopback: frames played unpaced, one with a damaged
// tag, one inside a batch, a recorder that falls silent, and the operator's
// stop. The dialog's boxes are answered by the test.
#include "framework/Framework.h"

#include "moravel/media/AuthenticityDlg.h"
#include "moravel/media/JobTestSupport.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t kStart = kJobStart;

std::vector<uint8_t> Payload(int i, bool damaged)
{
    std::vector<uint8_t> payload = JobPayload(1, i, i == 0);
    if (damaged)
        payload[60] ^= 0xFF;  // a picture byte changed after tagging
    return payload;
}

class CheckTest : public JobTest {
protected:
    HWND Open() { return JobTest::Open<CAuthenticityDlg>(CHDDManageCtrl::kCheck); }
    std::vector<tagJobBox> WaitBoxes(size_t n) { return JobTest::WaitBoxes(n); }
    static std::string Cell(HWND list, int row, int column)
    {
        char text[128] = {};
        LVITEMA item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        ::SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
        return text;
    }
};

TEST_F(CheckTest, ARangeOfValidTagsCompletesWithAnEmptyList)
{
    std::vector<std::vector<uint8_t>> payloads;
    for (int i = 0; i < 10; ++i)
        payloads.push_back(Payload(i, false));
    sim.Script().unpacedPlay = {CRecorderSim::VideoPayloadMessage(1, payloads, kStart)};
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ProgressText(dialog), "0%");
    PressStart(dialog);
    const std::vector<tagJobBox> boxes = WaitBoxes(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Authenticity check completed successfully.");
    EXPECT_EQ(boxes[0].progress, "100.0%");
    EXPECT_EQ(::SendMessageA(::GetDlgItem(dialog, 1092), LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_TRUE(PumpUntil([&] { return ProgressText(dialog) == "0.0%"; }));
    // The play request: unpaced, forward, the whole range, channel 1.
    bool unpaced = false;
    for (const auto& r : sim.Requests())
        if (r.header.command == REQ_PB_PLAYCTRL && r.body.size() >= 8 && r.body[7] == 0 && r.body[3] == 1)
            unpaced = true;
    EXPECT_TRUE(unpaced);
}

TEST_F(CheckTest, DamagedTagsAreListedAlsoInsideABatch)
{
    std::vector<std::vector<uint8_t>> single, batch;
    for (int i = 0; i < 4; ++i)
        single.push_back(Payload(i, i == 2));
    for (int i = 4; i < 8; ++i)
        batch.push_back(Payload(i, i == 6));
    sim.Script().unpacedPlay = {CRecorderSim::VideoPayloadMessage(1, single, kStart),
                                CRecorderSim::VideoPayloadMessage(1, batch, kStart + 4, true)};
    std::memcpy(source.channelNames[0], "Gate", 4);
    source.hasNames = true;
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    PressStart(dialog);
    const std::vector<tagJobBox> boxes = WaitBoxes(1);
    // Gone through, but frames failed: no success.
    EXPECT_EQ(boxes[0].text, "Video is not authentic.");
    EXPECT_EQ(boxes[0].progress, "100.0%");
    EXPECT_EQ(boxes[0].button, "Start");
    HWND list = ::GetDlgItem(dialog, 1092);
    ASSERT_EQ(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(Cell(list, 0, 0), "No.1");
    EXPECT_EQ(Cell(list, 0, 1), "Gate");
    EXPECT_NE(Cell(list, 0, 2).find("22:13:22"), std::string::npos) << Cell(list, 0, 2);
    EXPECT_EQ(Cell(list, 0, 3), "Video is not authentic.");
    EXPECT_EQ(Cell(list, 1, 0), "No.2");
    EXPECT_NE(Cell(list, 1, 2).find("22:13:26"), std::string::npos) << Cell(list, 1, 2);
}

TEST_F(CheckTest, EveryFrameOfTheLastRecordedSecondIsExamined)
{
    // The recording's last second holds three frames; the third is damaged.
    source.status.lastTime = kStart + 5;
    source.to = kStart + 5;
    for (int k = 0; k < 3; ++k) {
        std::vector<uint8_t> payload = Payload(5, k == 2);
        std::vector<uint8_t> message = CRecorderSim::VideoPayloadMessage(1, {payload}, kStart + 5);
        sim.Script().unpacedPlay.push_back(message);
    }
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    PressStart(dialog);
    const std::vector<tagJobBox> boxes = WaitBoxes(1);
    EXPECT_EQ(boxes[0].text, "Video is not authentic.");
    EXPECT_EQ(::SendMessageA(::GetDlgItem(dialog, CAuthenticityDlg::kListId), LVM_GETITEMCOUNT, 0, 0), 1);
}

// An archive recorded without integrity tags: nothing proves its frames as
// recorded, so each is listed, and the check does not pass it.
TEST_F(CheckTest, FramesWithoutATagAreListedAndTheCheckIsNoSuccess)
{
    std::vector<std::vector<uint8_t>> payloads;
    for (int i = 0; i < 5; ++i) {
        VideoPayloadSpec spec;
        spec.tagged = false;
        spec.keyFrame = i == 0;
        spec.pictureTime = kStart + static_cast<uint32_t>(i);
        payloads.push_back(MakeVideoPayload(spec, std::vector<uint8_t>(200, static_cast<uint8_t>(i))));
    }
    sim.Script().unpacedPlay = {CRecorderSim::VideoPayloadMessage(1, payloads, kStart)};
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    PressStart(dialog);
    const std::vector<tagJobBox> boxes = WaitBoxes(1);
    EXPECT_EQ(boxes[0].text, "Video is not authentic.");
    HWND list = ::GetDlgItem(dialog, CAuthenticityDlg::kListId);
    ASSERT_EQ(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 5);
    EXPECT_EQ(Cell(list, 4, 0), "No.5");
    EXPECT_EQ(Cell(list, 4, 3), "Video is not authentic.");
}

// A long range whose every frame fails its tag. The rows go in by the
// hundred between two redraws, so the check does not crawl, and the
// operator's Stop is answered while frames still pour in: it does not wait
// behind every frame the recorder has sent.
TEST_F(CheckTest, AFailingRangeDoesNotHoldUpTheOperatorsStop)
{
    constexpr int kFrames = 20000;
    source.status.lastTime = kStart + kFrames / 100 + 10;
    source.to = static_cast<int32_t>(source.status.lastTime);
    const std::vector<uint8_t> bad = Payload(3, true);
    for (int i = 0; i < kFrames; ++i)
        sim.Script().unpacedPlay.push_back(CRecorderSim::VideoPayloadMessage(1, {bad}, kStart + i / 100));
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    HWND list = ::GetDlgItem(dialog, CAuthenticityDlg::kListId);
    PressStart(dialog);
    ASSERT_TRUE(PumpUntil([&] { return ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) > 0; }));
    PressStart(dialog);  // "Stop", answered Yes
    const std::vector<tagJobBox> boxes = WaitBoxes(2);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Do you want to stop Authenticity check?");
    EXPECT_EQ(boxes[1].text, "Authenticity check is not yet completed.");
    EXPECT_EQ(boxes[1].button, "Start");
    const LRESULT rows = ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, kFrames) << "the stop came after the whole range";
    EXPECT_EQ(Cell(list, static_cast<int>(rows) - 1, 0), "No." + std::to_string(rows));
}

// The same range on a job thread slower than its connection (each message
// it takes costs it 5 ms): Stop is answered at once, not once every frame
// the recorder has sent is checked.
TEST_F(CheckTest, OnASlowJobThreadStopIsAnsweredWhileTheFramesStillCome)
{
    constexpr int kFrames = 3000;
    const std::vector<uint8_t> bad = Payload(3, true);
    for (int i = 0; i < kFrames; ++i)
        sim.Script().unpacedPlay.push_back(CRecorderSim::VideoPayloadMessage(1, {bad}, kStart + i / 40));
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    DWORD thread = 0;
    {
        std::lock_guard<std::mutex> hold(link->lock);
        thread = link->threadId;
    }
    CSlowMessages slow(thread, 5);
    ASSERT_TRUE(slow.ok());
    HWND list = ::GetDlgItem(dialog, CAuthenticityDlg::kListId);
    PressStart(dialog);
    // Some way in, when the recorder has sent much more than was checked.
    ASSERT_TRUE(PumpUntil([&] { return ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) >= 150; }));
    PressStart(dialog);  // "Stop", answered Yes
    // Answered behind every frame, the check would have listed them all.
    const std::vector<tagJobBox> boxes = JobTest::WaitBoxes(2);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Do you want to stop Authenticity check?");
    EXPECT_EQ(boxes[1].text, "Authenticity check is not yet completed.");
    EXPECT_LT(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), kFrames);
}

// "No." and six digits fit the number column whole.
TEST_F(CheckTest, TheNumberColumnShowsSixDigitsWhole)
{
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    HWND list = ::GetDlgItem(dialog, CAuthenticityDlg::kListId);
    const int column = static_cast<int>(::SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
    const int text = static_cast<int>(
        ::SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>("No.999999")));
    ASSERT_GT(text, 0);
    // The list leaves a margin on either side of a cell's text.
    EXPECT_GE(column, text + 12);
}

TEST_F(CheckTest, ARecorderThatFallsSilentEndsNotCompleted)
{
    // One frame, then nothing: neither more frames nor the end of the data.
    sim.Script().unpacedPlay = {CRecorderSim::VideoPayloadMessage(1, {Payload(1, false)}, kStart + 1)};
    sim.Script().unpacedEnd = false;
    watch.firstWaitMs = 300;
    watch.secondWaitMs = 600;
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    PressStart(dialog);
    const std::vector<tagJobBox> boxes = WaitBoxes(1);
    EXPECT_EQ(boxes[0].text, "Authenticity check is not yet completed.");
    EXPECT_EQ(boxes[0].progress, "1.0%");
}

TEST_F(CheckTest, StoppingEarlyIsNotCompletedAndTheProgressNeverGoesBack)
{
    for (int i = 0; i < 30; i += 3)
        sim.Script().unpacedPlay.push_back(CRecorderSim::VideoPayloadMessage(1, {Payload(i, false)}, kStart + i));
    sim.Script().unpacedEnd = false;
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    PressStart(dialog);
    EXPECT_TRUE(PumpUntil([&] { return ProgressText(dialog) == "27.0%"; })) << ProgressText(dialog);
    // A late frame of an earlier time does not move the bar back.
    auto* late = static_cast<tagVIDEOFRAME*>(ProcessBlockHeap().alloc(sizeof(tagVIDEOFRAME)));
    ASSERT_NE(late, nullptr);
    std::memset(late, 0, kVideoFrameHeaderSize);
    late->kind = FRAME_VIDEO;
    late->channel = 1;
    late->seconds = kStart + 5;
    ::SendMessageA(dialog, WM_PB_DATA, FRAME_VIDEO, reinterpret_cast<LPARAM>(late));
    EXPECT_EQ(ProgressText(dialog), "27.0%");
    PressStart(dialog);  // "Stop", answered Yes
    const std::vector<tagJobBox> boxes = WaitBoxes(2);
    EXPECT_EQ(boxes[0].text, "Do you want to stop Authenticity check?");
    EXPECT_EQ(boxes[1].text, "Authenticity check is not yet completed.");
    EXPECT_TRUE(PumpUntil([&] { return ProgressText(dialog) == "0.0%"; }));
}

// A key through the dialog's loop, which moves the focus on Tab.
void PostKey(HWND window, UINT key)
{
    const UINT scan = ::MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
    ::PostMessageA(window, WM_KEYDOWN, key, 1 | (scan << 16));
    ::PostMessageA(window, WM_KEYUP, key, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

// A key as the keyboard gives it to the window with the focus: down, its
// character (digits), up.
void SendKey(HWND window, UINT key)
{
    const UINT scan = ::MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
    ::SendMessageA(window, WM_KEYDOWN, key, 1 | (scan << 16));
    if (key >= '0' && key <= '9')
        ::SendMessageA(window, WM_CHAR, key, 1 | (scan << 16));
    ::SendMessageA(window, WM_KEYUP, key, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

int64_t PickerSeconds(HWND picker)
{
    SYSTEMTIME st = {};
    if (::SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID)
        return -1;
    return st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
}

uint32_t BigEndianAt(const std::vector<uint8_t>& body, size_t at)
{
    return static_cast<uint32_t>(body[at]) << 24 | static_cast<uint32_t>(body[at + 1]) << 16 |
           static_cast<uint32_t>(body[at + 2]) << 8 | body[at + 3];
}

// The operator types the hour and the minutes of one end of the range, a
// digit at a time, and leaves the picker with Tab. On the way the end
// passes through times outside the recorded hour (22:13:20 to 23:13:20,
// the session's zone being UTC): what was typed is what the pickers show
// and the check asks for, the seconds unchanged.
class TypedRangeTest : public CheckTest {
protected:
    void SetUp() override
    {
        CheckTest::SetUp();
        source.status.lastTime = kStart + 3600;
        source.to = kStart + 3600;
    }
    HWND FocusOf(HWND dialog)
    {
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        ::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, nullptr), &info);
        return info.hwndFocus;
    }
    // Types `keys` (digits; '>' moves to the next field, the first from the
    // blank before the hour) into the picker and leaves it; true once it shows `shown` (seconds of the day).
    bool Type(HWND dialog, int id, const char* keys, int64_t shown)
    {
        HWND picker = ::GetDlgItem(dialog, id);
        ::SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(picker), TRUE);
        if (FocusOf(dialog) != picker) {
            ADD_FAILURE() << "the picker has no focus: " << FocusOf(dialog);
            return false;
        }
        SendKey(picker, VK_HOME);
        for (const char* k = keys; *k; ++k)
            SendKey(picker, *k == '>' ? VK_RIGHT : static_cast<UINT>(*k));
        PostKey(picker, VK_TAB);
        const bool done = PumpUntil([&] { return FocusOf(dialog) != picker; }, 10000);
        if (!done)
            ADD_FAILURE() << "the picker kept the focus";
        // A picker rewritten late would show it after the focus moved.
        return done && PumpUntil([&] { return PickerSeconds(picker) == shown; }, 2000);
    }
    // The window of the check the dialog asked for.
    bool Asked(uint32_t& from, uint32_t& to)
    {
        for (const auto& r : sim.Requests())
            if (r.header.command == REQ_PB_PLAYCTRL && r.body.size() >= 16 && r.body[3] == 1) {
                from = BigEndianAt(r.body, 8);
                to = BigEndianAt(r.body, 12);
                return true;
            }
        return false;
    }
};

TEST_F(TypedRangeTest, AStartTypedPastTheLatestIsTakenAsTyped)
{
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // 23:13:20 after the hour, the latest recorded second; then 23:05:20.
    const int64_t typed = 23 * 3600 + 5 * 60 + 20;
    EXPECT_TRUE(Type(dialog, CJobDlg::kFromTime, ">23>05", typed))
        << PickerSeconds(::GetDlgItem(dialog, CJobDlg::kFromTime));
    EXPECT_EQ(PickerSeconds(::GetDlgItem(dialog, CJobDlg::kFromDate)), typed);
    PressStart(dialog);
    ASSERT_EQ(WaitBoxes(1).size(), 1u);
    uint32_t from = 0, to = 0;
    ASSERT_TRUE(Asked(from, to));
    EXPECT_EQ(from, kStart + 52 * 60);
    EXPECT_EQ(to, kStart + 3600);
}

TEST_F(TypedRangeTest, AnEndTypedBeforeTheStartIsTakenAsTyped)
{
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // 22:13:20 after the hour, the start itself; then 22:30:20.
    const int64_t typed = 22 * 3600 + 30 * 60 + 20;
    EXPECT_TRUE(Type(dialog, CJobDlg::kToTime, ">22>30", typed))
        << PickerSeconds(::GetDlgItem(dialog, CJobDlg::kToTime));
    EXPECT_EQ(PickerSeconds(::GetDlgItem(dialog, CJobDlg::kToDate)), typed);
    PressStart(dialog);
    ASSERT_EQ(WaitBoxes(1).size(), 1u);
    uint32_t from = 0, to = 0;
    ASSERT_TRUE(Asked(from, to));
    EXPECT_EQ(from, kStart);
    EXPECT_EQ(to, kStart + 17 * 60);
}

// Typed past the recorded range, the end is brought back into it once the
// operator leaves the picker, and the check asks for the range it shows.
TEST_F(TypedRangeTest, AnEndTypedPastTheLatestSettlesWhenThePickerIsLeft)
{
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Type(dialog, CJobDlg::kToTime, ">23>30", 23 * 3600 + 13 * 60 + 20))
        << PickerSeconds(::GetDlgItem(dialog, CJobDlg::kToTime));
    PressStart(dialog);
    ASSERT_EQ(WaitBoxes(1).size(), 1u);
    uint32_t from = 0, to = 0;
    ASSERT_TRUE(Asked(from, to));
    EXPECT_EQ(from, kStart);
    EXPECT_EQ(to, kStart + 3600);
}

TEST_F(CheckTest, TheLastChannelBoxStaysSet)
{
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    HWND box = ::GetDlgItem(dialog, 1063);
    EXPECT_EQ(::SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, 1065))) << "channel 3 has no video";
    ::SendMessageA(box, BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return ::SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
}

TEST_F(CheckTest, ARangeWithoutDataIsRefused)
{
    sim.Script().regionSize[0] = 0xFFFFFFFF;  // a negative answer
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    PressStart(dialog);
    const std::vector<tagJobBox> boxes = WaitBoxes(1);
    EXPECT_EQ(boxes[0].text, "Recorded data does not exist. ");
    EXPECT_EQ(sim.CountRequests(REQ_PB_PLAYCTRL), 0);
}

}  // namespace
