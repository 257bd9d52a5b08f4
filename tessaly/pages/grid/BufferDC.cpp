/*
 * Redirects drawing into a bitmap for the object's lifetime: the constructor chooses buffered or
 * direct drawing, and the destructor copies the result out or lets the borrowed handle go. The
 * source context must therefore outlive the object.
 */
#include "framework/Framework.h"

#include "tessaly/pages/grid/BufferDC.h"

IMPLEMENT_DYNAMIC(CBufferDC, CDC)

CBufferDC::CBufferDC(CDC* pDC) : m_pDC(pDC)
{
    m_bPrinting = pDC->IsPrinting();
    if (!m_bPrinting && pDC->GetClipBox(&m_rect) != ERROR && !m_rect.IsRectEmpty() && CreateCompatibleDC(pDC)) {
        if (m_bitmap.CreateCompatibleBitmap(pDC, m_rect.Width(), m_rect.Height())) {
            m_hOldBitmap = ::SelectObject(m_hDC, m_bitmap.GetSafeHandle());
            // With a clip box starting at (40, 30), that point lands on bitmap pixel (0, 0), so
            // callers keep their coordinates.
            SetWindowOrg(m_rect.left, m_rect.top);
            m_bBuffered = TRUE;
            return;
        }
        // The new context is given up first, so that the handle can be replaced by the borrowed
        // one.
        DeleteDC();
    }
    // Straight through: the object borrows the context's handle.
    m_hDC = pDC->m_hDC;
    m_hAttribDC = pDC->m_hAttribDC;
}

CBufferDC::~CBufferDC()
{
    if (!m_bBuffered) {
        Detach();  // the handle is the paint context's
        return;
    }
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
    ::SelectObject(m_hDC, m_hOldBitmap);
    DeleteDC();
}
