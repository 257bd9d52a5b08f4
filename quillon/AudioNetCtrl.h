// The live sound of one recorder: a hidden window that owns a recorder
// client of its own, asks for the audio of the recorder (channel 0) or of
// one channel, decodes each ADPCM block into the 32-block ring on the
// client's thread and plays it at the panel's volume; every block also
// goes into the recordings of that recorder.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/Adpcm.h"
#include "moravel/media/PlaybackAudio.h"
#include "solvik/DVrInfo.h"
#include "solvik/DVrOnNetCtrl.h"
#include "solvik/FrameBlock.h"

#include <atomic>
#include <memory>

// To the audio panel, from the client's thread: the first block arrived
// (the panel starts its blink timer on its own thread).
constexpr UINT WM_AUDIO_FIRSTBLOCK = WM_USER + 410;

class CAudioNetCtrl : public CWnd {
public:
    // The block the producer waits for a free block, at most: when nothing
    // plays the ring, the wait ends and the block is dropped.
    static constexpr DWORD kFreeBlockWaitMs = 1000;
    static constexpr int kStartBlocks = 4;

    explicit CAudioNetCtrl(CWnd* owner);
    ~CAudioNetCtrl() override;

    // While the recorder's name is being looked up the login waits for
    // the answer (TRUE meanwhile); a name that does not resolve fails the
    // stream then.
    BOOL Connect(const tagDVrInfo* record, int row, uint8_t channel);
    bool IsConnected() const { return m_bConnected; }
    int Row() const { return m_nRow; }
    uint8_t Channel() const { return m_nChannel; }
    // 0 silent, 128 the samples as decoded.
    void SetVolume(int volume) { m_volume = volume; }
    int Volume() const { return m_volume; }
    // The next block starts the panel's blink timer again.
    void ClearFirstAudio() { m_bFirstAudio = false; }
    CPlaybackAudio& Audio() { return m_audio; }
    int BlocksDropped() const { return m_nDropped; }
    // Blocks handed to the ring so far (tests).
    int BlocksToRing() const { return m_nToRing; }

    static void CALLBACK FrameCallback(DWORD_PTR user, DWORD code, void* frame);
    // One delivery (client's thread); the block is freed here.
    void OnFrame(uint16_t code, tagETCFRAME* frame);

protected:
    void Fail();
    bool Login();
    afx_msg LRESULT OnStreamAddress(WPARAM, LPARAM);
    afx_msg LRESULT OnNetAck(WPARAM reply, LPARAM value);
    afx_msg LRESULT OnNetError(WPARAM code, LPARAM value);
    afx_msg LRESULT OnFrameMessage(WPARAM code, LPARAM frame);
    DECLARE_MESSAGE_MAP()

    CWnd* m_pOwner;
    int m_nPort = 80;
    char m_szAddress[16] = {};
    int m_nConnection = 0;
    char m_szHost[sizeof(tagDVrInfo::address)] = {};  // the name being looked up
    bool m_bAwaitingAddress = false;
    uint16_t m_nContent = 0;
    std::atomic<bool> m_bConnected{false};
    std::atomic<bool> m_bFailed{false};
    int m_nRow = -1;
    uint8_t m_nChannel = 255;
    std::unique_ptr<CDVrOnNetCtrl> m_pClient;
    UserInfoParm m_user = {};
    tagReqServiceItem m_serviceItem = {};
    tagReqServiceParm m_service = {};
    std::atomic<int> m_volume{128};
    tagAdpcmState m_state = {};
    CPlaybackAudio m_audio;
    std::atomic<bool> m_bFirstAudio{false};
    std::atomic<int> m_nDropped{0};
    std::atomic<int> m_nToRing{0};
};
