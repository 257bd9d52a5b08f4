#include "framework/Framework.h"

#include "moravel/media/SoundPlayer.h"

#include <cstring>

namespace {

constexpr UINT kTimerPeriodMs = 10;
constexpr DWORD kFramesPerBlock = 512;
constexpr DWORD kBlocks = 4;

}  // namespace

CSoundPlayer::CSoundPlayer() = default;

CSoundPlayer::~CSoundPlayer()
{
    if (m_bCreated)
        Destroy();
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
    m_nWritePos = m_nWritten = m_nQueued = 0;
    m_bStopped = 1;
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

int CSoundPlayer::FillBlock()
{
    DWORD play = 0, write = 0;
    if (FAILED(m_pBuffer->GetCurrentPosition(&play, &write))) {
        if (!RestoreBuffer() || FAILED(m_pBuffer->GetCurrentPosition(&play, &write)))
            return 0;
    }
    if (m_nWritten == 0)
        m_pBuffer->SetCurrentPosition(0);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (FAILED(m_pBuffer->Lock(m_nWritePos, m_nBlockSize, &p1, &n1, &p2, &n2, 0)))
        return 0;
    int filled = 0;
    if (m_pfnFill) {
        WaitForSingleObject(m_hLock, INFINITE);
        filled = m_pfnFill(m_pUser, static_cast<uint8_t*>(p1), static_cast<int>(n1));
        if (filled == static_cast<int>(n1) && p2 && n2)
            filled += m_pfnFill(m_pUser, static_cast<uint8_t*>(p2), static_cast<int>(n2));
        ReleaseMutex(m_hLock);
    }
    if (filled < 0)
        filled = 0;
    m_nWritePos = (m_nWritePos + static_cast<DWORD>(filled)) % m_nBufferSize;
    m_nWritten += static_cast<DWORD>(filled);
    m_pBuffer->Unlock(p1, n1, p2, n2);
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
    DWORD play = 0, write = 0;
    if (!m_bStopped && m_pBuffer && SUCCEEDED(m_pBuffer->GetCurrentPosition(&play, &write))) {
        const DWORD queued = (m_nWritePos + m_nBufferSize - play) % m_nBufferSize;
        if (queued > m_nQueued) {
            // The play cursor has passed the write position: stop rather
            // than replay stale sound.
            Flush();
        } else {
            m_nQueued = queued;
            if (queued <= m_nThreshold)
                m_nQueued += static_cast<DWORD>(FillBlock());
        }
    }
    InterlockedExchange(&m_nBusy, 0);
}

bool CSoundPlayer::Play()
{
    if (!m_bCreated || !RestoreBuffer())
        return false;
    // Start with as much queued as a tick would keep: Wine's DirectSound
    // moves the play cursor a whole mixing period on start, past a single
    // 64 ms block, which would read as an under-run at the first tick.
    if (m_nWritten == 0) {
        m_nQueued = 0;
        for (DWORD n = 0; n + 1 < kBlocks && m_nQueued <= m_nThreshold; ++n) {
            const int filled = FillBlock();
            if (filled <= 0)
                break;
            m_nQueued += static_cast<DWORD>(filled);
        }
    }
    DWORD status = 0;
    m_pBuffer->GetStatus(&status);
    if (!(status & DSBSTATUS_PLAYING) && FAILED(m_pBuffer->Play(0, 0, DSBPLAY_LOOPING)))
        return false;
    if (m_nTimer == 0) {
        if (timeBeginPeriod(kTimerPeriodMs) != TIMERR_NOERROR)
            return false;
        InterlockedExchange(&m_bStopped, 0);
        m_nTimer = timeSetEvent(kTimerPeriodMs, 0, TimerProc, reinterpret_cast<DWORD_PTR>(this),
                                TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
        if (m_nTimer == 0) {
            timeEndPeriod(kTimerPeriodMs);
            InterlockedExchange(&m_bStopped, 1);
            return false;
        }
    }
    return true;
}

void CSoundPlayer::StopTimer()
{
    if (m_nTimer) {
        timeKillEvent(m_nTimer);
        timeEndPeriod(kTimerPeriodMs);
        m_nTimer = 0;
    }
}

bool CSoundPlayer::Stop()
{
    if (!m_bCreated)
        return false;
    InterlockedExchange(&m_bStopped, 1);
    StopTimer();
    m_pBuffer->Stop();
    m_nWritePos = m_nWritten = m_nQueued = 0;
    m_pBuffer->SetCurrentPosition(0);
    return true;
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
}
