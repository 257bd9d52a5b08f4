// One live video channel from a recorder to one channel window: its own
// recorder client logs in with the recorder's live credentials and asks
// for the channel's video; every frame goes, on the client's thread, into
// a jitter queue; a decode thread takes the frames out at the pace of
// their picture times, checks their integrity tag, decodes them and has
// the owner draw the picture.
#pragma once

#include "framework/Framework.h"

#include "brimlet/XvidDecoder.h"
#include "quillon/FrameJitterQueue.h"
#include "solvik/DVrInfo.h"
#include "solvik/DVrOnNetCtrl.h"
#include "solvik/FrameBlock.h"

#include <atomic>
#include <memory>

// The window a stream draws into (the channel window). Every call but
// PostStatus and CountFrame runs on the decode thread with the drawing
// mutex held.
class IVideoOwner {
public:
    virtual ~IVideoOwner() = default;
    virtual bool HasOwnerWindow() = 0;
    // A status for the window (posted as its WM_USER+8).
    virtual void PostStatus(WPARAM status, LPARAM value) = 0;
    // Every frame that arrives (client's thread).
    virtual void CountFrame() = 0;
    virtual HANDLE DrawingMutex() = 0;
    virtual void SetLastHeader(const tagVIDEOFRAME& header) = 0;
    virtual void ShowPicture(const uint8_t* bits, const BITMAPINFOHEADER& info, const tagVIDEOFRAME& header) = 0;
    virtual void ShowCorrupted(const tagVIDEOFRAME& header) = 0;
    // "Loading ..." once the recorder accepted the service.
    virtual void OnServiceAccepted() = 0;
    // Every video frame as it arrives (client's thread), for a recording.
    virtual void RecordFrame(const tagVIDEOFRAME&) {}
};

class CVideoNetCtrl : public CWnd {
public:
    CVideoNetCtrl(IVideoOwner* owner, int colorDepth);
    ~CVideoNetCtrl() override;

    // Logs in to the record's recorder for the channel (1..16) and starts
    // the decode thread. False when the recorder has no video on that
    // channel, cannot be streamed or reached, or the login is not queued.
    // While the recorder's name is being looked up the login waits for the
    // answer; Start returns TRUE meanwhile and a name that does not resolve
    // comes back as a connection error.
    BOOL Start(const tagDVrInfo* record, int channel);
    void Stop();
    void SetDisplaySuspended(bool on);
    BOOL RequestVideo();
    bool IsRunning() const { return m_bRunning; }

    // The frame callback and the frame path behind it (client's thread).
    static void CALLBACK VideoFrameCallback(DWORD_PTR user, DWORD kind, void* frame);
    void OnFrame(uint16_t kind, tagVIDEOFRAME* frame);
    // One frame through the tag check and the decoder (decode thread).
    bool Decode(tagVIDEOFRAME* frame);

    // Counts for tests and the benchmark.
    std::atomic<int> m_nFramesSeen{0};    // video frames the client delivered
    std::atomic<int> m_nDecoded{0};
    std::atomic<int> m_nDecoded240{0};
    std::atomic<int> m_nDecoded288{0};
    std::atomic<int> m_nDecodeErrors{0};
    std::atomic<int> m_nCorrupted{0};     // tag mismatches
    std::atomic<int> m_nShortDropped{0};  // data shorter than its sub-header
    // From a frame's push into the jitter queue to its picture drawn
    // (pacing hold included): count, sum and largest, in microseconds.
    std::atomic<int> m_nLatencyCount{0};
    std::atomic<int64_t> m_nLatencySumUs{0};
    std::atomic<int64_t> m_nLatencyMaxUs{0};

protected:
    BOOL Prepare(const tagDVrInfo* record);
    // Logs in at m_szAddress and starts the decode thread; false when the
    // login is not queued.
    BOOL Login();
    static DWORD WINAPI DecodeThread(void* self);
    void DecodeLoop();
    void PopAndDecode();

    afx_msg LRESULT OnNetAck(WPARAM reply, LPARAM value);
    afx_msg LRESULT OnNetError(WPARAM code, LPARAM value);
    afx_msg LRESULT OnFrameMessage(WPARAM kind, LPARAM frame);
    afx_msg LRESULT OnStreamAddress(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    IVideoOwner* m_pOwner;
    std::unique_ptr<CDVrOnNetCtrl> m_pClient;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bSuspended{false};
    std::atomic<bool> m_bWaitKeyFrame{true};
    uint8_t m_nChannel = 255;
    uint16_t m_nContent = 0;
    int m_nLivePort = 80;
    char m_szAddress[16] = {};
    int m_nConnection = 0;
    char m_szHost[sizeof(tagDVrInfo::address)] = {};  // the name being looked up
    bool m_bAwaitingAddress = false;
    UserInfoParm m_user = {};
    tagReqVideoParm m_videoParm = {};
    tagReqServiceItem m_serviceItem = {};
    tagReqServiceParm m_service = {};

    bool m_bPrepared = false;
    int m_nBitsPerPixel;
    CXvidDecoder m_decoder240;
    CXvidDecoder m_decoder288;
    std::unique_ptr<uint8_t[]> m_picture;
    BITMAPINFOHEADER m_bih = {};
    std::unique_ptr<CFrameJitterQueue> m_pQueue;
    HANDLE m_hFrameReady = nullptr;
    std::unique_ptr<tagVIDEOFRAME> m_pFrameBuffer;
    HANDLE m_hThread = nullptr;
};
