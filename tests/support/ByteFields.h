// One field of a record in a byte image set to a value, for building bad
// input from good input field by field: the field named by its place in
// the record (offsetof), its width by the value's type, little-endian as
// the suite's files are.
#pragma once

#include "support/Gtest.h"

#include "protocol/ByteWriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

template <class T>
void SetLEField(std::vector<uint8_t>& bytes, size_t field, T value)
{
    static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "a 16-, 32- or 64-bit field");
    CByteWriter w(bytes.data(), bytes.size());
    w.Seek(field);
    if constexpr (sizeof(T) == 2)
        w.PutLE16(value);
    else if constexpr (sizeof(T) == 4)
        w.PutLE32(value);
    else
        w.PutLE64(value);
    EXPECT_TRUE(w.ok()) << "no field of " << sizeof(T) << " bytes at " << field << " of " << bytes.size();
}

template <class T>
std::vector<uint8_t> WithLEField(std::vector<uint8_t> bytes, size_t field, T value)
{
    SetLEField(bytes, field, value);
    return bytes;
}

// The first `size` bytes.
inline std::vector<uint8_t> CutBytes(const std::vector<uint8_t>& bytes, size_t size)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}
