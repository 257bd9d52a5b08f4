// The audio panel of the live main panel against a recorder simulator on
// loopback: its entries, a stream of the recorder's sound decoded into the
// ring and played on the session's sound device at the slider's volume.
#include "framework/Framework.h"

#include "quillon/AudioPanelDlg.h"
#include "support/SoundTap.h"
#include "tests/moravel/media/MediaTestSupport.h"
#include "tests/moravel/media/ToneSound.h"
#include "tests/quillon/LivePanelFixture.h"

#include <functional>

namespace {

constexpr uint16_t kRecorderAudio = 1 << 10;  // no marker: the recorder's own sound
uint16_t ChannelAudio(int channel) { return static_cast<uint16_t>((1 << 10) | 0x200 | channel); }

class AudioPanelTest : public LivePanel {
protected:
    void SetUp() override
    {
        LivePanel::SetUp();
        ASSERT_TRUE(sim.Start());
        ScriptRecorder(sim, 1);
        sim.Script().content.push_back({kRecorderAudio, {}});
        sim.Script().content.push_back({ChannelAudio(2), {}});
        sim.Script().content.push_back({ChannelAudio(5), {}});
        WriteSite({SiteRecorder(1, "Lobby", "SNA", 4, sim.Port(), "viewer")});
        Open();
        audio = panel->AudioPanel();
        ASSERT_TRUE(audio && audio->m_hWnd);
        ASSERT_TRUE(PumpUntil([&] { return audio->Combo().GetCount() == 4; }, kGuardMs)) << audio->Combo().GetCount();
    }
    CString Entry(int i)
    {
        CString text;
        audio->Combo().GetLBText(i, text);
        return text;
    }
    void Choose(int entry)
    {
        audio->Combo().SetCurSel(entry);
        audio->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AUDIO_COMBO, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(audio->Combo().m_hWnd));
    }
    void SetSlider(int position)
    {
        audio->Slider().SetPos(position);
        NMHDR nm = {audio->Slider().m_hWnd, IDC_AUDIO_VOLUME, static_cast<UINT>(NM_RELEASEDCAPTURE)};
        audio->SendMessage(WM_NOTIFY, IDC_AUDIO_VOLUME, reinterpret_cast<LPARAM>(&nm));
    }
    void ClickListen()
    {
        audio->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AUDIO_LISTEN, BN_CLICKED),
                           reinterpret_cast<LPARAM>(audio->ListenButton().m_hWnd));
    }
    bool SendAudio(uint8_t channel, const std::vector<uint8_t>& block)
    {
        ++blocksSent;
        return sim.SendToService(FRAME_AUDIO, CRecorderSim::AudioFrameMessage(channel, ++seconds, block));
    }
    // Waits until `done` holds while the simulator goes on like a live
    // recorder: whenever the player stands stopped with sound still in the
    // ring, it sends `block` on channel 2 again, one a quarter second (the
    // stream's pace). A player whose timer runs late on a busy machine
    // stops itself on a seeming under-run, and only the next block that
    // arrives starts it again; a test that sends a fixed number of blocks
    // would wait for it in vain.
    bool FeedUntil(const std::vector<uint8_t>& block, const std::function<bool()>& done)
    {
        DWORD lastSent = GetTickCount();
        bool sent = true;
        const bool held = PumpUntil([&] {
            if (done())
                return true;
            CAudioNetCtrl* stream = audio->Stream();
            const DWORD now = GetTickCount();
            if (sent && stream && stream->Audio().Player().IsStopped() && stream->Audio().Ring().QueuedBytes() > 0 &&
                now - lastSent >= kStreamPaceMs) {
                lastSent = now;
                ++blocksFed;
                sent = SendAudio(2, block);
            }
            return false;
        }, kGuardMs);
        return held && sent;
    }
    // Starts the stream of entry 2 ("Lobby[2]") and waits for its player.
    void Listen()
    {
        Choose(2);
        ASSERT_NE(audio->Stream(), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return audio->Stream()->Audio().Player().IsCreated(); }, kGuardMs));
    }

    static constexpr DWORD kStreamPaceMs = 1000 * kToneFrameSamples / kToneSourceRate;

    CRecorderSim sim;
    CAudioPanelDlg* audio = nullptr;
    uint32_t seconds = 1700000000;
    int blocksSent = 0;  // on the audio service, by SendAudio
    int blocksFed = 0;   // of them, by FeedUntil
};

