/*
 * Checks the layout arithmetic with plain numbers, without creating a window. RecalcRects divides
 * a client area into the panel's parts, LayoutForCount picks a grid for a number of channels, and
 * ChannelWindowRect places one window of that grid in a view of given size.
 */
#include "quillon/LiveLayout.h"

#include <gtest/gtest.h>

namespace {

// Rectangles hold edges, so right and bottom lie one past the last pixel.
tagLiveRect Xywh(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

TEST(LivePanelLayout, A1000By700ClientGivesTheVideoRectangle)
{
    const tagLivePanelRects r = RecalcRects({0, 0, 1000, 700});
    EXPECT_DOUBLE_EQ(r.halfVideoWidth, 360);
    EXPECT_DOUBLE_EQ(r.halfVideoHeight, 245.5);
    // The width is twice the half width plus 8: 2 x 360 + 8 = 728, from 14 to 742.
    EXPECT_EQ(r.video, (tagLiveRect{14, 24, 742, 538}));
    EXPECT_EQ(r.right, (tagLiveRect{755, 80, 986, 626}));
    EXPECT_EQ(r.lowerLeft, (tagLiveRect{14, 534, 458, 692}));
}

TEST(LivePanelLayout, AWideClientKeepsThePictureShapeByHeight)
{
    // The frame's own client (988 x 740) and a wide one, where b gives way.
    const tagLivePanelRects r = RecalcRects({0, 0, 1600, 700});
    EXPECT_DOUBLE_EQ(r.halfVideoWidth, 360);  // trunc(245.5 x 1.4666...)
    const tagLivePanelRects tall = RecalcRects({0, 0, 800, 1000});
    EXPECT_DOUBLE_EQ(tall.halfVideoWidth, 265);
    EXPECT_DOUBLE_EQ(tall.halfVideoHeight, 180);  // trunc(265 x 0.6818...)
    EXPECT_EQ(tall.video, (tagLiveRect{14, 24, 552, 408}));
}

TEST(LivePanelLayout, ANarrowClientStillLaysOut)
{
    const tagLivePanelRects r = RecalcRects({0, 0, 270, 400});
    // With no room for a picture, at most the 8 extra pixels may remain.
    EXPECT_LE(r.video.Width(), 8);
    const tagLivePanelRects none = RecalcRects({0, 0, 0, 0});
    EXPECT_LE(none.video.Width(), 8);
}

// The smallest layout that holds the count wins, except that 0 gives 4 and anything above 16 stays
// at 16.
TEST(MultiViewLayout, LayoutForCount)
{
    const int cases[][2] = {{0, 4}, {1, 1}, {2, 4}, {4, 4}, {5, 9}, {9, 9}, {10, 13}, {13, 13}, {14, 16}, {40, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(LayoutForCount(c[0]), c[1]) << c[0];
}

// Windows start 2 pixels in and keep 2 pixels between them, so 175-wide cells repeat every 177. In
// layout 13, window 0 covers the middle four cells of a 4 x 4 grid (2 x 175 + 2 = 352) and windows
// 1 to 12 fill the border in reading order. A window number past the layout gives an empty
// rectangle.
TEST(MultiViewLayout, WindowsOfEachLayoutOnTheNormalView)
{
    const struct {
        int layout, window;
        tagLiveRect rect;
    } cases[] = {
        {1, 0, Xywh(2, 2, 706, 482)},
        {1, 1, {0, 0, 0, 0}},
        {4, 0, Xywh(2, 2, 352, 240)},
        {4, 3, Xywh(356, 244, 352, 240)},
        {9, 4, Xywh(2 + 234 + 2, 2 + 159 + 2, 234, 159)},
        {13, 0, Xywh(179, 123, 352, 240)},
        {13, 1, Xywh(2, 2, 175, 119)},
        {13, 4, Xywh(2 + 3 * 177, 2, 175, 119)},
        {13, 6, Xywh(533, 123, 175, 119)},
        {13, 7, Xywh(2, 2 + 2 * 121, 175, 119)},
        {13, 12, Xywh(533, 365, 175, 119)},
        {16, 15, Xywh(533, 365, 175, 119)},
        {16, 16, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const tagLiveRect r = ChannelWindowRect(c.layout, c.window, 710, 486);
        EXPECT_EQ(r, c.rect) << "layout " << c.layout << " window " << c.window << ": " << r.left << "," << r.top
                             << " " << r.Width() << "x" << r.Height();
    }
}

TEST(MultiViewLayout, Layout13LeavesNoOverlap)
{
    for (int a = 0; a < 13; ++a)
        for (int b = a + 1; b < 13; ++b) {
            const tagLiveRect p = ChannelWindowRect(13, a, 710, 486), q = ChannelWindowRect(13, b, 710, 486);
            // Strict comparisons let two windows share an edge without counting as overlapping.
            const bool overlap = p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom;
            EXPECT_FALSE(overlap) << a << " and " << b;
        }
}

}  // namespace
