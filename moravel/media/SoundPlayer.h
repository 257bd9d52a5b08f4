// Plays PCM through one looping DirectSound buffer of four blocks that a
// 10 ms multimedia timer keeps topped up from the owner's fill callback.
// The timer polls the play cursor; no notification positions are used.
// What the device has played is overwritten with silence, so a tick held up
// on a busy machine lets the device run into silence, never into sound it
// played before; such a late tick goes on with the source's sound after
// the gap, and only a source with nothing left stops the player.
#pragma once

#include "framework/Framework.h"

#include <dsound.h>

#include <cstdint>

// Writes up to maxBytes of sound to destination and returns the bytes
// written (0 when it has none). Runs on the timer's thread with the
// player's lock held.
typedef int (*SoundFillCallback)(void* user, uint8_t* destination, int maxBytes);

class CSoundPlayer {
public:
    CSoundPlayer();
    ~CSoundPlayer();

    // The format is kept by pointer and must outlive the player.
    bool Create(HWND window, const WAVEFORMATEX* format);
    void SetFillCallback(void* user, SoundFillCallback callback);
    bool Play();
    bool Pause(int stop);
    bool Stop();
    bool Flush();
    void Destroy();

    bool IsCreated() const { return m_bCreated; }
    bool IsStopped() const { return m_bStopped != 0; }
    int BlockSize() const { return static_cast<int>(m_nBlockSize); }

    // Held while the fill callback runs; a producer that changes what the
    // callback reads takes it too.
    HANDLE m_hLock = nullptr;

private:
    static void CALLBACK TimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
    void OnTimer();
    // Fills one block at the write position, moved on to the write cursor
    // when the device has passed it meanwhile; sets the queued amount.
    int FillBlock();
    bool RestoreBuffer();
    // Bytes from one buffer position forward to another.
    DWORD Distance(DWORD from, DWORD to) const { return (to + m_nBufferSize - from) % m_nBufferSize; }
    // The device has played or mixed what was written up to the write
    // position (the cursors as read now).
    bool HasPassedWritePos(DWORD play, DWORD write) const;
    // Writes silence over what the device played since the last call.
    void SilencePlayed(DWORD play);
    // Silence over the whole buffer, and the cursors' record rewound.
    void ClearBuffer();
    // Kills the timer and returns once no tick runs any more. From inside a
    // tick (an under-run, or the fill callback asking to stop) the timer
    // is left running idle: the owner's next Stop, Play or Destroy deals
    // with it.
    void StopTimer();
    bool InTick() const;
    void StopBuffer();

    IDirectSound* m_pSound = nullptr;
    IDirectSoundBuffer* m_pBuffer = nullptr;
    IDirectSoundNotify* m_pNotify = nullptr;
    const WAVEFORMATEX* m_pFormat = nullptr;
    DWORD m_nBlockSize = 0;
    DWORD m_nBufferSize = 0;
    DWORD m_nThreshold = 0;
    DWORD m_nWritePos = 0;
    DWORD m_nWritten = 0;
    DWORD m_nQueued = 0;  // from the play cursor, as last read, to the write position
    DWORD m_nPlayed = 0;  // the play cursor where the played sound was last silenced
    uint8_t m_silence = 0;
    HANDLE m_hEvent = nullptr;
    volatile LONG m_nTimer = 0;
    volatile LONG m_nBusy = 0;
    volatile DWORD m_nTickThread = 0;  // the thread of the tick in progress
    volatile LONG m_bStopped = 1;
    volatile LONG m_bStartPending = 0;  // the next tick starts the buffer
    bool m_bCreated = false;
    // Play, Stop and Destroy may come from the window thread and the
    // decoding thread at once; the timer's own thread never takes it.
    CRITICAL_SECTION m_control;
    SoundFillCallback m_pfnFill = nullptr;
    void* m_pUser = nullptr;
};
