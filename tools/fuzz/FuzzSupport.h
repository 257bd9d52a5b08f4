// What the fuzz targets share: the check that turns a broken rule into a
// finding, a reader of the parameter bytes an input starts with, and heap
// copies of exactly the size a decoder is given, so that a read one byte
// past them is seen by AddressSanitizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

[[noreturn]] inline void FuzzFail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::abort();  // the fuzzer keeps the input as a finding
}

#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : FuzzFail(#condition, __FILE__, __LINE__))

// Reads an input from the front: parameter bytes first, then the payload.
// Reads past the end give zeros and empty runs.
class CFuzzInput {
public:
    CFuzzInput(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}

    uint8_t Byte() { return m_nAt < m_nSize ? m_pData[m_nAt++] : 0; }
    uint16_t Word()
    {
        const uint16_t high = Byte();
        return static_cast<uint16_t>((high << 8) | Byte());
    }
    uint32_t Dword()
    {
        const uint32_t high = Word();
        return (high << 16) | Word();
    }
    bool Bit(uint8_t byte, int bit) const { return (byte >> bit) & 1; }

    // Up to n bytes (fewer at the end).
    std::vector<uint8_t> Take(size_t n)
    {
        if (n > remaining())
            n = remaining();
        std::vector<uint8_t> out(m_pData + m_nAt, m_pData + m_nAt + n);
        m_nAt += n;
        return out;
    }
    std::vector<uint8_t> Rest() { return Take(remaining()); }
    size_t remaining() const { return m_nSize - m_nAt; }
    const uint8_t* here() const { return m_pData + m_nAt; }
    void Skip(size_t n) { m_nAt += n < remaining() ? n : remaining(); }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nAt = 0;
};

// A heap block of exactly n bytes holding a copy (none for n = 0: any read
// of it is past its end).
class CExactCopy {
public:
    CExactCopy(const void* data, size_t n) : m_block(new uint8_t[n]), m_nSize(n)
    {
        if (n)
            std::memcpy(m_block.get(), data, n);
    }
    explicit CExactCopy(const std::vector<uint8_t>& bytes) : CExactCopy(bytes.data(), bytes.size()) {}

    uint8_t* data() { return m_block.get(); }
    const uint8_t* data() const { return m_block.get(); }
    size_t size() const { return m_nSize; }

private:
    std::unique_ptr<uint8_t[]> m_block;
    size_t m_nSize;
};

// Reads every byte of a block a decoder handed out, so that a block shorter
// than it claims to be is seen.
inline uint32_t FuzzTouch(const void* block, size_t n)
{
    const volatile uint8_t* p = static_cast<const volatile uint8_t*>(block);
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += p[i];
    return sum;
}

// True when a fixed text field ends with a zero inside it.
inline bool FuzzTerminated(const char* field, size_t size)
{
    return std::memchr(field, 0, size) != nullptr;
}
