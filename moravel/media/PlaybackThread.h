// What the playback program's network thread and the archive player's
// control thread have in common: a user-interface thread created suspended
// that sets its ready event once it runs, the local archive server started
// on a login record, the owner record its playback client delivers to, and
// the routing of delivered frames: log blocks travel through this thread's
// queue, every other block is handled at once on the delivering thread (the
// client's worker, or the local server's serving thread in callback mode).
#pragma once

#include "framework/Framework.h"

#include "moravel/media/DvrTime.h"
#include "solvik/DVrNetClient.h"

#include <atomic>
#include <cstdint>

class CArchiveServer;

// Play-control commands.
constexpr uint32_t PB_PLAY = 1;
constexpr uint32_t PB_STEP = 2;
constexpr uint32_t PB_REVERSE = 17;
constexpr uint32_t PB_STEP_BACK = 18;
constexpr uint32_t PB_IDLE = 48;
constexpr uint32_t PB_SHOW = 64;  // show the picture at the position and stop
constexpr uint32_t kSoundFlag = 0x40000000;
constexpr uint32_t kNoPosition = 0xFFFFFFFF;

// Releases a delivered block: a GOP batch entry by entry, any other whole.
void ReleaseFrame(DWORD kind, void* block);
// A marked audio frame of a channel that is not the one channel played:
// its sound is not for this window. Frames of channel 0 and unmarked
// frames always play.
bool IsOtherChannelAudio(const tagETCFRAME& frame, const tagPBCtrlParm& request);
// The login record's user and password fields and its address as text.
void ReadLoginRecord(const tagPBLoginInfo& login, UserInfoParm& credentials,
                     char (&address)[sizeof(tagPBLoginInfo::address) + 1]);

class CPlaybackThread : public CWinThread {
    DECLARE_DYNAMIC(CPlaybackThread)
public:
    ~CPlaybackThread() override;

    // Resumes the thread and waits for the ready event at most timeoutMs;
    // false when the thread did not come up within it. The object is then
    // given up: the caller must not touch or delete it; should the thread
    // still come up, it ends at once and deletes itself.
    bool Start(DWORD timeoutMs = INFINITE);
    BOOL InitInstance() override;

    // Stops and deletes a running local server; when the record asks for
    // one (serve 1), starts a new one on its archive path. The record's port
    // becomes the server's (0 without one). False when the archive cannot
    // be served.
    bool StartLocalServer(tagPBLoginInfo* login, bool& needPassword);
    bool HasLocalServer() const { return m_bLocalServer; }
    // Why the last StartLocalServer failed: the archive's open error
    // (ARCHIVE_ERR_VERSION for a format it cannot read), or 0.
    int LocalServerError() const { return m_nLocalServerError; }

    // The frame callback given to the playback client and the local server.
    static void CALLBACK DataCallback(DWORD_PTR user, DWORD kind, void* block);
    // One delivered frame; without a view it is only released.
    virtual void OnData(DWORD kind, void* block);

protected:
    CPlaybackThread();
    // Where frames go; without a view every delivered block is released.
    virtual bool HasView() const { return false; }
    // A new, not yet started local server.
    virtual CArchiveServer* NewLocalServer();
    void StopLocalServer();
    // Ends the thread's loop once the messages already queued are handled,
    // and waits for it to end, however long that takes (a thread never let
    // go ends without running). The handlers use the derived class's parts:
    // its destructor calls this before it releases any of them.
    void EndThread();
    // The owner record of this thread's playback client.
    tagMsgHandlerInfo FrameOwner() const;

    afx_msg void OnPBData(WPARAM kind, LPARAM block);

    HANDLE m_hReady = nullptr;
    CArchiveServer* m_pLocalServer = nullptr;
    bool m_bLocalServer = false;
    int m_nLocalServerError = 0;
    bool m_bThreadEnded = false;
    // 0 starting, 1 came up, 2 given up by Start: whichever side moves it
    // from 0 first decides.
    std::atomic<int> m_nStartState{0};

    DECLARE_MESSAGE_MAP()
};
