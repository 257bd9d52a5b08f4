#include "framework/Framework.h"

#include "support/Gtest.h"

#include "brimlet/PBNetCtrl.h"
#include "moravel/media/ArchiveFile.h"
#include "moravel/windows/TimeZone.h"
#include "support/CallLog.h"
#include "support/SoundTap.h"
#include "tests/moravel/media/MediaTestSupport.h"
#include "tests/moravel/media/ToneSound.h"
#include "tools/sample_archive/SampleMedia.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kStart = 1700000000;

class CRecordingPlayerView : public brimlet::IArchivePlayerView, public CCallLog {
public:
    void PostNetError(WPARAM w, LPARAM l) override { Note("NetError", static_cast<int64_t>(w), l); }
    void OnVideoFrame(const tagVIDEOFRAME* frame) override { Note("Video", frame->channel, frame->seconds); }
    void SetFrameBatch(tagMPEG4FRAME* batch) override
    {
        Note("Batch", batch[0].channel, batch[0].seconds);
        IArchivePlayerView::SetFrameBatch(batch);
    }
    void SetSelectedChannel(uint8_t channel) override { Note("Selected", channel); }
    void SetTimeRange(int hundredths) override { Note("TimeRange", hundredths); }
    void EnableControls(bool on) override { Note("EnableControls", on); }
    void SetAudioActive(bool on) override { Note("AudioActive", on); }
    void EnablePlayButtons(bool on) override { Note("PlayButtons", on); }
    void SetChannelBytes(const uint8_t* bytes) override
    {
        std::lock_guard<std::mutex> hold(lock);
        channelBytes.assign(bytes, bytes + 16);
        calls.push_back({"ChannelBytes", 0, 0});
    }
    void SetTitle(const char* text) override
    {
        std::lock_guard<std::mutex> hold(lock);
        title = text;
    }
    HWND SoundWindow() override { return soundWindow; }

    std::vector<uint8_t> channelBytes;
    std::string title;
    HWND soundWindow = nullptr;
};

// An archive whose video streams carry the marker bit, on channels 3 and 1
// (in that order), three seconds at 5 frames a second, with marked sound
// on channel 1 and on channel 3. Picture payloads are small stand-ins: the
// engine does not decode them. Without `marked`, the same archive with
// the marker bit clear in every stream key, as valid archives may be.
int WriteMarkedArchive(const std::string& folder, const char* name, const char* password, bool marked = true)
{
    CArchiveFile archive;
    int result = archive.Open(folder.c_str(), name, 0, 21, 1);
    if (result != 0)
        return result;
    archive.SetPassword(password);
    const uint32_t content[32] = {0x0E03, 0x0E01};
    archive.SetContentTable(content, 32);
    auto video = std::make_unique<tagVIDEOFRAME>();
    auto etc = std::make_unique<tagETCFRAME>();
    for (int n = 0; n < 15; ++n) {
        const uint32_t seconds = kStart + static_cast<uint32_t>(n / 5);
        for (uint8_t ch : {3, 1}) {
            VideoPayloadSpec ps;
            ps.channel = ch;
            ps.keyFrame = n % 5 == 0;
            ps.gop = (n / 5) & 0x1F;
            ps.pictureTime = seconds;
            const std::vector<uint8_t> payload = MakeVideoPayload(ps, std::vector<uint8_t>(200, 0x5A));
            std::memset(video.get(), 0, kVideoFrameHeaderSize);
            video->kind = FRAME_VIDEO;
            video->channel = ch;
            video->marker = marked ? 1 : 0;
            video->length = static_cast<uint32_t>(payload.size());
            video->tagged = 1;
            video->seconds = seconds;
            video->milliseconds = static_cast<uint32_t>((n % 5) * 200 + 10);
            video->picWord0 = seconds;
            video->keyFrame = ps.keyFrame ? 1 : 0;
            video->ntsc = 1;
            std::memcpy(video->data, payload.data(), payload.size());
            if (archive.AddFrames(FRAME_VIDEO, video.get(), 1) == 0)
                return -1;
            std::memset(etc.get(), 0, kEtcFrameHeaderSize);
            etc->kind = FRAME_AUDIO;
            etc->channel = ch;
            etc->marker = marked ? 1 : 0;
            etc->length = 404;  // 800 samples
            etc->seconds = seconds;
            etc->subSeconds = static_cast<uint32_t>((n % 5) * 200000 + 20000);
            etc->data[0] = 0x01;
            etc->data[2] = 20;
            for (int i = 4; i < 404; ++i)
                etc->data[i] = static_cast<uint8_t>(i * 13 + ch);
            if (archive.AddFrames(FRAME_AUDIO, etc.get(), 1) == 0)
                return -1;
        }
    }
    return archive.Close();
}

class BrimletEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new CScratchFolder;
        s_written = WriteMarkedArchive(s_folder->Win(), "marked.dv4", "pw");
        if (s_written == 0)
            s_written = WriteMarkedArchive(s_folder->Win(), "unmarked.dv4", "pw", false);
    }
    static void TearDownTestSuite() { delete s_folder; }
    void TearDown() override
    {
        engine.reset();
        brimlet::g_ArchiveRange.Set({});
    }

    void Open(const char* password, const char* name = "marked.dv4")
    {
        ASSERT_EQ(s_written, 0);
        engine = std::make_unique<brimlet::CPBNetCtrl>(&view);
        ASSERT_TRUE(engine->Start());
        tagPBLoginInfo login = {};
        std::strcpy(login.address, "127.0.0.1");
        std::strcpy(login.password, password);
        login.archive = 1;
        login.serve = 1;
        std::strcpy(login.archivePath, s_folder->Win(name).c_str());
        bool needPassword = false;
        ASSERT_TRUE(engine->StartLocalServer(&login, needPassword));
        EXPECT_TRUE(needPassword);
        EXPECT_GT(login.port, 0u);
        EXPECT_TRUE(engine->HasLocalServer());
        ASSERT_TRUE(engine->Connect(&login));
    }

    static CScratchFolder* s_folder;
    static int s_written;
    CRecordingPlayerView view;
    std::unique_ptr<brimlet::CPBNetCtrl> engine;
};

CScratchFolder* BrimletEngineTest::s_folder = nullptr;
int BrimletEngineTest::s_written = -1;

TEST_F(BrimletEngineTest, OpensTheArchiveChoosesTheLowestChannelAndShowsTheFirstPicture)
{
    Open("pw");
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("EnableControls") == 1; }));
    EXPECT_TRUE(engine->IsLoggedIn());
    EXPECT_TRUE(engine->HasContents());
    EXPECT_STREQ(engine->VersionTexts(), "1.0.0");
    EXPECT_STREQ(engine->VersionTexts() + 16, "3.0.0");
    {
        std::lock_guard<std::mutex> hold(view.lock);
        const std::vector<uint8_t> expected = {1, 3, 255, 255, 255, 255, 255, 255,
                                               255, 255, 255, 255, 255, 255, 255, 255};
        EXPECT_EQ(view.channelBytes, expected);
        EXPECT_EQ(view.title, "    marked - Channel 1");
    }
    EXPECT_EQ(engine->PlayedChannel(), 1);
    EXPECT_EQ(view.Args("Selected").at(0).first, 1);

    // The range from the server's 36-byte disk status, microseconds kept.
    const brimlet::tagArchiveRange range = brimlet::g_ArchiveRange.Get();
    EXPECT_EQ(range.record.firstTime, kStart);
    EXPECT_EQ(range.record.firstTimeUs, 10000u);
    EXPECT_EQ(range.record.lastTime, kStart + 2);
    EXPECT_EQ(range.record.lastTimeUs, 810000u);
    EXPECT_EQ(range.record.timeZone, 21);
    EXPECT_DOUBLE_EQ(range.firstTime, kStart + 0.01);
    EXPECT_DOUBLE_EQ(range.lastTime, kStart + 2.81);
    EXPECT_NEAR(view.Args("TimeRange").at(0).first, 280, 1);
    EXPECT_EQ(brimlet::g_nZoneBias, GetZoneBias(21));
    EXPECT_EQ(engine->Request().command, 64u);
    EXPECT_EQ(engine->Request().windowStart, kStart);
    EXPECT_EQ(engine->Request().windowEnd, kStart + 2);

    // The first picture of the played channel arrives.
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("Video") + view.Count("Batch") > 0; }));
    for (const auto& v : view.Args("Video"))
        EXPECT_EQ(v.first, 1);
}

// Bit 9 of a stream key is the recorder's own flag: an archive whose keys
// leave it clear still has its channels, found as the playback program
// finds them, and plays the lowest.
TEST_F(BrimletEngineTest, AnArchiveWhoseKeysLackTheMarkerBitFindsItsChannels)
{
    Open("pw", "unmarked.dv4");
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("EnableControls") == 1; }));
    {
        std::lock_guard<std::mutex> hold(view.lock);
        const std::vector<uint8_t> expected = {1, 3, 255, 255, 255, 255, 255, 255,
                                               255, 255, 255, 255, 255, 255, 255, 255};
        EXPECT_EQ(view.channelBytes, expected);
        EXPECT_EQ(view.title, "    unmarked - Channel 1");
    }
    EXPECT_EQ(engine->PlayedChannel(), 1);
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("Video") + view.Count("Batch") > 0; }));
    for (const auto& v : view.Args("Video"))
        EXPECT_EQ(v.first, 1);
}

