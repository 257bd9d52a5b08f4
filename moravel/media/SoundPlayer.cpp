#include "framework/Framework.h"

#include "moravel/media/SoundPlayer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT kTimerPeriodMs = 10;
constexpr DWORD kFramesPerBlock = 512;
constexpr DWORD kBlocks = 4;

}  // namespace

CSoundPlayer::CSoundPlayer()
{
    InitializeCriticalSection(&m_control);
}

CSoundPlayer::~CSoundPlayer()
{
    Destroy();
    DeleteCriticalSection(&m_control);
}

bool CSoundPlayer::Create(HWND window, const WAVEFORMATEX* format)
{
    if (!window || !format || m_bCreated)
        return false;
    if (FAILED(DirectSoundCreate(nullptr, &m_pSound, nullptr)))
        return false;
    if (FAILED(m_pSound->SetCooperativeLevel(window, DSSCL_PRIORITY))) {
        Destroy();
        return false;
    }
    m_pFormat = format;
    m_nBlockSize = format->nChannels * (format->wBitsPerSample / 8) * kFramesPerBlock;
    m_nBufferSize = m_nBlockSize * kBlocks;
    m_nThreshold = static_cast<DWORD>(format->nAvgBytesPerSec * 0.1);
    m_silence = format->wBitsPerSample == 8 ? 0x80 : 0;

    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLPOSITIONNOTIFY;
    desc.dwBufferBytes = m_nBufferSize;
    desc.lpwfxFormat = const_cast<WAVEFORMATEX*>(format);
    if (m_nBlockSize == 0 || FAILED(m_pSound->CreateSoundBuffer(&desc, &m_pBuffer, nullptr))) {
        Destroy();
        return false;
    }
    m_pBuffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&m_pNotify));
    void* p = nullptr;
    DWORD n = 0;
    if (SUCCEEDED(m_pBuffer->Lock(0, m_nBufferSize, &p, &n, nullptr, nullptr, 0))) {
        std::memset(p, m_silence, n);
        m_pBuffer->Unlock(p, n, nullptr, 0);
    }
    m_hLock = CreateMutexA(nullptr, FALSE, nullptr);
    m_hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_nWritePos = m_nWritten = m_nQueued = m_nPlayed = 0;
    m_bStopped = 1;
    m_bStartPending = 0;
    m_bCreated = true;
    return true;
}

void CSoundPlayer::SetFillCallback(void* user, SoundFillCallback callback)
{
    m_pUser = user;
    m_pfnFill = callback;
}

bool CSoundPlayer::RestoreBuffer()
{
    DWORD status = 0;
    if (FAILED(m_pBuffer->GetStatus(&status)))
        return false;
    if (status & DSBSTATUS_BUFFERLOST)
        return SUCCEEDED(m_pBuffer->Restore());
    return true;
}

bool CSoundPlayer::HasPassedWritePos(DWORD play, DWORD write) const
{
    // Either the play cursor went past the write position (the distance to
    // it grew), or the write cursor did: the device mixed what the buffer
    // held there before the fill came.
    const DWORD queued = Distance(play, m_nWritePos);
    return queued > m_nQueued || queued < Distance(play, write);
}

void CSoundPlayer::SilencePlayed(DWORD play)
{
    const DWORD played = Distance(m_nPlayed, play);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (played && SUCCEEDED(m_pBuffer->Lock(m_nPlayed, played, &p1, &n1, &p2, &n2, 0))) {
        std::memset(p1, m_silence, n1);
        if (p2)
            std::memset(p2, m_silence, n2);
        m_pBuffer->Unlock(p1, n1, p2, n2);
    }
    m_nPlayed = play;
}

void CSoundPlayer::ClearBuffer()
{
    void* p = nullptr;
    DWORD n = 0;
    if (SUCCEEDED(m_pBuffer->Lock(0, m_nBufferSize, &p, &n, nullptr, nullptr, 0))) {
        std::memset(p, m_silence, n);
        m_pBuffer->Unlock(p, n, nullptr, 0);
    }
    m_nPlayed = 0;
}

