// Builds big-endian protocol bytes for tests and test peers, field by field.
#pragma once

#include "protocol/ByteWriter.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CWireBuilder {
public:
    // Each value is cut to its field's width.
    CWireBuilder& U8(uint32_t v)
    {
        AppendWriter(m_bytes, 1).PutU8(static_cast<uint8_t>(v));
        return *this;
    }
    CWireBuilder& U16(uint32_t v)
    {
        AppendWriter(m_bytes, 2).PutU16(static_cast<uint16_t>(v));
        return *this;
    }
    CWireBuilder& U32(uint32_t v)
    {
        AppendWriter(m_bytes, 4).PutU32(v);
        return *this;
    }
    CWireBuilder& LE32(uint32_t v)
    {
        AppendWriter(m_bytes, 4).PutLE32(v);
        return *this;
    }
    CWireBuilder& Bytes(const void* data, size_t n)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + n);
        return *this;
    }
    CWireBuilder& Bytes(const std::vector<uint8_t>& data) { return Bytes(data.data(), data.size()); }
    // A text in a zero-padded field of n bytes.
    CWireBuilder& Text(const std::string& text, size_t n)
    {
        std::vector<uint8_t> field(n, 0);
        std::memcpy(field.data(), text.data(), text.size() < n ? text.size() : n);
        return Bytes(field);
    }
    CWireBuilder& Fill(uint8_t value, size_t n)
    {
        m_bytes.insert(m_bytes.end(), n, value);
        return *this;
    }

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

    // Header + body as one message.
    static std::vector<uint8_t> Message(uint16_t command, uint16_t status, const std::vector<uint8_t>& body)
    {
        CWireBuilder b;
        b.U16(command).U16(status).U32(static_cast<uint32_t>(body.size())).Bytes(body);
        return b.m_bytes;
    }

private:
    std::vector<uint8_t> m_bytes;
};