// The windows name events from a copy of the archive's event-code table:
// it is there while the archive is open and gone once the engine has
// closed it, and a copy taken before stays readable.
TEST_F(BrimletEngineTest, EventCodeTableIsKeptWhileTheArchiveIsOpen)
{
    Open("pw");
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("EnableControls") == 1; }));
    uint32_t codes[brimlet::kContentTableWords];
    const uint32_t* table = brimlet::g_EventCodes.CopyTo(codes);
    ASSERT_EQ(table, codes);
    EXPECT_EQ(codes[0], 0x0E03u);
    EXPECT_EQ(codes[1], 0x0E01u);
    EXPECT_EQ(codes[2], 0u);
    engine.reset();
    uint32_t after[brimlet::kContentTableWords];
    EXPECT_EQ(brimlet::g_EventCodes.CopyTo(after), nullptr);
    EXPECT_EQ(codes[1], 0x0E01u);
}

TEST_F(BrimletEngineTest, PlaysForwardWithSoundOfThePlayedChannelOnly)
{
    Open("pw");
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("EnableControls") == 1; }));
    engine->Play(1);
    EXPECT_EQ(engine->Request().flags & 0x40000000u, 0x40000000u);
    EXPECT_EQ(view.Args("PlayButtons").back().first, 0);
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("AudioActive") == 1 && engine->Ring().QueuedBytes() > 0; }));
    EXPECT_TRUE(engine->IsAudioOpen());
    EXPECT_EQ(engine->Ring().BlockBytes(), 1600);
    // Video of channel 1 only: the server sends the selected channel.
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("Video") + view.Count("Batch") >= 3; }));

    engine->Step(2);  // while playing: a pause
    EXPECT_EQ(engine->Request().command, 64u);
    EXPECT_EQ(view.Args("PlayButtons").back().first, 1);
    const size_t buttons = view.Args("PlayButtons").size();
    engine->Pause();  // already stopped: nothing
    EXPECT_EQ(view.Args("PlayButtons").size(), buttons);
}

TEST_F(BrimletEngineTest, WrongPasswordIsReportedToTheMainView)
{
    Open("nope");
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("NetError") == 1; }));
    EXPECT_EQ(view.Args("NetError")[0].first, 0xF301);
    EXPECT_EQ(view.Args("NetError")[0].second, 0);
    EXPECT_FALSE(engine->IsLoggedIn());
}

TEST_F(BrimletEngineTest, ArchiveWithNoFramesPostsNoRecordedData)
{
    {
        CArchiveFile empty;
        ASSERT_EQ(empty.Open(s_folder->Win().c_str(), "empty.dv4", 0, 0, 0), 0);
        empty.SetPassword("");
        ASSERT_EQ(empty.Close(), 0);
    }
    engine = std::make_unique<brimlet::CPBNetCtrl>(&view);
    ASSERT_TRUE(engine->Start());
    tagPBLoginInfo login = {};
    std::strcpy(login.address, "127.0.0.1");
    login.serve = 1;
    std::strcpy(login.archivePath, s_folder->Win("empty.dv4").c_str());
    bool needPassword = true;
    ASSERT_TRUE(engine->StartLocalServer(&login, needPassword));
    ASSERT_TRUE(engine->Connect(&login));
    ASSERT_TRUE(view.WaitFor([&] { return view.Count("NetError") == 1; }));
    EXPECT_EQ(view.Args("NetError")[0].first, 1064);  // the archive player's text notice, WM_USER+40
    EXPECT_EQ(brimlet::PB_NOTICE_TEXT, 1064u);
    EXPECT_EQ(view.Args("NetError")[0].second, brimlet::IDS_NO_DATA_CLOSED);
    EXPECT_EQ(view.Count("EnableControls"), 0);
}

TEST_F(BrimletEngineTest, ArchiveThatCannotBeOpenedStartsNoServer)
{
    engine = std::make_unique<brimlet::CPBNetCtrl>(&view);
    ASSERT_TRUE(engine->Start());
    tagPBLoginInfo login = {};
    login.serve = 1;
    std::strcpy(login.archivePath, s_folder->Win("missing.dv4").c_str());
    bool needPassword = true;
    EXPECT_FALSE(engine->StartLocalServer(&login, needPassword));
    EXPECT_FALSE(needPassword);
    EXPECT_EQ(engine->Server(), nullptr);
}

