// The archive playback program's playback control thread: it starts the
// local archive server on one archive file, logs in to it over loopback
// with the built-in client, reads version, content list and disk status,
// chooses the channel to show, hands video frames and GOP batches to the
// video display, decodes and plays the sound, and carries out the control
// panel's play commands. One archive, one channel; no event log, text list
// or dial-up. Its windows are reached through an IArchivePlayerView.
#pragma once

#include "framework/Framework.h"

#include "brimlet/ArchiveRange.h"
#include "brimlet/ArchiveServer.h"
#include "brimlet/DVrPBNetCtrl.h"
#include "moravel/media/Adpcm.h"
#include "moravel/media/AudioRing.h"
#include "moravel/media/DvrTime.h"
#include "moravel/media/PlaybackAudio.h"
#include "moravel/media/PlaybackThread.h"
#include "moravel/media/SoundPlayer.h"
#include "moravel/windows/EventCodeTable.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace brimlet {

// Notices to the main view travel as WM_NET_ERROR (WM_USER+8) with this
// wParam and the string id 61000 + n in lParam.
constexpr WPARAM PB_NOTICE_TEXT = WM_USER + 40;
constexpr LPARAM IDS_NO_DATA_CLOSED = 61020;   // "Recorded data does not exist, Connection closed."
constexpr LPARAM IDS_BAD_VERSION = 61021;      // "Received version information from DVR is invalid."
constexpr LPARAM IDS_BAD_CONTENTS = 61022;     // "Received content values from DVR are invalid."
constexpr LPARAM IDS_BAD_HDD_STATUS = 61023;   // "Received HDD informaion from DVR is invalid."
constexpr int kChannelBytes = 16;

// The windows of the program as the thread sees them. Calls come from the
// caller's thread, the thread itself and the server's serving thread.
class IArchivePlayerView {
public:
    virtual ~IArchivePlayerView() = default;
    virtual HWND SoundWindow() { return nullptr; }
    // WM_USER+8 to the main view.
    virtual void PostNetError(WPARAM /*w*/, LPARAM /*l*/) {}
    // Video display: copies the frame; takes the batch over.
    virtual bool HasVideoDialog() { return true; }
    virtual void OnVideoFrame(const tagVIDEOFRAME* /*frame*/) {}
    virtual void SetFrameBatch(tagMPEG4FRAME* batch);
    virtual void SetSelectedChannel(uint8_t /*channel*/) {}
    // Control panel.
    virtual void SetTimeRange(int /*hundredths*/) {}
    virtual void EnableControls(bool /*on*/) {}
    virtual void SetAudioActive(bool /*on*/) {}
    virtual void EnablePlayButtons(bool /*on*/) {}  // buttons 1016 and 1013
    // Main view: its 16 channel bytes and its title label.
    virtual void SetChannelBytes(const uint8_t* /*bytes*/) {}
    virtual void SetTitle(const char* /*text*/) {}
};

// Shared with the program's windows.
extern int g_nZoneBias;             // seconds
extern std::atomic<int> g_nPlaybackVolume;  // 0..128, initially 100
// The archive's event-code table, set while its content list is held.
extern CEventCodeTable g_EventCodes;
static_assert(kContentTableWords == kEventCodeTableWords, "the table holds the archive's whole list");

// Seconds to add to an archive time to show it in the archive's local time.
int GetDvrTimeBias(int64_t t);
// The same for the zone and daylight-saving flag of a given range record.
int GetDvrTimeBias(const tagPBHddStatus& range, int64_t t);

// The playback program's thread cut down to one archive and one channel,
// with its own result handlers: the shared thread, frame routing and sound
// path (CPlaybackThread, CPlaybackAudio), the local server in callback mode.
class CPBNetCtrl : public CPlaybackThread {
    DECLARE_DYNCREATE(CPBNetCtrl)
public:
    explicit CPBNetCtrl(IArchivePlayerView* view = nullptr);
    ~CPBNetCtrl() override;

    bool Connect(tagPBLoginInfo* login);
    void Play(uint32_t command);
    void Step(uint32_t command);
    void Pause();
    void Locate(int32_t t);
    void SelectChannel(uint8_t channel);
    void EnableAudio(bool on);
    void SendPlayCtrl();
    void ReqVersion();
    void ReqContentList();
    void ReqHddStatus();

