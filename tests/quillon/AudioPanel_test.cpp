// The audio panel of the live main panel against a recorder simulator on
// loopback: its entries, a stream of the recorder's sound decoded into the
// ring and played on the session's sound device at the slider's volume.
#include "framework/Framework.h"

#include "quillon/AudioPanelDlg.h"
#include "support/SoundTap.h"
#include "tests/moravel/media/ToneSound.h"
#include "tests/quillon/LivePanelFixture.h"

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
    bool SendAudio(uint8_t channel, const std::vector<uint8_t>& block)
    {
        return sim.SendToService(FRAME_AUDIO, CRecorderSim::AudioFrameMessage(channel, ++seconds, block));
    }
    // Starts the stream of entry 2 ("Lobby[2]") and waits for its player.
    void Listen()
    {
        Choose(2);
        ASSERT_NE(audio->Stream(), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return audio->Stream()->Audio().Player().IsCreated(); }, kGuardMs));
    }

    CRecorderSim sim;
    CAudioPanelDlg* audio = nullptr;
    uint32_t seconds = 1700000000;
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
    EXPECT_TRUE(stream->Audio().Player().IsStopped());
    // The first block started the blink timer, on the panel's own thread.
    ASSERT_TRUE(PumpUntil([&] { return audio->IsBlinking(); }, kGuardMs));
    // A shorter block is taken at the first block's length; the fifth
    // block starts the player.
    std::vector<uint8_t> shorter(tone.toneFrames[4].begin(), tone.toneFrames[4].begin() + 500);
    ASSERT_TRUE(SendAudio(2, shorter));
    ASSERT_TRUE(PumpUntil([&] { return !stream->Audio().Player().IsStopped() || ring.QueuedBlocks() < 4; }, kGuardMs));
    EXPECT_EQ(ring.BlockBytes(), 2 * kToneFrameSamples);
    // The ring runs dry and the player stops.
    ASSERT_TRUE(PumpUntil([&] { return ring.QueuedBytes() == 0 && stream->Audio().Player().IsStopped(); }, kGuardMs));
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
    CToneSound tone;
    ASSERT_TRUE(tone.Build(5));
    Listen();
    CAudioNetCtrl* stream = audio->Stream();
    ASSERT_TRUE(tap.Mark());
    // Slider 50, 0 and 100: volumes 64, 0 and 128. Each play (a silent
    // block and five tone blocks) is taken whole before the next.
    const int positions[] = {50, 0, 100};
    for (size_t p = 0; p < std::size(positions); ++p) {
        SetSlider(positions[p]);
        EXPECT_EQ(stream->Volume(), kTonePlayVolumes[p]);
        ASSERT_TRUE(SendAudio(2, tone.silentFrame));
        for (const std::vector<uint8_t>& frame : tone.toneFrames)
            ASSERT_TRUE(SendAudio(2, frame));
        const int expected = static_cast<int>(tone.toneFrames.size()) + 1;
        ASSERT_TRUE(PumpUntil([&] {
            return stream->Audio().Ring().QueuedBytes() == 0 && stream->Audio().Player().IsStopped() &&
                   stream->Audio().Ring().WriteIndex() == (expected * int(p + 1)) % kAudioBlocks;
        }, kGuardMs)) << "play " << p;
    }
    tone.ExpectThreePlaysHeard(tap);
}

}  // namespace