TEST_F(AudioPanelTest, EachSoundSourceOfTheRecorderIsAnEntry)
{
    EXPECT_STREQ(Entry(0), "None");
    EXPECT_STREQ(Entry(1), "Lobby");
    EXPECT_STREQ(Entry(2), "Lobby[2]");
    EXPECT_STREQ(Entry(3), "Lobby[5]");
    EXPECT_EQ(CAudioPanelDlg::EntryChannel("Lobby[5]"), 5);
    EXPECT_STREQ(CAudioPanelDlg::EntryName("Lobby[5]"), "Lobby");
    EXPECT_EQ(CAudioPanelDlg::EntryChannel("Lobby"), 0);
    EXPECT_FALSE(audio->ListenButton().IsWindowEnabled());
    EXPECT_FALSE(audio->Slider().IsWindowEnabled());
}

TEST_F(AudioPanelTest, ChoosingAnEntryStreamsItsChannelAndNoneStopsIt)
{
    Listen();
    EXPECT_TRUE(audio->IsListening());
    EXPECT_TRUE(audio->ListenButton().IsWindowEnabled());
    EXPECT_TRUE(audio->Slider().IsWindowEnabled());
    EXPECT_EQ(audio->Stream()->Volume(), 128);  // the slider's 100
    // The service asked for is channel 2's sound.
    bool asked = false;
    for (const tagSimRequest& r : sim.Requests())
        if (r.header.command == REQ_ADD_SERVICE && r.body.size() >= 6)
            asked = asked || (r.body[4] == 0x06 && r.body[5] == 0x02);
    EXPECT_TRUE(asked);
    // The same entry again keeps the stream.
    CAudioNetCtrl* stream = audio->Stream();
    Choose(2);
    EXPECT_EQ(audio->Stream(), stream);
    Choose(0);
    EXPECT_EQ(audio->Stream(), nullptr);
    EXPECT_FALSE(audio->ListenButton().IsWindowEnabled());
    EXPECT_FALSE(audio->Slider().IsWindowEnabled());
}

TEST_F(AudioPanelTest, TheFirstBlockFixesTheLengthAndTheFifthStartsThePlayer)
{
    CToneSound tone;
    ASSERT_TRUE(tone.Build(8));
    Listen();
    CAudioNetCtrl* stream = audio->Stream();
    CAudioRing& ring = stream->Audio().Ring();
    // Four blocks wait in the ring.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(SendAudio(2, tone.toneFrames[size_t(i)]));
    ASSERT_TRUE(PumpUntil([&] { return ring.FilledBlocks() == 4; }, kGuardMs));
    EXPECT_EQ(ring.BlockBytes(), 2 * kToneFrameSamples);
    // Nothing of them was taken: the player has not started.
    EXPECT_TRUE(stream->Audio().Player().IsStopped());
    EXPECT_EQ(ring.QueuedBytes(), 4 * ring.BlockBytes());
    // The first block started the blink timer, on the panel's own thread.
    ASSERT_TRUE(PumpUntil([&] { return audio->IsBlinking(); }, kGuardMs));
    // A shorter block is taken at the first block's length; the fifth
    // block starts the player.
    std::vector<uint8_t> shorter(tone.toneFrames[4].begin(), tone.toneFrames[4].begin() + 500);
    ASSERT_TRUE(SendAudio(2, shorter));
    // The player runs, or has taken sound from the ring (its start takes
    // some at once; a late timer may have stopped it again since).
    const int fiveBlocks = 4 * ring.BlockBytes() + 2 * AdpcmSamplesForBlock(shorter.size());
    ASSERT_TRUE(PumpUntil([&] {
        return !stream->Audio().Player().IsStopped() || ring.QueuedBytes() < fiveBlocks;
    }, kGuardMs)) << ring.QueuedBytes();
    EXPECT_EQ(ring.BlockBytes(), 2 * kToneFrameSamples);
    // The ring runs dry and the player stops (a recorder's further blocks
    // start a player that stopped itself early again).
    ASSERT_TRUE(FeedUntil(tone.toneFrames[0], [&] {
        return ring.QueuedBytes() == 0 && stream->Audio().Player().IsStopped();
    })) << ring.QueuedBytes() << " bytes queued after " << blocksFed << " more blocks";
}