tagETCFRAME* AudioBlock(uint8_t channel, bool marked, size_t n)
{
    auto* frame = static_cast<tagETCFRAME*>(ProcessBlockHeap().alloc(sizeof(tagETCFRAME)));
    frame->kind = FRAME_AUDIO;
    frame->channel = channel;
    frame->marker = marked ? 1 : 0;
    frame->length = static_cast<uint32_t>(n);
    frame->data[2] = 10;
    for (size_t i = 4; i < n; ++i)
        frame->data[i] = static_cast<uint8_t>(i * 5);
    return frame;
}

TEST(BrimletEngineAudio, SoundOfOtherMarkedChannelsIsDroppedAndAFullRingEmptied)
{
    CRecordingPlayerView view;  // no sound window: nothing drains the ring
    brimlet::CPBNetCtrl engine(&view);
    ASSERT_TRUE(engine.Start());
    EXPECT_EQ(engine.PlayedChannel(), 1);
    engine.OnData(FRAME_AUDIO, AudioBlock(2, true, 104));   // another marked channel
    EXPECT_EQ(engine.Ring().FilledBlocks(), 0);
    engine.OnData(FRAME_AUDIO, AudioBlock(1, true, 104));   // the played channel
    engine.OnData(FRAME_AUDIO, AudioBlock(0, true, 104));   // channel 0
    engine.OnData(FRAME_AUDIO, AudioBlock(5, false, 104));  // unmarked
    EXPECT_EQ(engine.Ring().FilledBlocks(), 3);
    EXPECT_EQ(view.Count("AudioActive"), 1);
    for (int i = 3; i < kAudioBlocks; ++i)
        engine.OnData(FRAME_AUDIO, AudioBlock(1, false, 104));
    EXPECT_EQ(engine.Ring().FilledBlocks(), kAudioBlocks);
    // No block comes free within the wait: the ring is emptied.
    engine.OnData(FRAME_AUDIO, AudioBlock(1, false, 104));
    EXPECT_EQ(engine.Ring().FilledBlocks(), 0);
    EXPECT_EQ(engine.Ring().QueuedBytes(), 0);
}

TEST(BrimletEngineAudio, WithoutAViewEveryBlockIsOnlyFreed)
{
    brimlet::CPBNetCtrl engine(nullptr);
    ASSERT_TRUE(engine.Start());
    engine.OnData(FRAME_AUDIO, AudioBlock(1, false, 104));
    auto* batch = static_cast<tagMPEG4FRAME*>(ProcessBlockHeap().alloc(2 * sizeof(tagMPEG4FRAME)));
    batch[0].channel = 1;
    batch[0].length = 10;
    batch[0].data = static_cast<uint8_t*>(ProcessBlockHeap().alloc(10));
    brimlet::CPBNetCtrl::DataCallback(reinterpret_cast<DWORD_PTR>(&engine), FRAME_GOP, batch);
    EXPECT_FALSE(engine.IsAudioOpen());
    EXPECT_EQ(engine.Ring().FilledBlocks(), 0);
}

// One marked audio frame of the played channel holding an ADPCM block.
tagETCFRAME* AdpcmBlock(const std::vector<uint8_t>& adpcm)
{
    auto* frame = static_cast<tagETCFRAME*>(ProcessBlockHeap().alloc(sizeof(tagETCFRAME)));
    std::memset(frame, 0, kEtcFrameHeaderSize);
    frame->kind = FRAME_AUDIO;
    frame->channel = 1;
    frame->marker = 1;
    frame->length = static_cast<uint32_t>(adpcm.size());
    std::memcpy(frame->data, adpcm.data(), adpcm.size());
    return frame;
}

