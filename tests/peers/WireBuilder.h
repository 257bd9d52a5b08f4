// Builds big-endian protocol bytes for tests and test peers, field by field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CWireBuilder {
public:
    CWireBuilder& U8(uint32_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    CWireBuilder& U16(uint32_t v) { return U8(v >> 8).U8(v); }
    CWireBuilder& U32(uint32_t v) { return U16(v >> 16).U16(v); }
    CWireBuilder& LE32(uint32_t v) { return U8(v).U8(v >> 8).U8(v >> 16).U8(v >> 24); }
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
