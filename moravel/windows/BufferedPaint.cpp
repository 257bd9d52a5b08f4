/*
 * Runs draw at most once, synchronously, before the single copy to dc.
 */
#include "framework/Framework.h"

#include "moravel/windows/BufferedPaint.h"

void PaintBuffered(CWnd& window, CDC* dc, const std::function<void(CDC& memory, const CRect& client)>& draw)
{
    CRect client;
    window.GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    if (w <= 0 || h <= 0 || !dc)
        return;
    CDC memory;
    CBitmap bitmap;
    if (!memory.CreateCompatibleDC(dc) || !bitmap.CreateCompatibleBitmap(dc, w, h))
        return;
    CBitmap* old = memory.SelectObject(&bitmap);
    draw(memory, client);
    dc->BitBlt(0, 0, w, h, &memory, 0, 0, SRCCOPY);
    // bitmap is destroyed before memory, and a bitmap still selected into a context cannot be
    // deleted.
    memory.SelectObject(old);
}