TEST_F(AudioPanelTest, ABlockLongerThanARingBlockIsCutToIt)
{
    Listen();
    std::vector<uint8_t> longBlock(3000, 0x11);
    longBlock[0] = longBlock[1] = 0;
    longBlock[2] = 10;
    longBlock[3] = 0;
    ASSERT_TRUE(SendAudio(2, longBlock));
    CAudioRing& ring = audio->Stream()->Audio().Ring();
    ASSERT_TRUE(PumpUntil([&] { return ring.BlockBytes() != 0; }, kGuardMs));
    EXPECT_EQ(ring.BlockBytes(), kAudioBlockBytes);
}

TEST_F(AudioPanelTest, WithoutAPlayerAFullRingDropsAtOnceAndTheStreamGoes)
{
    CToneSound tone;
    ASSERT_TRUE(tone.Build(1));
    Listen();
    CAudioNetCtrl* stream = audio->Stream();
    // No player takes the sound (as when the device does not open): the
    // ring fills and the next blocks are dropped at once instead of holding
    // the client's thread.
    stream->Audio().Player().Destroy();
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(SendAudio(2, tone.toneFrames[0]));
    ASSERT_TRUE(PumpUntil([&] { return stream->BlocksDropped() > 0; }, kGuardMs));
    // The stream still takes what arrives.
    const int dropped = stream->BlocksDropped();
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(SendAudio(2, tone.toneFrames[0]));
    ASSERT_TRUE(PumpUntil([&] { return stream->BlocksDropped() > dropped; }, kGuardMs));
    // Choosing "None" deletes the stream; its client's thread is let go.
    Choose(0);
    EXPECT_EQ(audio->Stream(), nullptr);
}

TEST_F(AudioPanelTest, TheSliderSetsTheVolumeHeardOnTheDevice)
{
    CSoundTap tap;
    ASSERT_TRUE(tap.IsAvailable()) << "SUITE_SOUND_OUT is not set";
    // A play is a silent block and four tone blocks: the fifth block filled
    // starts the player, so each play lies whole in the ring before any of
    // it is played. (A play of more blocks would wait for the recorder's
    // later blocks while the device takes the first ones faster than real
    // time; on a busy machine they come late and part the tone.)
    CToneSound tone;
    ASSERT_TRUE(tone.Build(CAudioNetCtrl::kStartBlocks));
    Listen();
    CAudioNetCtrl* stream = audio->Stream();
    ASSERT_TRUE(tap.Mark());
    // Slider 50, 0 and 100: volumes 64, 0 and 128. Each play is taken whole
    // before the next.
    const int positions[] = {50, 0, 100};
    for (size_t p = 0; p < std::size(positions); ++p) {
        SetSlider(positions[p]);
        EXPECT_EQ(stream->Volume(), kTonePlayVolumes[p]);
        ASSERT_TRUE(SendAudio(2, tone.silentFrame));
        for (const std::vector<uint8_t>& frame : tone.toneFrames)
            ASSERT_TRUE(SendAudio(2, frame));
        // Every block of the play reached the ring, was played out, and the
        // player stopped on the drained ring.
        ASSERT_TRUE(PumpUntil([&] {
            return stream->Audio().Ring().WriteIndex() == blocksSent % kAudioBlocks &&
                   stream->Audio().Ring().QueuedBytes() == 0 && stream->Audio().Player().IsStopped();
        }, kGuardMs)) << "play " << p << ": " << stream->Audio().Ring().QueuedBytes() << " bytes queued";
    }
    tone.ExpectThreePlaysHeard(tap);
}

