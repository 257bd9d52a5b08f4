// A record's field order written once and walked both ways, so that its
// reader and its writer can never disagree. A walk is a template over the
// walker: it calls, field by field in the record's order, io.U8, io.U16,
// io.U32 and io.U64 (in the walker's byte order), io.Bytes for raw fields,
// io.Text for a text in a zero-padded field and io.Skip for reserved bytes. CFieldReader takes the fields from a
// CByteReader; CFieldWriter puts them through a CByteWriter, reserved bytes
// as zeros. Both fail as their reader or writer does.
#pragma once

#include "protocol/ByteReader.h"
#include "protocol/ByteWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

enum class ByteOrder { kBig, kLittle };

class CFieldReader {
public:
    CFieldReader(CByteReader& r, ByteOrder order) : m_r(r), m_bBig(order == ByteOrder::kBig) {}

    void U8(uint8_t& v) { m_r.GetU8(v); }
    void U16(uint16_t& v) { m_bBig ? m_r.GetU16(v) : m_r.GetLE16(v); }
    void U32(uint32_t& v) { m_bBig ? m_r.GetU32(v) : m_r.GetLE32(v); }
    void U32(int32_t& v)
    {
        uint32_t bits = 0;
        U32(bits);
        v = static_cast<int32_t>(bits);
    }
    void U64(uint64_t& v) { m_bBig ? m_r.GetU64(v) : m_r.GetLE64(v); }
    void Bytes(void* field, size_t n) { m_r.GetBytes(field, n); }
    // The field's bytes as they stand; a reader of the text bounds it by n.
    void Text(char* field, size_t n) { m_r.GetBytes(field, n); }
    void Skip(size_t n) { m_r.Skip(n); }

private:
    CByteReader& m_r;
    bool m_bBig;
};

class CFieldWriter {
public:
    CFieldWriter(CByteWriter& w, ByteOrder order) : m_w(w), m_bBig(order == ByteOrder::kBig) {}

    void U8(uint8_t v) { m_w.PutU8(v); }
    void U16(uint16_t v) { m_bBig ? m_w.PutU16(v) : m_w.PutLE16(v); }
    void U32(uint32_t v) { m_bBig ? m_w.PutU32(v) : m_w.PutLE32(v); }
    void U64(uint64_t v) { m_bBig ? m_w.PutU64(v) : m_w.PutLE64(v); }
    void Bytes(const void* field, size_t n) { m_w.PutBytes(field, n); }
    // The text up to its zero (at most n bytes), then zeros to the field's
    // end, so nothing behind a short text's zero goes out.
    void Text(const char* field, size_t n)
    {
        const size_t length = strnlen(field, n);
        m_w.PutBytes(field, length);
        m_w.PutZeros(n - length);
    }
    void Skip(size_t n) { m_w.PutZeros(n); }

private:
    CByteWriter& m_w;
    bool m_bBig;
};

// Reads a record through its walk; `out` changes only when all of it came.
template <class Record>
bool ReadFields(CByteReader& r, ByteOrder order, Record& out, void (*walk)(CFieldReader&, Record&))
{
    Record record{};
    CFieldReader io(r, order);
    walk(io, record);
    if (!r.ok())
        return false;
    out = record;
    return true;
}

// Writes a record through its walk.
template <class Record>
bool WriteFields(CByteWriter& w, ByteOrder order, const Record& record,
                 void (*walk)(CFieldWriter&, const Record&))
{
    CFieldWriter io(w, order);
    walk(io, record);
    return w.ok();
}
