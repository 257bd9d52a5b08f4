/*
 * Carries sound from decoded audio frames to the sound player. Open allocates the ring and sets up
 * the player; after that Queue, on the delivering thread, takes a free block, decodes into it and
 * commits it, while the player pulls the sound out through FillAudio. Both sides share the ring,
 * whose write index and resets are guarded here by the player's own lock. A semaphore, made only
 * when the traits allow waiting, lets FillAudio wake a Queue that found the ring full.
 */
#include "framework/Framework.h"

#include "moravel/media/PlaybackAudio.h"

#include "solvik/FrameBlock.h"

#include <algorithm>

CPlaybackAudio::CPlaybackAudio(tagAdpcmState& state, const tagPlaybackAudioTraits& traits,
                               const std::atomic<int>& volume)
    : m_state(state), m_traits(traits), m_volume(volume)
{
    m_waveFormat.wFormatTag = WAVE_FORMAT_PCM;
    m_waveFormat.nChannels = 1;
    m_waveFormat.nSamplesPerSec = 8000;
    // 8000 samples a second at 2 bytes each, one channel of 16 bits, give 16000.
    m_waveFormat.nAvgBytesPerSec = 16000;
    m_waveFormat.nBlockAlign = 2;
    m_waveFormat.wBitsPerSample = 16;
    m_waveFormat.cbSize = 0;
    if (m_traits.freeBlockWaitMs)
        m_hFreed = CreateSemaphoreA(nullptr, 0, kAudioBlocks, nullptr);
}

CPlaybackAudio::~CPlaybackAudio()
{
    Close();
}

bool CPlaybackAudio::Open(HWND window)
{
    if (m_bOpen)
        return true;
    if (!m_ring.Allocate())
        return false;
    m_player.SetFillCallback(this, AudioFillCallback);
    if (window)
        m_player.Create(window, &m_waveFormat);
    // The decoder state belongs to the owner and outlives this object, so what an earlier stream
    // left in it is cleared here.
    AdpcmResetState(m_state);
    m_bOpen = true;
    return true;
}

void CPlaybackAudio::Close()
{
    if (m_hFreed) {
        ReleaseSemaphore(m_hFreed, 1, nullptr);
        CloseHandle(m_hFreed);
        m_hFreed = nullptr;
    }
    // The player goes first, since its fill callback reads the ring.
    m_player.Destroy();
    m_ring.Release();
    m_bOpen = false;
}

void CPlaybackAudio::ReleaseWaiter()
{
    // Released only for a waiting decoder: a count left over would end the next wait before a
    // block was free.
    if (m_hFreed && m_bWaiting)
        ReleaseSemaphore(m_hFreed, 1, nullptr);
}

void CPlaybackAudio::Lock()
{
    if (m_player.m_hLock)
        WaitForSingleObject(m_player.m_hLock, INFINITE);
}

void CPlaybackAudio::Unlock()
{
    if (m_player.m_hLock)
        ReleaseMutex(m_player.m_hLock);
}

uint8_t* CPlaybackAudio::GetFreeBlock()
{
    Lock();
    uint8_t* block = m_ring.GetFreeBlock();
    m_nTakenIndex = block ? m_ring.WriteIndex() : -1;
    m_nTakenResets = m_ring.Resets();
    Unlock();
    return block;
}

void CPlaybackAudio::Commit()
{
    // The write index moves under the player's lock too: a play command
    // may reset the ring from the window thread meanwhile. After such a
    // reset the index points at block 0 again, which does not hold this
    // sound, and the sound itself is from before the seek.
    Lock();
    if (m_nTakenIndex >= 0 && m_ring.Resets() == m_nTakenResets && m_ring.WriteIndex() == m_nTakenIndex)
        m_ring.MarkFilled(m_ring.AdvanceWrite());
    m_nTakenIndex = -1;
    Unlock();
}

bool CPlaybackAudio::Queue(const tagETCFRAME& frame)
{
    uint8_t* block = GetFreeBlock();
    // Only a player frees blocks: without one, waiting is in vain.
    if (!block && m_hFreed && m_player.IsCreated()) {
        m_bWaiting = true;
        WaitForSingleObject(m_hFreed, m_traits.freeBlockWaitMs);
        m_bWaiting = false;
        block = GetFreeBlock();
    }
    if (!block) {
        Reset();
        return false;
    }
    // Decoding runs outside the lock; a reset that comes meanwhile is noticed by Commit through
    // the reset count.
    m_ring.Decode(block, frame.data, std::min<size_t>(frame.length, kMaxEtcData), m_state);
    Commit();
    // Commit has already counted this block: with startBlocks 3, the fourth filled block starts
    // the player.
    if (m_player.IsCreated() && m_player.IsStopped() && m_ring.FilledBlocks() > m_traits.startBlocks)
        m_player.Play();
    return true;
}

int CPlaybackAudio::AudioFillCallback(void* user, uint8_t* buffer, int n)
{
    return static_cast<CPlaybackAudio*>(user)->FillAudio(buffer, n);
}

int CPlaybackAudio::FillAudio(uint8_t* buffer, int n)
{
    if (m_ring.QueuedBytes() == 0) {
        m_player.Pause(1);
        return 0;
    }
    const int before = m_ring.ReadIndex();
    const int written = m_ring.Fill(buffer, n, m_volume);
    // A moved read index means a block was used up.
    if (m_ring.ReadIndex() != before && m_bWaiting && m_hFreed)
        ReleaseSemaphore(m_hFreed, 1, nullptr);
    return written;
}

void CPlaybackAudio::Reset()
{
    Lock();
    m_ring.Reset();
    Unlock();
    if (m_player.IsCreated())
        m_player.Flush();
}

void CPlaybackAudio::Empty()
{
    if (m_bOpen)
        Reset();
}

void CPlaybackAudio::DropBacklog()
{
    // With 13 filled blocks the sound stays; at 14 all of it goes.
    if (m_ring.FilledBlocks() >= kAudioFlushBlocks)
        Empty();
}