// Muting keeps the stream and silences it; unmuting gives the slider's
// volume back and the next block starts the blinking again.
TEST_F(AudioPanelTest, TheListenButtonMutesAndUnmutesTheStream)
{
    CToneSound tone;
    ASSERT_TRUE(tone.Build(1));
    Listen();
    CAudioNetCtrl* stream = audio->Stream();
    ASSERT_TRUE(SendAudio(2, tone.toneFrames[0]));
    ASSERT_TRUE(PumpUntil([&] { return audio->IsBlinking(); }, kGuardMs));
    SetSlider(50);
    ASSERT_EQ(stream->Volume(), 64);

    ClickListen();
    EXPECT_FALSE(audio->IsListening());
    EXPECT_EQ(audio->Stream(), stream);
    EXPECT_TRUE(stream->IsConnected());
    EXPECT_EQ(stream->Volume(), 0);
    EXPECT_FALSE(audio->Slider().IsWindowEnabled());
    EXPECT_TRUE(audio->ListenButton().IsWindowEnabled());
    // The next tick of the blink timer finds the panel muted and ends it.
    ASSERT_TRUE(PumpUntil([&] { return !audio->IsBlinking(); }, kGuardMs));

    ClickListen();
    EXPECT_TRUE(audio->IsListening());
    EXPECT_EQ(stream->Volume(), 64);
    EXPECT_TRUE(audio->Slider().IsWindowEnabled());
    ASSERT_TRUE(SendAudio(2, tone.toneFrames[0]));
    ASSERT_TRUE(PumpUntil([&] { return audio->IsBlinking(); }, kGuardMs));
}

// The recorder's audio flags change: the playing entry stays chosen while
// its flag is set; once it is cleared the sound stops and "None" is chosen.
TEST_F(AudioPanelTest, ChangedAudioFlagsKeepThePlayingEntryWhileItsFlagIsSet)
{
    Listen();
    CAudioNetCtrl* stream = audio->Stream();
    CRecorderTable& table = panel->View()->Table();
    const int row = table.FindRecorderByName("Lobby");
    tagDVrInfo* record = table.GetRecord(row);
    ASSERT_NE(record, nullptr);

    record->audioFlags[4] = 0;  // channel 5 goes
    --record->audioCount;
    audio->UpdateRecorderEntries(row, false);
    ASSERT_EQ(audio->Combo().GetCount(), 3);
    EXPECT_STREQ(Entry(1), "Lobby");
    EXPECT_STREQ(Entry(2), "Lobby[2]");
    EXPECT_EQ(audio->Combo().GetCurSel(), 2);
    EXPECT_EQ(audio->Stream(), stream);

    record->audioFlags[1] = 0;  // the playing channel 2 goes
    --record->audioCount;
    audio->UpdateRecorderEntries(row, false);
    ASSERT_EQ(audio->Combo().GetCount(), 2);
    EXPECT_EQ(audio->Combo().GetCurSel(), 0);
    EXPECT_EQ(audio->Stream(), nullptr);
    EXPECT_FALSE(audio->ListenButton().IsWindowEnabled());
    EXPECT_FALSE(audio->Slider().IsWindowEnabled());
}

TEST_F(AudioPanelTest, ARenamedRecordersEntriesKeepTheirPlaceAndTheSelection)
{
    Listen();
    audio->RenameEntries("Lobby", "Hall");
    ASSERT_EQ(audio->Combo().GetCount(), 4);
    EXPECT_STREQ(Entry(1), "Hall");
    EXPECT_STREQ(Entry(2), "Hall[2]");
    EXPECT_STREQ(Entry(3), "Hall[5]");
    EXPECT_EQ(audio->Combo().GetCurSel(), 2);
    EXPECT_NE(audio->Stream(), nullptr);
}

TEST_F(AudioPanelTest, ARecorderLeavingTakesItsEntriesAndItsSound)
{
    Listen();
    CRecorderTable& table = panel->View()->Table();
    audio->RemoveRecorderEntries(table.FindRecorderByName("Lobby"));
    ASSERT_EQ(audio->Combo().GetCount(), 1);
    EXPECT_EQ(audio->Combo().GetCurSel(), 0);
    EXPECT_EQ(audio->Stream(), nullptr);
    EXPECT_FALSE(audio->ListenButton().IsWindowEnabled());
}

