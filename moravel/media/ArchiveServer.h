// Serves one archive file to one playback client over the loopback address,
// as a recorder would: login against the file's password digest, version,
// disk status, content list, log, play control and region size. Frames go
// out paced in real time, with GOP handling so that the client's decoder
// always gets a key frame before the frames that depend on it. Everything
// after Start runs on the server's own thread.
#pragma once

#include "framework/Framework.h"

#include <cstdint>
#include <deque>
#include <vector>

#include "moravel/media/ArchiveFile.h"
#include "moravel/media/ArchiveProtocol.h"

class CArchiveServer {
public:
    CArchiveServer();
    virtual ~CArchiveServer();

    // Opens the archive (folder and name split at the last backslash) and
    // listens on 127.0.0.1 at a port the system picks. Returns the port,
    // or -1 (LastOpenError() tells an archive error from a socket one).
    virtual int Start(const char* path, bool& needsPassword);
    // Ends serving and waits for the thread; every wait of the thread is
    // bounded, so this returns within about a second.
    void Stop();
    int LastOpenError() const { return m_nOpenError; }

    // Speed-0 play sends as many frames a pass as flow control allows.
    bool m_bBulk = false;

    // With a frame callback set, frames do not go to the socket: each is
    // handed to the callback on the server's thread as the recorder client
    // would deliver it (kind 1, 2, 3, 7 with one block; 19 with a
    // tagMPEG4FRAME list). Blocks come from the process heap and belong to
    // the receiver. Set both before Start.
    typedef void (*FrameCallback)(void* owner, uint16_t kind, void* block);
    void* m_pOwner = nullptr;
    FrameCallback m_pfnFrameCallback = nullptr;

    static constexpr int kCacheEntries = 4000;
    static constexpr int kChannels = 64;       // per-channel tables: channels 0 to 63
    static constexpr int kBatchChannels = 4;   // GOP batch and multi-channel tables: channels 1 to 4
    static constexpr int kMaxQueuedFrames = 4;
    static constexpr int kMaxGopBatch = 64;
    static constexpr int kLogBlockSlots = 512;
    static constexpr int kLogBlockRoom = 522;
    static constexpr DWORD kAcceptWaitSeconds = 3600;

protected:
    // The reply to the disk-status request 0x400C; a variant may answer
    // with a longer record.
    virtual std::vector<uint8_t> DiskStatusReply();
    CArchiveFile& Archive() { return m_archive; }

private:
    static DWORD WINAPI ThreadProc(void* self);
    void Run();
    // The listening socket on 127.0.0.1 at a port the system picks: the
    // port, or -1.
    int OpenListenSocket();
    bool Receive();
    bool SendPending();
    void HandleRequest(uint16_t command, const uint8_t* body, uint32_t length);
    // Queues one whole message (header and body); with a frame callback a
    // frame message goes to the owner at once instead.
    void QueueReply(std::vector<uint8_t> message, bool frame);
    void AppendSendItem(std::vector<uint8_t> message, bool frame);
    // Drops the sent item at the head of the list.
    void UnlinkSendItem();

    uint16_t SetPlayControl(const PlayControlRequest& request);
    void PlayPump();
    void PlayUnpaced(int direction, int& examined);
    void PlayPaced(int direction, double factor, double now, int& examined);
    void StepFrame();
    bool StepOne(int64_t index, const tagARCHIVEINDEX& entry, bool& shown);
    bool TrySendFrame(int64_t index, const tagARCHIVEINDEX& entry, int direction);
    bool NeedsKeyFrame(const tagARCHIVEINDEX& entry) const;
    bool SendGop(int64_t index, const tagARCHIVEINDEX& entry);
    // One GOP-list message of n members from the key frame: the channel's
    // chain is intact from then on.
    void SendGopBatch(int channel, const tagARCHIVEINDEX* entries, const std::vector<uint8_t>* payloads, size_t n);
    // A video frame the client decodes without showing it.
    void QueueCarriedFrame(const tagARCHIVEINDEX& entry, std::vector<uint8_t> payload);
    bool SendFrame(int64_t index, const tagARCHIVEINDEX& entry);
    void EndOfData();
    bool IsSelected(int channel) const;

    uint16_t SetLogRange(uint32_t from, uint32_t to);
    void SendLogBlock();
    void ReplyRegionSize(const uint8_t* body, uint32_t length);

    bool GetIndexEntry(int64_t index, tagARCHIVEINDEX& entry);
    static double Now();
    static double EntryTime(const tagARCHIVEINDEX& e) { return e.seconds + e.micros / 1000000.0; }

    CArchiveFile m_archive;
    std::vector<tagARCHIVEINDEX> m_cache;
    int64_t m_nCacheFirst = 0;
    int64_t m_nCached = 0;
    int m_nOpenError = 0;

    volatile LONG m_bRun = 0;
    bool m_bWinsock = false;
    SOCKET m_listen = INVALID_SOCKET;
    SOCKET m_client = INVALID_SOCKET;
    HANDLE m_hThread = nullptr;
    std::vector<uint8_t> m_recv;
    size_t m_nRecv = 0;
    bool m_bLoggedIn = false;

    struct SendItem {
        std::vector<uint8_t> bytes;
        size_t sent = 0;
        bool frame = false;
    };
    std::deque<SendItem> m_sendList;
    int m_nQueuedFrames = 0;

    // Play control.
    uint32_t m_nCommand = 48;
    uint32_t m_nSpeed = 1;
    uint32_t m_nPosition = 0;
    uint32_t m_nFlags = 0xFFFFFFFF;
    int m_nChannelCount = 4;
    uint8_t m_channels[kServerPlayChannels] = {};
    int m_nChannelBytes = 4;
    int64_t m_nCursor = 0;
    int64_t m_nSavedCursor = 0;
    bool m_bReposition = false;

    // Pacing.
    double m_playTime = 0;
    double m_lastReport = 0;
    double m_baseMedia = 0;
    double m_baseWall = 0;
    bool m_bStarted = false;
    double m_lastResync = 0;
    bool m_bLagging = false;
    int m_nDropped = 0;

    // Per channel.
    int64_t m_missed[kChannels];
    int m_lastKeyGop[kChannels];
    double m_lastKeyTime[kChannels];
    double m_lastSentTime[kChannels];
    int m_batchGop[kBatchChannels + 1];
    double m_batchStart[kBatchChannels + 1];
    double m_batchEnd[kBatchChannels + 1];
    double m_lastShown[kBatchChannels + 1];

    // Log request.
    uint64_t m_logStart = 0, m_logEnd = 0, m_logCurrent = 0;
    bool m_bLogDone = true;

    std::vector<uint8_t> m_payload;
};
