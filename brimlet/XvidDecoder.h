// The one place that speaks to xvidcore: library set-up, a decoder of one
// picture size, and decoding one MPEG-4 picture into bottom-up 24-bit BGR
// (32-bit BGRA, 16-bit RGB555) rows, as a device-independent bitmap holds them.
#pragma once

#include <cstdint>

class CXvidDecoder {
public:
    CXvidDecoder() = default;
    ~CXvidDecoder();
    CXvidDecoder(const CXvidDecoder&) = delete;
    CXvidDecoder& operator=(const CXvidDecoder&) = delete;

    // Sets the library up once per process; false when it refuses.
    static bool xvid_init();

    bool Create(int width, int height);
    void Destroy();
    bool IsOpen() const { return m_handle != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Decodes `length` bytes into `out`, which holds Width() * Height() *
    // bitsPerPixel / 8 bytes; 32 bits decode to BGRA, 16 to RGB555, any
    // other value to BGR. False on a decoder error or when no picture came out.
    bool Decode(const uint8_t* data, int length, uint8_t* out, int bitsPerPixel = 24);

private:
    void* m_handle = nullptr;
    int m_width = 0;
    int m_height = 0;
};