// Far more sound than the ring holds arrives at once: the player plays it
// in real time, so the client's thread waits for free blocks. Choosing
// "None" then deletes the stream all the same.
TEST_F(AudioPanelTest, DestroyingAStreamWhoseRingIsFullReturns)
{
    CToneSound tone;
    ASSERT_TRUE(tone.Build(1));
    Listen();
    CAudioNetCtrl* stream = audio->Stream();
    CAudioRing& ring = stream->Audio().Ring();
    for (int i = 0; i < 2 * kAudioBlocks; ++i)
        ASSERT_TRUE(SendAudio(2, tone.toneFrames[0]));
    ASSERT_TRUE(PumpUntil([&] { return ring.FilledBlocks() >= kAudioBlocks - 2; }, kGuardMs)) << ring.FilledBlocks();
    EXPECT_EQ(stream->BlocksDropped(), 0) << "the producer waits for the player rather than dropping";
    EXPECT_FALSE(stream->Audio().Player().IsStopped());
    Choose(0);
    EXPECT_EQ(audio->Stream(), nullptr);
    EXPECT_FALSE(audio->IsListening());
}

// Another thread holds the sound player's lock (its timer does, while it
// fills the device's buffer) for a while after it is told to go on.
class CLockHolder {
public:
    explicit CLockHolder(HANDLE lock)
    {
        ::DuplicateHandle(::GetCurrentProcess(), lock, ::GetCurrentProcess(), &m_lock, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
        m_held = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_go = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_thread = ::CreateThread(nullptr, 0, Hold, this, 0, nullptr);
    }
    ~CLockHolder()
    {
        ::SetEvent(m_go);
        if (m_thread) {
            ::WaitForSingleObject(m_thread, INFINITE);
            ::CloseHandle(m_thread);
        }
        for (HANDLE h : {m_lock, m_held, m_go})
            if (h)
                ::CloseHandle(h);
    }
    bool WaitHeld() { return m_thread && ::WaitForSingleObject(m_held, kGuardMs) == WAIT_OBJECT_0; }
    // It lets go kHoldMs after this.
    void Go() { ::SetEvent(m_go); }
    // Once the holder has let go: the lock's state, WAIT_OBJECT_0 when it
    // is free (and now taken by the caller, who lets it go again).
    DWORD State()
    {
        ::WaitForSingleObject(m_thread, INFINITE);
        const DWORD state = ::WaitForSingleObject(m_lock, 0);
        if (state == WAIT_OBJECT_0 || state == WAIT_ABANDONED)
            ::ReleaseMutex(m_lock);
        return state;
    }

    static constexpr DWORD kHoldMs = 300;

private:
    static DWORD WINAPI Hold(void* self)
    {
        auto* h = static_cast<CLockHolder*>(self);
        ::WaitForSingleObject(h->m_lock, INFINITE);
        ::SetEvent(h->m_held);
        ::WaitForSingleObject(h->m_go, INFINITE);
        ::Sleep(kHoldMs);
        ::ReleaseMutex(h->m_lock);
        return 0;
    }

    HANDLE m_lock = nullptr;
    HANDLE m_held = nullptr;
    HANDLE m_go = nullptr;
    HANDLE m_thread = nullptr;
};

// The stream fails (the connection is lost) while a block on the client's
// thread waits for the player's lock; then the operator closes the sound.
// The client's thread is ended before the player and its lock go, so the
// block is queued under the lock and lets it go again; the stream then
// closes at once.
TEST_F(AudioPanelTest, AStreamThatFailsWhileABlockWaitsForThePlayersLockEndsItsClientFirst)
{
    CToneSound tone;
    ASSERT_TRUE(tone.Build(1));
    Listen();
    CAudioNetCtrl* stream = audio->Stream();
    ASSERT_NE(stream->Audio().Player().m_hLock, nullptr);
    CLockHolder holder(stream->Audio().Player().m_hLock);
    ASSERT_TRUE(holder.WaitHeld());
    ASSERT_TRUE(SendAudio(2, tone.toneFrames[0]));
    // The block is on its way into the ring: the client's thread waits for
    // the lock.
    ASSERT_TRUE(PumpUntil([&] { return stream->BlocksToRing() == 1; }, kGuardMs));
    holder.Go();
    stream->PostMessage(WM_NET_ERROR, NET_ERR_CLOSED, 0);
    ASSERT_TRUE(PumpUntil([&] { return !stream->Audio().Player().IsCreated(); }, kGuardMs));
    Choose(0);
    EXPECT_EQ(audio->Stream(), nullptr);
    EXPECT_EQ(holder.State(), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the client's thread took the lock after the player had dropped it, and never let it go";
}

// The recorder's own sound (channel 0) goes into the recording of every
// window that shows the recorder; a channel's sound only into that
// channel's recording.
class AudioRecordingTest : public LivePanel {
protected:
    void SetUp() override
    {
        LivePanel::SetUp();
        ASSERT_TRUE(scratch.ok());
        ASSERT_TRUE(sim.Start());
        ScriptRecorder(sim, 2);
        sim.Script().content.push_back({kRecorderAudio, {}});
        sim.Script().content.push_back({ChannelAudio(2), {}});
        WriteSite({SiteRecorder(1, "Lobby", "SNR", 6, sim.Port(), "viewer")});
        Open();
        audio = panel->AudioPanel();
        ASSERT_TRUE(audio && audio->m_hWnd);
        ASSERT_TRUE(PumpUntil([&] { return audio->Combo().GetCount() == 3; }, kGuardMs)) << audio->Combo().GetCount();
        ASSERT_TRUE(PumpUntil([&] { return WindowsWithPictures(2) == 2; }, kGuardMs));
    }
    void TearDown() override
    {
        if (panel && panel->View())
            for (int w = 0; w < 2; ++w)
                panel->View()->Window(w)->Recording().Stop();
        LivePanel::TearDown();
    }
    // Starts the stream of an entry and sends it `count` blocks of the
    // channel; waits until the stream has taken them all.
    void Listen(int entry, uint8_t channel, int count)
    {
        audio->Combo().SetCurSel(entry);
        audio->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AUDIO_COMBO, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(audio->Combo().m_hWnd));
        CAudioNetCtrl* stream = audio->Stream();
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->Channel(), channel);
        ASSERT_TRUE(PumpUntil([&] { return stream->Audio().Player().IsCreated(); }, kGuardMs));
        CToneSound tone;
        ASSERT_TRUE(tone.Build(1));
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(sim.SendToService(FRAME_AUDIO, CRecorderSim::AudioFrameMessage(channel, ++seconds,
                                                                                     tone.toneFrames[0])));
        // A block goes into the recordings before the ring takes it.
        ASSERT_TRUE(PumpUntil([&] { return stream->Audio().Ring().WriteIndex() == count; }, kGuardMs));
    }