TEST(BrimletEngineAudio, PlayedSoundReachesTheDeviceAtTheProgramVolume)
{
    CSoundTap tap;
    ASSERT_TRUE(tap.IsAvailable()) << "SUITE_SOUND_OUT is not set";
    CToneSound tone;
    ASSERT_TRUE(tone.Build(3));
    HWND window = CreateWindowA("STATIC", "sound", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    CRecordingPlayerView view;
    view.soundWindow = window;
    struct tagVolumeRestore {
        int saved = brimlet::g_nPlaybackVolume;
        ~tagVolumeRestore() { brimlet::g_nPlaybackVolume = saved; }
    } restore;
    {
        brimlet::CPBNetCtrl engine(&view);
        ASSERT_TRUE(engine.Start());
        // The first frame opens the player and the device (which truncates
        // the device's file); alone in the ring it does not start the player.
        engine.OnData(FRAME_AUDIO, AdpcmBlock(tone.silentFrame));
        ASSERT_TRUE(engine.Player().IsCreated());
        ASSERT_TRUE(engine.Player().IsStopped());
        ASSERT_TRUE(tap.Mark());
        // The program-wide volume applies when the player takes the sound
        // from the ring: each play is taken whole, and the player stopped,
        // before the next volume is set.
        for (size_t p = 0; p < std::size(kTonePlayVolumes); ++p) {
            brimlet::g_nPlaybackVolume = kTonePlayVolumes[p];
            if (p > 0)
                engine.OnData(FRAME_AUDIO, AdpcmBlock(tone.silentFrame));
            for (const std::vector<uint8_t>& frame : tone.toneFrames)
                engine.OnData(FRAME_AUDIO, AdpcmBlock(frame));
            ASSERT_TRUE(view.WaitFor([&] { return engine.Ring().QueuedBytes() == 0 && engine.Player().IsStopped(); }))
                << "play " << p << " was not taken from the ring";
        }

        tone.ExpectThreePlaysHeard(tap);
    }
    DestroyWindow(window);
}

// What the ending test sees: the notices the thread handled, and whether
// the local server (one of the engine's parts) had already gone then.
struct tagEndLog {
    std::mutex lock;
    bool serverGone = false;
    int handled = 0;
    int handledAfterServer = 0;
    HANDLE release = nullptr;  // the first notice holds the thread until it is set
};

class CGoneNoticingServer : public ::CArchiveServer {
public:
    explicit CGoneNoticingServer(tagEndLog& log) : m_log(log) {}
    ~CGoneNoticingServer() override
    {
        std::lock_guard<std::mutex> hold(m_log.lock);
        m_log.serverGone = true;
    }
    int Start(const char*, bool& needsPassword) override
    {
        needsPassword = false;
        return 0;
    }

private:
    tagEndLog& m_log;
};

class CEndingView : public brimlet::IArchivePlayerView {
public:
    explicit CEndingView(tagEndLog& log) : m_log(log) {}
    void PostNetError(WPARAM w, LPARAM) override
    {
        if (w == 1)
            ::WaitForSingleObject(m_log.release, 10000);
        std::lock_guard<std::mutex> hold(m_log.lock);
        ++m_log.handled;
        if (m_log.serverGone)
            ++m_log.handledAfterServer;
    }

private:
    tagEndLog& m_log;
};

class CEndingEngine : public brimlet::CPBNetCtrl {
public:
    CEndingEngine(brimlet::IArchivePlayerView* view, tagEndLog& log) : brimlet::CPBNetCtrl(view), m_log(log) {}

protected:
    ::CArchiveServer* NewLocalServer() override { return new CGoneNoticingServer(m_log); }

private:
    tagEndLog& m_log;
};

// The thread's handlers use the engine's parts (client, server, view,
// sound): what it still holds when the engine is deleted is handled before
// any part is released, and nothing after.
TEST(BrimletEngineEnd, QueuedMessagesAreHandledBeforeThePartsAreReleased)
{
    tagEndLog log;
    log.release = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(log.release, nullptr);
    CEndingView view(log);
    auto* engine = new CEndingEngine(&view, log);
    ASSERT_TRUE(engine->Start());
    tagPBLoginInfo login = {};
    login.serve = 1;
    std::strcpy(login.archivePath, "C:\\unused.dv4");
    bool needPassword = true;
    ASSERT_TRUE(engine->StartLocalServer(&login, needPassword));
    const DWORD thread = engine->m_nThreadID;
    // The thread's queue may come up a moment after it reports ready.
    for (int tries = 0; !::PostThreadMessageA(thread, WM_NET_ERROR, 1, 0); ++tries) {
        ASSERT_LT(tries, 10000);
        ::Sleep(1);
    }
    // The first notice holds the thread while the others queue up behind it.
    constexpr int kNotices = 200;
    for (int n = 2; n <= kNotices; ++n)
        ASSERT_TRUE(::PostThreadMessageA(thread, WM_NET_ERROR, static_cast<WPARAM>(n), 0));
    ::SetEvent(log.release);
    delete engine;
    std::lock_guard<std::mutex> hold(log.lock);
    EXPECT_TRUE(log.serverGone);
    EXPECT_EQ(log.handled, kNotices);
    EXPECT_EQ(log.handledAfterServer, 0);
    ::CloseHandle(log.release);
}

}  // namespace
