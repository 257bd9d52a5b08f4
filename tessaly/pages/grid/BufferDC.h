// CBufferDC: draws off screen, for painting without flicker. Made on a paint
// context, it draws into a bitmap the size of that context's clip box, with
// the same coordinates as the screen, and copies the bitmap back when it
// goes. A printing context (or one whose bitmap cannot be had) is drawn on
// directly.
#pragma once

#include "framework/Framework.h"

class CBufferDC : public CDC {
    DECLARE_DYNAMIC(CBufferDC)
public:
    explicit CBufferDC(CDC* pDC);
    ~CBufferDC() override;
    CBufferDC(const CBufferDC&) = delete;
    CBufferDC& operator=(const CBufferDC&) = delete;

    // TRUE while drawing goes into the off-screen bitmap.
    BOOL IsBuffered() const { return m_bBuffered; }

private:
    CDC* m_pDC;
    CBitmap m_bitmap;
    HGDIOBJ m_hOldBitmap = nullptr;
    CRect m_rect;
    BOOL m_bBuffered = FALSE;
};
