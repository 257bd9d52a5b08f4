// The ring of decoded sound between a playback thread and the sound
// player: 32 blocks of 10240 bytes (5120 samples of 8000 Hz 16-bit mono).
// The decoding thread alone advances the write index, the player's timer
// alone the read index and offset; the filled marks and the queued byte
// count change only under the sound player's lock, which the owner holds
// around MarkFilled, Fill and Reset (Fill is called under it already).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct tagAdpcmState;

constexpr int kAudioBlocks = 32;
constexpr int kAudioBlockBytes = 10240;
constexpr int kAudioBlockSamples = kAudioBlockBytes / 2;
constexpr int kFullVolume = 128;  // volume factor in 128ths

// Writes `bytes` bytes of signed 16-bit little-endian samples from source to
// destination, each scaled by volume/128, truncated toward zero and clipped.
// What destination held is replaced. An odd last byte is left alone.
void ScaleSamples(const uint8_t* source, uint8_t* destination, int bytes, int volume);

class CAudioRing {
public:
    CAudioRing() = default;
    ~CAudioRing();
    CAudioRing(const CAudioRing&) = delete;
    CAudioRing& operator=(const CAudioRing&) = delete;

    // Allocates the 32 zero-filled blocks and clears every index and count.
    bool Allocate();
    void Release();
    bool IsAllocated() const { return m_blocks[0] != nullptr; }

    // Decoding side. The block at the write index unless it is still
    // filled (the owner holds the lock), else null.
    uint8_t* GetFreeBlock();
    // Decodes one ADPCM block (4-byte header and 4-bit codes) into `block`:
    // 2 x length - 8 samples, but never more than one ring block holds; the
    // first decoded block fixes the bytes per block. Returns the samples
    // written.
    int Decode(uint8_t* block, const uint8_t* data, size_t length, tagAdpcmState& state);
    // Advances the write index and returns the index of the block just
    // written; MarkFilled (under the lock) then queues it.
    int AdvanceWrite();
    void MarkFilled(int index);

    // Player side, under the lock: writes up to n bytes into buffer, scaled
    // by volume, and returns the bytes written (0 when nothing is queued).
    int Fill(uint8_t* buffer, int n, int volume);
    // Under the lock: every mark cleared, indexes and counts zero; the
    // reset count goes up.
    void Reset();
    // How many times the ring was reset: a block taken before a reset must
    // not be committed after it.
    uint32_t Resets() const { return m_nResets; }

    // (write index - read index) modulo 32.
    int QueuedBlocks() const;
    int FilledBlocks() const;
    int QueuedBytes() const { return m_nQueuedBytes; }
    int BlockBytes() const { return m_nBlockBytes; }
    int WriteIndex() const { return m_nWriteIndex; }
    int ReadIndex() const { return m_nReadIndex; }

private:
    uint8_t* m_blocks[kAudioBlocks] = {};
    std::atomic<int> m_filled[kAudioBlocks] = {};
    std::atomic<int> m_nQueuedBytes{0};
    std::atomic<int> m_nReadOffset{0};
    std::atomic<int> m_nBlockBytes{0};
    std::atomic<int> m_nWriteIndex{0};
    std::atomic<int> m_nReadIndex{0};
    std::atomic<uint32_t> m_nResets{0};
};