int CSoundPlayer::FillBlock()
{
    // The cursors are read once the lock is ours: a producer of the owner's
    // may hold it a while on a busy machine, and a fill that waited must
    // not write where the device has been meanwhile.
    WaitForSingleObject(m_hLock, INFINITE);
    DWORD play = 0, write = 0;
    if (FAILED(m_pBuffer->GetCurrentPosition(&play, &write))) {
        if (!RestoreBuffer() || FAILED(m_pBuffer->GetCurrentPosition(&play, &write))) {
            ReleaseMutex(m_hLock);
            return 0;
        }
    }
    if (m_nWritten == 0) {
        m_pBuffer->SetCurrentPosition(0);
        play = write = 0;
        m_nPlayed = 0;
    } else if (HasPassedWritePos(play, write)) {
        // Sound goes on after a gap: where the device is still to come.
        const DWORD align = std::max<DWORD>(m_pFormat->nBlockAlign, 1);
        m_nWritePos = (write + align - 1) / align * align % m_nBufferSize;
    }
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (FAILED(m_pBuffer->Lock(m_nWritePos, m_nBlockSize, &p1, &n1, &p2, &n2, 0))) {
        ReleaseMutex(m_hLock);
        return 0;
    }
    int filled = 0;
    if (m_pfnFill) {
        filled = m_pfnFill(m_pUser, static_cast<uint8_t*>(p1), static_cast<int>(n1));
        if (filled == static_cast<int>(n1) && p2 && n2)
            filled += m_pfnFill(m_pUser, static_cast<uint8_t*>(p2), static_cast<int>(n2));
    }
    ReleaseMutex(m_hLock);
    if (filled < 0)
        filled = 0;
    m_nWritePos = (m_nWritePos + static_cast<DWORD>(filled)) % m_nBufferSize;
    m_nWritten += static_cast<DWORD>(filled);
    m_pBuffer->Unlock(p1, n1, p2, n2);
    // (A callback that stopped the player rewound everything.)
    m_nQueued = m_nWritten ? Distance(play, m_nWritePos) : 0;
    return filled;
}

void CALLBACK CSoundPlayer::TimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    try {
        reinterpret_cast<CSoundPlayer*>(user)->OnTimer();
    } catch (...) {
        // Nothing may leave the timer's thread.
    }
}

void CSoundPlayer::OnTimer()
{
    if (InterlockedExchange(&m_nBusy, 1))
        return;
    m_nTickThread = GetCurrentThreadId();
    DWORD play = 0, write = 0;
    if (!m_bStopped && m_pBuffer && InterlockedExchange(&m_bStartPending, 0) &&
        FAILED(m_pBuffer->Play(0, 0, DSBPLAY_LOOPING))) {
        Flush();
    } else if (!m_bStopped && m_pBuffer && SUCCEEDED(m_pBuffer->GetCurrentPosition(&play, &write))) {
        SilencePlayed(play);
        if (HasPassedWritePos(play, write)) {
            // An under-run: the source ran dry, or this tick came late. The
            // device has played everything written and then silence; sound
            // the source still has follows after that gap (FillBlock moves
            // on to the write cursor), and with none the player stops.
            if (FillBlock() <= 0)
                Flush();
        } else {
            m_nQueued = Distance(play, m_nWritePos);
            if (m_nQueued <= m_nThreshold)
                FillBlock();
        }
    }
    m_nTickThread = 0;
    // The last access to this object in a tick: an owner waiting in
    // StopTimer may release it from here on.
    InterlockedExchange(&m_nBusy, 0);
}

bool CSoundPlayer::InTick() const
{
    return m_nBusy && m_nTickThread == GetCurrentThreadId();
}

