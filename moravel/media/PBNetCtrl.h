// CPBNetCtrl: the playback program's connection to one recorder, or to the
// local archive server that plays an archive file. A user-interface thread
// of its own: it owns the playback client, runs the login sequence (login,
// version, content list, disk status), keeps the recorder status record,
// turns play commands into play-control requests, loads the event log
// around the shown window and routes every delivered frame: video to the
// panes, audio through the audio ring to the sound player, text to the text
// list, log blocks to the event log. Its windows are reached through an
// IPBNetView; without one every frame is freed.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/Adpcm.h"
#include "moravel/media/AudioRing.h"
#include "moravel/media/DvrTime.h"
#include "moravel/media/PBNetView.h"
#include "moravel/media/PlaybackAudio.h"
#include "moravel/media/PlaybackThread.h"
#include "moravel/media/SoundPlayer.h"
#include "moravel/windows/EventCodeTable.h"
#include "solvik/DVrPBNetCtrl.h"

#include <atomic>

// Thread messages of the network thread besides the client's results.
constexpr UINT WM_PB_LOADLOG = WM_USER + 27;
// To the main window: the recorder's channel list (wParam count, lParam the
// four channel bytes, valid until the next list).
constexpr UINT WM_PB_CHANNELS = WM_USER + 311;
// To the text list dialog: one text frame (lParam), which the dialog frees.
constexpr UINT WM_PB_TEXTFRAME = WM_USER + 316;
// To the main window on a dial-out link: lParam 1 a request is under way
// (wait cursor), 0 it was answered.
constexpr UINT WM_PB_BUSY = WM_USER + 317;
// wParam of a WM_NET_ERROR that carries one of the thread's own texts (the
// string id in lParam). The archive player has a value of its own.
constexpr WPARAM PB_ERR_TEXT = 1324;
constexpr UINT kRefreshTimer = 288;

// String ids of the thread's own failures.
constexpr int IDS_NO_RECORDED_DATA = 61230;   // "Recorded data does not exist. "
constexpr int IDS_BAD_VERSION = 61232;        // "Received version information from DVR is invalid."
constexpr int IDS_BAD_CONTENTS = 61233;       // "Received content values from DVR are invalid."
constexpr int IDS_BAD_HDD_STATUS = 61234;     // "Received HDD informaion from DVR is invalid."

constexpr int kMaxPlayedChannels = 4;
constexpr int kVideoChannelSlots = 16;

// The content-table words of the held content list, kept as a copy that
// readers on the worker and window threads copy out (CopyTo gives null
// while no list is held): the list itself is freed by the network thread
// when the next one comes or the connection goes.
extern CEventCodeTable* const g_pContentCodes;

class CPBNetCtrl : public CPlaybackThread {
    DECLARE_DYNCREATE(CPBNetCtrl)
public:
    // The thread is created suspended; the creator resumes it with Start
    // before calling anything else.
    explicit CPBNetCtrl(IPBNetView* view = nullptr);
    ~CPBNetCtrl() override;

    bool Connect(tagPBLoginInfo* login);

    void PlayForward() { Play(PB_PLAY); }
    void PlayBackward() { Play(PB_REVERSE); }
    void StepForward() { Step(PB_STEP); }
    void StepBackward() { Step(PB_STEP_BACK); }
    void Pause();
    void Locate(int32_t t);
    void SeekTo(int32_t t);
    void JumpTo(int32_t t);
    void PlayChannelAt(int32_t t, uint8_t channel);
    void SelectAllChannels();
    void SelectChannel(uint8_t channel);
    void SetAudioChannel(uint8_t channel);
    void SetChannels(int count, const uint8_t* channels);
    void EnableAudio(bool on);
    void SetSpeedStep(int step);
    void SetVolume(int volume) { m_nVolume = volume; }
    void RequestLog(int32_t start, uint32_t span);
    void ReqLog(int32_t from, int32_t to);
    void ReqVersion();
    void ReqContentList();
    void ReqHddStatus();
    // The recorder has nothing more in the play direction: the next play
    // request starts at t, as if the recorder had reported it.
    void HoldAt(int32_t t)
    {
        m_bPositionReported = true;
        currentTime = t;
    }
    // The error reports of this connection are not shown any more.
    void ClearConnectIssued() { m_bConnectIssued = false; }
    // Ends the connection at once, before the operator is told why (a
    // refused login, a fatal status): nothing, keep-alives included, is
    // sent on it after. The object stays until the logout deletes it.
    void CloseConnection();
    // The event log emptied its list: nothing is loaded any more.
    void ClearLoadedLog() { logFrom = logTo = 0; }
    // A text frame tells the time being played.
    void SetCurrentTime(int32_t t) { currentTime = t; }
    // The event log trimmed its list: what lies outside is loaded again
    // when the window comes back to it.
    void RaiseLoadedFrom(int32_t t)
    {
        if (t > logFrom)
            logFrom = t;
    }
    void LowerLoadedTo(int32_t t)
    {
        if (t < logTo)
            logTo = t;
    }

    // Audio ring.
    void OnAudioFrame(tagETCFRAME* frame);
    void ResetAudio();
    int GetQueuedBlocks() const { return m_audio.Ring().QueuedBlocks(); }
    uint8_t* GetFreeAudioBlock() { return m_audio.GetFreeBlock(); }
    void CommitAudioBlock() { m_audio.Commit(); }

