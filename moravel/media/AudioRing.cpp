/*
 * Passes decoded sound through a circle of fixed blocks. The writer takes a block from
 * GetFreeBlock, fills it through Decode, steps on with AdvanceWrite and hands it over with
 * MarkFilled. Fill then copies scaled samples out across block borders and clears a block's mark
 * once it is used up. That mark, not the distance between the indexes, decides whether a block may
 * be written again.
 */
#include "moravel/media/AudioRing.h"

#include "moravel/media/Adpcm.h"
#include "protocol/ByteReader.h"
#include "protocol/ByteWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

void ScaleSamples(const uint8_t* source, uint8_t* destination, int bytes, int volume)
{
    const size_t size = bytes > 0 ? static_cast<size_t>(bytes) : 0;
    CByteReader in(source, size);
    CByteWriter out(destination, size);
    for (int i = 0; i + 1 < bytes; i += 2) {
        uint16_t sample = 0;
        in.GetLE16(sample);
        // Integer division truncates toward zero: -3 at volume 64 is -1.
        int scaled = static_cast<int16_t>(sample) * volume / kFullVolume;
        // Volumes above 128 can leave the 16-bit range: 30000 at volume 256 gives 60000, which
        // becomes 32767 instead of wrapping negative.
        scaled = std::clamp(scaled, -32768, 32767);
        out.PutLE16(static_cast<uint16_t>(static_cast<int16_t>(scaled)));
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
            // IsAllocated looks at the first block alone, so a partly built ring would pass as
            // usable unless everything is freed here.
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
    CByteWriter out(block, 2 * static_cast<size_t>(decoded));
    for (int i = 0; i < decoded; ++i)
        out.PutLE16(static_cast<uint16_t>(samples[i]));
    // A decode that yields no samples leaves the size at 0, so the next block sets it. Reset keeps
    // the size.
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
    // With 1000-byte blocks, two of them queued and n = 1500, the first pass takes 1000 bytes and
    // frees its block; the second takes 500 and leaves the read offset at 500.
    while (m_nBlockBytes > 0 && n > 0 && m_nQueuedBytes > 0) {
        const int readIndex = m_nReadIndex;
        const int readOffset = m_nReadOffset;
        int len = std::min(n, m_nBlockBytes - readOffset);
        len &= ~1;  // whole samples only
        // A single byte left in n rounds down to 0; without this exit the loop would never end.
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
    // Adding 32 keeps the difference from going negative: write 2 and read 30 give 4. A completely
    // full ring gives 0, just like an empty one; FilledBlocks tells them apart.
    return (m_nWriteIndex - m_nReadIndex + kAudioBlocks) % kAudioBlocks;
}

int CAudioRing::FilledBlocks() const
{
    int n = 0;
    for (const auto& f : m_filled)
        n += f ? 1 : 0;
    return n;
}
