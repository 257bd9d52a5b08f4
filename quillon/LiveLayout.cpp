/*
 * Computes window rectangles from sizes alone, with no window and no state: the main panel is
 * split for a client size, a layout is picked for a channel count, and a channel window is placed
 * inside its layout. In the channel grid integer division drops the remainder, so a few pixels may
 * stay unused at the right and bottom.
 */
#include "quillon/LiveLayout.h"

namespace {

tagLiveRect At(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// Cell (r, c) of an N x N grid of cells w x h with 2-pixel gaps.
tagLiveRect Cell(int r, int c, int w, int h) { return At(2 + c * (w + 2), 2 + r * (h + 2), w, h); }

}  // namespace

tagLivePanelRects RecalcRects(const tagLiveRect& client)
{
    tagLivePanelRects out{};
    double a = (client.right - client.left - 270) * 0.5;
    double b = (client.bottom - client.top - 209) * 0.5;
    // Keep the 352 x 240 picture shape: the longer side gives way.
    const int fitB = static_cast<int>(a * 0.6818181818181818);
    if (b > fitB)
        b = fitB;
    else if (static_cast<int>(b * 1.4666666666666666) < a)
        a = static_cast<int>(b * 1.4666666666666666);
    out.halfVideoWidth = a;
    out.halfVideoHeight = b;
    out.video = {14, 24, 2 * static_cast<int>(a) + 22, 2 * static_cast<int>(b) + 48};
    out.right = {out.video.right + 13, 80, client.right - 14, client.bottom - 74};
    out.lowerLeft = {14, out.video.bottom - 4, out.video.left + 444, client.bottom - 8};
    return out;
}

int LayoutForCount(int n)
{
    if (n == 1)
        return 1;
    if (n <= 4)
        return 4;
    if (n <= 9)
        return 9;
    if (n <= 13)
        return 13;
    return 16;
}

tagLiveRect ChannelWindowRect(int layout, int window, int W, int H)
{
    // The 6, 8 and 10 are the 2-pixel gaps: N + 1 of them for N cells.
    const int w2 = (W - 6) / 2, h2 = (H - 6) / 2;
    const int w3 = (W - 8) / 3, h3 = (H - 8) / 3;
    const int w4 = (W - 10) / 4, h4 = (H - 10) / 4;
    if (window < 0 || window >= layout)
        return {0, 0, 0, 0};
    switch (layout) {
    case 1:
        return At(2, 2, W - 4, H - 4);
    case 4:
        return Cell(window / 2, window % 2, w2, h2);
    case 9:
        return Cell(window / 3, window % 3, w3, h3);
    case 13: {
        // The large window starts where Cell(1, 1) does; 2 * w4 + 2 is two cells and the gap
        // between them.
        if (window == 0)
            return At(w4 + 4, h4 + 4, 2 * w4 + 2, 2 * h4 + 2);
        // The twelve outer cells in reading order.
        static const int cells[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 3},
                                         {2, 0}, {2, 3}, {3, 0}, {3, 1}, {3, 2}, {3, 3}};
        return Cell(cells[window - 1][0], cells[window - 1][1], w4, h4);
    }
    case 16:
        return Cell(window / 4, window % 4, w4, h4);
    default:
        return {0, 0, 0, 0};
    }
}
