/*
 * Wraps one xvidcore decoder handle from library set-up to release. Create sets the library up on
 * first use and replaces an earlier handle; Decode needs that handle and walks through one buffer
 * until a picture comes out. The handle keeps reference pictures between calls, so buffers must be
 * passed in stream order.
 */
#include "brimlet/XvidDecoder.h"

#include <xvid.h>

#include <cstring>
#include <mutex>

CXvidDecoder::~CXvidDecoder()
{
    Destroy();
}

bool CXvidDecoder::xvid_init()
{
    static std::once_flag once;
    static bool ok = false;
    // Concurrent first callers wait for the one set-up, and a failure is remembered, not retried.
    std::call_once(once, [] {
        xvid_gbl_init_t init;
        std::memset(&init, 0, sizeof(init));
        init.version = XVID_VERSION;
        ok = xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr) >= 0;
    });
    return ok;
}

bool CXvidDecoder::Create(int width, int height)
{
    // The old decoder goes first, so a failed Create leaves the object closed.
    Destroy();
    if (!xvid_init() || width <= 0 || height <= 0)
        return false;
    xvid_dec_create_t create;
    std::memset(&create, 0, sizeof(create));
    create.version = XVID_VERSION;
    create.width = width;
    create.height = height;
    if (xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0 || !create.handle)
        return false;
    m_handle = create.handle;
    m_width = width;
    m_height = height;
    return true;
}

void CXvidDecoder::Destroy()
{
    if (m_handle)
        xvid_decore(m_handle, XVID_DEC_DESTROY, nullptr, nullptr);
    // Clearing the handle makes a repeated Destroy harmless.
    m_handle = nullptr;
}

bool CXvidDecoder::Decode(const uint8_t* data, int length, uint8_t* out, int bitsPerPixel)
{
    if (!m_handle || !data || length <= 0 || !out)
        return false;
    const bool wide = bitsPerPixel == 32;
    const bool rgb555 = bitsPerPixel == 16;
    const uint8_t* p = data;
    int left = length;
    // A key frame may carry the stream header first: the decoder reports it
    // as a picture of its own and the picture follows in the rest.
    for (int round = 0; round < 4 && left > 0; ++round) {
        xvid_dec_frame_t frame;
        xvid_dec_stats_t stats;
        std::memset(&frame, 0, sizeof(frame));
        std::memset(&stats, 0, sizeof(stats));
        frame.version = XVID_VERSION;
        stats.version = XVID_VERSION;
        frame.bitstream = const_cast<uint8_t*>(p);
        frame.length = left;
        frame.output.csp = (wide ? XVID_CSP_BGRA : rgb555 ? XVID_CSP_RGB555 : XVID_CSP_BGR) | XVID_CSP_VFLIP;
        frame.output.plane[0] = out;
        // Rows are packed without padding: 352 pixels at 24 bits give 1056 bytes.
        frame.output.stride[0] = m_width * (wide ? 4 : rgb555 ? 2 : 3);
        int used = xvid_decore(m_handle, XVID_DEC_DECODE, &frame, &stats);
        if (used < 0)
            return false;
        if (stats.type > 0)
            return true;
        // With no bytes consumed, another round would only offer the same data again.
        if (used == 0)
            return false;
        p += used;
        left -= used;
    }
    return false;
}