    // Frames from the playback client's worker.
    void OnData(DWORD kind, void* block) override;

    // State the panels and tests read.
    bool IsConnectIssued() const { return m_bConnectIssued; }
    bool IsLoggedIn() const { return m_bLoggedIn; }
    bool IsRangeKnown() const { return m_bRangeKnown; }
    const tagPBCtrlParm& Request() const { return m_request; }
    uint32_t Speed() const { return m_nSpeed; }
    int32_t CurrentTime() const { return currentTime; }
    bool IsStepPending() const { return m_bStepPending; }
    uint32_t LogSpan() const { return logSpan; }
    void LoadedLog(int32_t& from, int32_t& to) const { from = logFrom; to = logTo; }
    uint32_t TimerPeriod() const { return m_nTimerPeriod; }
    const tagPBVersion& Version() const { return m_version; }
    const uint8_t* VideoChannels() const { return m_videoChannels; }
    int ChannelCount() const { return m_nChannelCount; }
    const uint8_t* Channels() const { return m_channels; }
    const char* Host() const { return m_host; }
    bool IsSoundOpen() const { return m_audio.IsOpen(); }
    int Volume() const { return m_nVolume; }
    const CAudioRing& Ring() const { return m_audio.Ring(); }
    CSoundPlayer& Player() { return m_audio.Player(); }
    CDVrPBNetCtrl* Client() { return m_pClient; }
    int32_t LastAudioTick() const { return lastAudioTick; }
    bool AudioSeen() const { return audioSeen; }
    void ClearAudioSeen() { audioSeen = false; }
    void ClearLastAudioTick() { lastAudioTick = 0; }
    // A still picture is what the next seek asks for.
    void ShowStill() { m_request.command = PB_SHOW; }
    // The time line's play mark: the position of the next play request.
    void SetPlayPosition(int32_t t) { m_request.position = static_cast<uint32_t>(t); }

protected:
    void Play(uint32_t command);
    void Step(uint32_t command);
    void SendPlayCtrl(tagPBCtrlParm& request);
    bool Playing() const { return m_request.command == PB_PLAY || m_request.command == PB_REVERSE; }
    bool HasView() const override { return m_pView != nullptr; }
    void OpenAudio();
    void EmptyAudio() { m_audio.Empty(); }  // ResetAudio when sound is open

    afx_msg void OnNetError(WPARAM code, LPARAM l);
    afx_msg void OnNetAck(WPARAM reply, LPARAM l);
    afx_msg void OnLogin(WPARAM w, LPARAM l);
    afx_msg void OnVersion(WPARAM status, LPARAM record);
    afx_msg void OnContents(WPARAM status, LPARAM record);
    afx_msg void OnHddStatusMsg(WPARAM status, LPARAM record);
    afx_msg void OnPositionMsg(WPARAM w, LPARAM t);
    afx_msg void OnLoadLog(WPARAM start, LPARAM span);

    void OnError(uint16_t code, intptr_t l);
    void OnContentList(uint16_t status, tagPBContentList* list);
    void OnHddStatus(uint16_t status, tagPBHddStatus* record);
    void OnPosition(uint32_t w, int32_t t);
    void OnRequestLog(int32_t start, uint32_t span);
    void InitPlayRange();
    void UpdatePlayRange();
    void SetStatus(const tagPBHddStatus& record);

    IPBNetView* m_pView;
    int m_nPort = 0;
    char m_host[16] = {};
    std::atomic<bool> m_bConnectIssued{false};
    std::atomic<bool> m_bLoggedIn{false};
    std::atomic<bool> m_bRangeKnown{false};
    UserInfoParm m_credentials = {};
    tagMsgHandlerInfo m_handler = {};
    CDVrPBNetCtrl* m_pClient = nullptr;
    tagPBVersion m_version = {};
    tagPBContentList* m_pContentList = nullptr;
    int m_nChannelCount = 4;
    uint8_t m_videoChannels[kVideoChannelSlots] = {};
    uint8_t m_nSingleChannel = 255;
    uint8_t m_channels[kMaxPlayedChannels] = {1, 2, 3, 4};
    uint32_t logSpan = 3600;
    uint8_t m_recorderChannels[kMaxPlayedChannels] = {255, 255, 255, 255};
    uint32_t m_nSpeed = 1;
    uint8_t m_requestChannels[kMaxPlayedChannels] = {1, 2, 3, 4};
    tagPBCtrlParm m_request = {PB_IDLE, 1, 0, 0, kNoPosition, 0xBFFFFFFF, 4, m_requestChannels};
    std::atomic<bool> m_bPositionReported{false};
    std::atomic<bool> m_bStepPending{false};
    int32_t m_nStepTime = 0;
    std::atomic<int32_t> currentTime{0};
    int32_t logFrom = 0;
    int32_t logTo = 0;
    uint32_t m_nLastNfsTime = 0;
    uint32_t m_nTimerPeriod = 10000;

    // Audio.
    std::atomic<int32_t> lastAudioTick{0};
    std::atomic<bool> audioSeen{false};
    std::atomic<bool> m_bAudioEnabled{true};
    std::atomic<int> m_nVolume{kFullVolume};
    // Sound starts once more than 3 blocks wait; a full ring drops at once.
    // Played at m_nVolume.
    CPlaybackAudio m_audio;

    DECLARE_MESSAGE_MAP()
};

// tagAdpcmState of the playback program's one sound decoder.
extern tagAdpcmState g_AdpcmState;