    // Frames: from the server's serving thread (callback mode) or the
    // client's worker.
    static void ServerCallback(void* owner, uint16_t kind, void* block);
    void OnData(DWORD kind, void* block) override;
    void OnAudioFrame(tagETCFRAME* frame);
    void ResetAudio() { m_audio.Reset(); }
    int GetQueuedBlocks() const { return m_audio.Ring().QueuedBlocks(); }

    // The current position (seconds): the server's reports, the main
    // view's (the time of each shown frame), or a start position, where the
    // next play command begins.
    int32_t Position() const { return m_nPosition; }
    void SetPosition(int32_t t) { m_nPosition = t; }
    void SetStartPosition(int32_t t);
    void DropStartPosition() { m_bPositionValid = false; }
    bool HasStartPosition() const { return m_bPositionValid; }

    // The control panel's sound indicator: when the last audio frame came
    // (seconds), and the first-audio flag whose clearing lets the next
    // audio frame light the indicator again.
    int32_t LastAudioTime() const { return m_nLastAudioTime; }
    bool FirstAudioSeen() const { return m_bFirstAudio; }
    void ClearFirstAudio() { m_bFirstAudio = false; }
    void ClearLastAudio();

    bool IsConnected() const { return m_bConnected; }
    bool IsLoggedIn() const { return m_bLoggedIn; }
    bool HasContents() const { return m_bContent; }
    const tagPBCtrlParm& Request() const { return m_request; }
    uint8_t PlayedChannel() const { return m_channel[0]; }
    const char* VersionTexts() const { return m_versions; }
    const CAudioRing& Ring() const { return m_audio.Ring(); }
    bool IsAudioOpen() const { return m_audio.IsOpen(); }
    CSoundPlayer& Player() { return m_audio.Player(); }
    CArchiveServer* Server() { return static_cast<CArchiveServer*>(m_pLocalServer); }

protected:
    afx_msg void OnError(WPARAM w, LPARAM l);
    afx_msg void OnAck(WPARAM w, LPARAM l);
    afx_msg void OnLogin(WPARAM w, LPARAM l);
    afx_msg void OnVersion(WPARAM status, LPARAM record);
    afx_msg void OnContentList(WPARAM status, LPARAM record);
    afx_msg void OnHddStatus(WPARAM status, LPARAM record);
    afx_msg void OnPosition(WPARAM w, LPARAM l);

    bool HasView() const override { return m_pView != nullptr; }
    ::CArchiveServer* NewLocalServer() override;
    void Notice(WPARAM w, LPARAM l);
    void OpenAudio();
    void FreeContentList();
    bool Playing() const { return m_request.command == 1 || m_request.command == 17; }

    IArchivePlayerView* m_pView;
    CDVrPBNetCtrl* m_pClient = nullptr;
    std::atomic<bool> m_bConnected{false};
    std::atomic<bool> m_bLoggedIn{false};
    std::atomic<bool> m_bContent{false};
    uint8_t m_channel[1] = {1};
    tagPBCtrlParm m_request = {48, 1, 0, 0, 0xFFFFFFFF, 0xBFFFFFFF, 1, m_channel};
    char m_versions[32] = {};
    tagPBContentList* m_pContentList = nullptr;
    UserInfoParm m_credentials = {};

    // Audio: its own decoder state; sound starts once more than 2 blocks
    // wait, and a full ring waits up to 100 ms for the player to free one;
    // played at the volume slider's level.
    tagAdpcmState m_adpcm = {};
    CPlaybackAudio m_audio{m_adpcm, {2, 100}, g_nPlaybackVolume};
    std::atomic<bool> m_bAudioEnabled{true};
    std::atomic<int32_t> m_nLastAudioTime{0};
    std::atomic<bool> m_bFirstAudio{false};

    std::atomic<int32_t> m_nPosition{0};
    std::atomic<bool> m_bPositionValid{false};

    DECLARE_MESSAGE_MAP()
};

}  // namespace brimlet
