// Where the live program's windows go: the main panel's rectangles for a
// client size, and the channel windows' cells in the multi-channel view's
// five layouts. Plain arithmetic, shared by the windows and their tests.
#pragma once

struct tagLiveRect {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const tagLiveRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The main panel's layout (RecalcRects) for its client rectangle.
struct tagLivePanelRects {
    double halfVideoWidth;   // a
    double halfVideoHeight;  // b
    tagLiveRect video;       // the multi-channel view's frame
    tagLiveRect right;       // right column: site tree, panels, buttons
    tagLiveRect lowerLeft;   // frame of the event panel
};
tagLivePanelRects RecalcRects(const tagLiveRect& client);

// The multi-channel view keeps one of these layouts (visible windows).
constexpr int kLiveLayouts[] = {1, 4, 9, 13, 16};
constexpr int kChannelWindows = 16;

// 1 for n = 1, then the smallest of 4, 9, 13 and 16 that holds n.
int LayoutForCount(int n);
// Window `window`'s place in `layout` on a view of width W and height H:
// x, y, width, height in the rectangle's left, top, right - left and
// bottom - top. A window the layout does not show gets an empty rectangle.
tagLiveRect ChannelWindowRect(int layout, int window, int width, int height);
