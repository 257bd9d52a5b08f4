// The sound path of a playback thread: ADPCM audio frames decoded into the
// audio ring on the delivering thread, played by a CSoundPlayer whose timer
// takes the ring's sound at the owner's volume. The playback program's
// network thread and the archive player's control thread differ only in
// the traits they give: how many queued blocks start the player, and
// whether the decoder waits a while for the player to free a block (the
// archive player) or drops the sound of a full ring at once; and in where
// their volume is kept.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/Adpcm.h"
#include "moravel/media/AudioRing.h"
#include "moravel/media/SoundPlayer.h"

#include <atomic>
#include <cstdint>

struct tagETCFRAME;

// A video frame that finds this many blocks filled drops the queued sound.
constexpr int kAudioFlushBlocks = 14;

struct tagPlaybackAudioTraits {
    int startBlocks;         // the player starts once more blocks than this are filled
    DWORD freeBlockWaitMs;   // 0: a full ring drops the frame's sound at once
};

class CPlaybackAudio {
public:
    // `state` is the decoder state the frames are decoded with, `volume`
    // (0..128) the level they are played at, read as each block plays; both
    // must outlive this object.
    CPlaybackAudio(tagAdpcmState& state, const tagPlaybackAudioTraits& traits, const std::atomic<int>& volume);
    ~CPlaybackAudio();
    CPlaybackAudio(const CPlaybackAudio&) = delete;
    CPlaybackAudio& operator=(const CPlaybackAudio&) = delete;

    // Allocates the ring, hands the fill callback to the player, creates the
    // player on the window (when there is one) and resets the decoder.
    // False when the ring cannot be allocated; nothing when already open.
    bool Open(HWND window);
    // Frees the player and the ring; a decoder waiting for a block is let go.
    void Close();
    // Lets a decoder that waits for a free block go at once (it then drops
    // its sound); for an owner that is about to stop the delivering thread.
    void ReleaseWaiter();
    bool IsOpen() const { return m_bOpen; }

    // Decodes one audio frame's data into the next free block and queues
    // it, starting the player once enough blocks wait. With no free block
    // the ring is emptied and false returned: the frame's sound is dropped.
    bool Queue(const tagETCFRAME& frame);
    // Under the player's lock: the block at the write index unless filled.
    uint8_t* GetFreeBlock();
    // Advances the write index and marks the block just written filled;
    // nothing when the ring was reset since GetFreeBlock: the sound in the
    // block was decoded before the reset (a seek) and is dropped.
    void Commit();
    // The fill callback's work: stops the player when nothing is queued,
    // else writes up to n volume-scaled bytes and returns the count.
    int FillAudio(uint8_t* buffer, int n);
    // Empties the ring under the player's lock and flushes the player.
    void Reset();
    // Reset, but only once the sound is open.
    void Empty();
    // Drops the queued sound when it has piled up behind the pictures.
    void DropBacklog();

    CAudioRing& Ring() { return m_ring; }
    const CAudioRing& Ring() const { return m_ring; }
    CSoundPlayer& Player() { return m_player; }

private:
    static int AudioFillCallback(void* user, uint8_t* buffer, int n);
    void Lock();
    void Unlock();

    tagAdpcmState& m_state;
    const tagPlaybackAudioTraits m_traits;
    const std::atomic<int>& m_volume;
    CAudioRing m_ring;
    WAVEFORMATEX m_waveFormat = {};
    CSoundPlayer m_player;
    std::atomic<bool> m_bOpen{false};
    std::atomic<bool> m_bWaiting{false};
    // The ring's write index and reset count when the block being filled
    // was taken.
    int m_nTakenIndex = -1;
    uint32_t m_nTakenResets = 0;
    HANDLE m_hFreed = nullptr;  // released by the fill callback when it empties a block
};
