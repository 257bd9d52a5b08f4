#include "moravel/media/AudioRing.h"

#include "moravel/media/Adpcm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

void ScaleSamples(const uint8_t* source, uint8_t* destination, int bytes, int volume)
{
    for (int i = 0; i + 1 < bytes; i += 2) {
        const int16_t sample = static_cast<int16_t>(source[i] | (source[i + 1] << 8));
        // Integer division truncates toward zero: -3 at volume 64 is -1.
        int scaled = sample * volume / kFullVolume;
        scaled = std::clamp(scaled, -32768, 32767);
        const uint16_t out = static_cast<uint16_t>(static_cast<int16_t>(scaled));
        destination[i] = static_cast<uint8_t>(out & 0xFF);
        destination[i + 1] = static_cast<uint8_t>(out >> 8);
    }
}

CAudioRing::~CAudioRing()
{
    Release();
}

bool CAudioRing::Allocate()
{
    Release();
    for (uint8_t*& block : m_blocks) {
        block = static_cast<uint8_t*>(std::calloc(1, kAudioBlockBytes));
        if (!block) {
            Release();
            return false;
        }
    }
    for (auto& f : m_filled)
        f = 0;
    m_nQueuedBytes = m_nReadOffset = m_nBlockBytes = m_nWriteIndex = m_nReadIndex = 0;
    return true;
}

void CAudioRing::Release()
{
    for (uint8_t*& block : m_blocks) {
        std::free(block);
        block = nullptr;
    }
    for (auto& f : m_filled)
        f = 0;
    m_nQueuedBytes = m_nReadOffset = m_nBlockBytes = m_nWriteIndex = m_nReadIndex = 0;
}

uint8_t* CAudioRing::GetFreeBlock()
{
    if (!IsAllocated())
        return nullptr;
    const int index = m_nWriteIndex;
    return m_filled[index] ? nullptr : m_blocks[index];
}

int CAudioRing::Decode(uint8_t* block, const uint8_t* data, size_t length, tagAdpcmState& state)
{
    if (!block || !data)
        return 0;
    // A block holds 5120 samples: a longer frame (more than 2564 data bytes)
    // is cut there rather than written past the block.
    const int wanted = std::min(AdpcmSamplesForBlock(length), kAudioBlockSamples);
    int16_t samples[kAudioBlockSamples];
    const int decoded = AdpcmDecodeBlock(data, length, samples, wanted, state);
    for (int i = 0; i < decoded; ++i) {
        const uint16_t s = static_cast<uint16_t>(samples[i]);
        block[2 * i] = static_cast<uint8_t>(s & 0xFF);
        block[2 * i + 1] = static_cast<uint8_t>(s >> 8);
    }
    if (m_nBlockBytes == 0)
        m_nBlockBytes = 2 * decoded;
    return decoded;
}

int CAudioRing::AdvanceWrite()
{
    const int index = m_nWriteIndex;
    m_nWriteIndex = (index + 1) % kAudioBlocks;
    return index;
}

void CAudioRing::MarkFilled(int index)
{
    if (index < 0 || index >= kAudioBlocks)
        return;
    m_filled[index] = 1;
    m_nQueuedBytes += m_nBlockBytes;
}

int CAudioRing::Fill(uint8_t* buffer, int n, int volume)
{
    if (!buffer || !IsAllocated())
        return 0;
    int written = 0;
    while (m_nBlockBytes > 0 && n > 0 && m_nQueuedBytes > 0) {
        const int readIndex = m_nReadIndex;
        const int readOffset = m_nReadOffset;
        int len = std::min(n, m_nBlockBytes - readOffset);
        len &= ~1;  // whole samples only
        if (len <= 0)
            break;
        ScaleSamples(m_blocks[readIndex] + readOffset, buffer + written, len, volume);
        m_nQueuedBytes = std::max(0, m_nQueuedBytes - len);
        if (readOffset + len >= m_nBlockBytes) {
            m_filled[readIndex] = 0;
            m_nReadOffset = 0;
            m_nReadIndex = (readIndex + 1) % kAudioBlocks;
        } else {
            m_nReadOffset = readOffset + len;
        }
        written += len;
        n -= len;
    }
    return written;
}

void CAudioRing::Reset()
{
    for (auto& f : m_filled)
        f = 0;
    m_nWriteIndex = m_nReadIndex = m_nQueuedBytes = m_nReadOffset = 0;
    ++m_nResets;
}

int CAudioRing::QueuedBlocks() const
{
    return (m_nWriteIndex - m_nReadIndex + kAudioBlocks) % kAudioBlocks;
}

int CAudioRing::FilledBlocks() const
{
    int n = 0;
    for (const auto& f : m_filled)
        n += f ? 1 : 0;
    return n;
}