    CScratchFolder scratch;
    CRecorderSim sim;
    CAudioPanelDlg* audio = nullptr;
    uint32_t seconds = 1700000000;
};

TEST_F(AudioRecordingTest, TheRecordersSoundGoesIntoEveryRecordingOfTheRecorder)
{
    if (!RecordInto(scratch.Win()))
        GTEST_SKIP() << "no fixed drive Z: in this prefix";
    CMultiViewDlg& view = *panel->View();
    std::vector<std::string> paths;
    for (int w = 0; w < 2; ++w) {
        view.Window(w)->OnRecord();
        ASSERT_TRUE(view.Window(w)->Recording().IsRecording()) << w;
        paths.push_back(view.Window(w)->Recording().Path());
    }
    ASSERT_EQ(view.Window(0)->m_nChannel, 1);
    ASSERT_EQ(view.Window(1)->m_nChannel, 2);
    ASSERT_NO_FATAL_FAILURE(Listen(1, 0, 3));  // "Lobby": the recorder's sound
    ASSERT_NO_FATAL_FAILURE(Listen(2, 2, 2));  // "Lobby[2]"
    for (int w = 0; w < 2; ++w)
        view.Window(w)->OnRecord();
    const tagRecordedArchive first = ReadRecording(paths[0]), second = ReadRecording(paths[1]);
    ASSERT_TRUE(first.opened && second.opened);
    EXPECT_EQ(first.Count(KIND_AUDIO), 3);
    EXPECT_EQ(first.Count(KIND_AUDIO, 0), 3);
    EXPECT_EQ(second.Count(KIND_AUDIO), 5);
    EXPECT_EQ(second.Count(KIND_AUDIO, 0), 3);
    EXPECT_EQ(second.Count(KIND_AUDIO, 2), 2);
}

}  // namespace