bool CSoundPlayer::Play()
{
    if (InTick())
        return false;
    EnterCriticalSection(&m_control);
    bool ok = m_bCreated && RestoreBuffer();
    // A timer left idle by a stop inside a tick is ended first, so that
    // the pre-fill below never meets a tick.
    if (ok && m_bStopped)
        StopTimer();
    // Start with as much queued as a tick would keep: Wine's DirectSound
    // moves the play cursor a whole mixing period on start, past a single
    // 64 ms block, which would read as an under-run at the first tick.
    // What the buffer held before (sound queued when it stopped) is never
    // played after the pre-fill.
    if (ok && m_nWritten == 0) {
        ClearBuffer();
        m_nQueued = 0;
        for (DWORD n = 0; n + 1 < kBlocks && m_nQueued <= m_nThreshold; ++n) {
            if (FillBlock() <= 0)
                break;
        }
    }
    // The timer's first tick starts the buffer: a timer held up on a busy
    // machine (its thread is made at the first start) would otherwise let
    // the device play the pre-fill and go on around the buffer, playing it
    // again, before any tick came.
    DWORD status = 0;
    if (ok && SUCCEEDED(m_pBuffer->GetStatus(&status)) && !(status & DSBSTATUS_PLAYING))
        InterlockedExchange(&m_bStartPending, 1);
    if (ok && m_nTimer == 0) {
        if (timeBeginPeriod(kTimerPeriodMs) != TIMERR_NOERROR) {
            ok = false;
        } else {
            InterlockedExchange(&m_bStopped, 0);
            // Killed synchronously: once timeKillEvent returns no tick runs
            // and none follows, so what a tick uses may be released.
            const UINT id = timeSetEvent(kTimerPeriodMs, 0, TimerProc, reinterpret_cast<DWORD_PTR>(this),
                                         TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
            InterlockedExchange(&m_nTimer, static_cast<LONG>(id));
            if (id == 0) {
                timeEndPeriod(kTimerPeriodMs);
                InterlockedExchange(&m_bStopped, 1);
                ok = false;
            }
        }
    } else if (ok) {
        InterlockedExchange(&m_bStopped, 0);
    }
    LeaveCriticalSection(&m_control);
    return ok;
}

void CSoundPlayer::StopTimer()
{
    if (InTick())
        return;
    const UINT id = static_cast<UINT>(InterlockedExchange(&m_nTimer, 0));
    if (id) {
        timeKillEvent(id);
        timeEndPeriod(kTimerPeriodMs);
    }
    // A tick that was already running when the timer went finishes first.
    while (m_nBusy)
        Sleep(1);
}

void CSoundPlayer::StopBuffer()
{
    InterlockedExchange(&m_bStopped, 1);
    StopTimer();
    InterlockedExchange(&m_bStartPending, 0);
    m_pBuffer->Stop();
    m_nWritePos = m_nWritten = m_nQueued = m_nPlayed = 0;
    m_pBuffer->SetCurrentPosition(0);
}

bool CSoundPlayer::Stop()
{
    if (!m_bCreated)
        return false;
    if (InTick()) {
        // Inside a tick: the owner may be waiting for this tick with the
        // control lock held.
        StopBuffer();
        return true;
    }
    EnterCriticalSection(&m_control);
    const bool created = m_bCreated;
    if (created)
        StopBuffer();
    LeaveCriticalSection(&m_control);
    return created;
}

bool CSoundPlayer::Flush()
{
    return Stop();
}

bool CSoundPlayer::Pause(int stop)
{
    return stop ? Stop() : Play();
}

void CSoundPlayer::Destroy()
{
    if (InTick())
        return;  // never from inside the fill callback
    EnterCriticalSection(&m_control);
    InterlockedExchange(&m_bStopped, 1);
    StopTimer();
    if (m_hEvent) {
        SetEvent(m_hEvent);
        CloseHandle(m_hEvent);
        m_hEvent = nullptr;
    }
    if (m_pBuffer)
        m_pBuffer->Stop();
    if (m_pNotify) {
        m_pNotify->Release();
        m_pNotify = nullptr;
    }
    if (m_pBuffer) {
        m_pBuffer->Release();
        m_pBuffer = nullptr;
    }
    if (m_pSound) {
        m_pSound->Release();
        m_pSound = nullptr;
    }
    if (m_hLock) {
        CloseHandle(m_hLock);
        m_hLock = nullptr;
    }
    m_bCreated = false;
    LeaveCriticalSection(&m_control);
}
