/*
 * Draws frames from eight bitmap pieces: the four edges are tiled along their sides, then the
 * corners are drawn. A SkinFrameSet gives the resource of each piece, and FramePieces loads all
 * eight anew for each drawing. The video and panel frames share DrawInnerFrame and differ only in
 * their set, while the outer frame has its own routine.
 */
#include "framework/Framework.h"

#include "moravel/windows/SkinFrames.h"

#include "moravel/windows/DibBitmap.h"
#include "moravel/windows/SkinMetrics.h"

// The numbers are resource ids, handed to CDibBitmap::LoadResource when a frame is drawn.
const SkinFrameSet kOuterFrameSet = {218, 217, 220, 223, 221, 224, 219, 222};
const SkinFrameSet kVideoFrameSet = {210, 209, 212, 215, 213, 216, 211, 214};
const SkinFrameSet kPanelFrameSet = {202, 201, 204, 207, 205, 208, 203, 206};

namespace {

// The eight pieces, loaded for one drawing.
struct FramePieces {
    CDibBitmap top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight;

    explicit FramePieces(const SkinFrameSet& set)
    {
        top.LoadResource(set.top);
        bottom.LoadResource(set.bottom);
        left.LoadResource(set.left);
        right.LoadResource(set.right);
        topLeft.LoadResource(set.topLeft);
        topRight.LoadResource(set.topRight);
        bottomLeft.LoadResource(set.bottomLeft);
        bottomRight.LoadResource(set.bottomRight);
    }
};

// A CDC over a context the caller owns.
class CBorrowedDC : public CDC {
public:
    explicit CBorrowedDC(HDC hdc) { Attach(hdc); }
    // CDC's destructor would delete a context it still holds; detaching first leaves the handle to
    // its owner.
    ~CBorrowedDC() override { Detach(); }
};

void DrawInnerFrame(const SkinFrameSet& set, HDC hdc, int l, int t, int r, int b)
{
    if (!hdc)
        return;
    FramePieces pieces(set);
    CBorrowedDC dc(hdc);
    for (int x : FrameTiles::InnerEdge(l, r, pieces.top.Width()))
        pieces.top.Draw(&dc, x, t);
    // The bottom is exclusive: with b at 240, a piece 8 high starts at 232 and covers rows 232 to
    // 239. The right side works the same way.
    for (int x : FrameTiles::InnerEdge(l, r, pieces.bottom.Width()))
        pieces.bottom.Draw(&dc, x, b - pieces.bottom.Height());
    for (int y : FrameTiles::InnerEdge(t, b, pieces.left.Height()))
        pieces.left.Draw(&dc, l, y);
    for (int y : FrameTiles::InnerEdge(t, b, pieces.right.Height()))
        pieces.right.Draw(&dc, r - pieces.right.Width(), y);
    // Corners come last so that they cover any edge tile that reaches into them.
    pieces.topLeft.Draw(&dc, l, t);
    pieces.topRight.Draw(&dc, r - pieces.topRight.Width(), t);
    pieces.bottomLeft.Draw(&dc, l, b - pieces.bottomLeft.Height());
    pieces.bottomRight.Draw(&dc, r - pieces.bottomRight.Width(), b - pieces.bottomRight.Height());
}

}  // namespace

void DrawOuterFrame(HDC hdc, int left, int top, int right, int bottom)
{
    // Returning here also saves loading eight bitmaps that could not be drawn.
    if (!hdc)
        return;
    const int width = right - left;
    const int height = bottom - top;
    FramePieces pieces(kOuterFrameSet);
    CBorrowedDC dc(hdc);
    // OuterEdge gets the edge's length, where InnerEdge gets both of its ends.
    for (int x : FrameTiles::OuterEdge(width, pieces.top.Width()))
        pieces.top.Draw(&dc, x, 0);
    for (int x : FrameTiles::OuterEdge(width, pieces.bottom.Width()))
        pieces.bottom.Draw(&dc, x, height - pieces.bottom.Height());
    for (int y : FrameTiles::OuterEdge(height, pieces.left.Height()))
        pieces.left.Draw(&dc, 0, y);
    for (int y : FrameTiles::OuterEdge(height, pieces.right.Height()))
        pieces.right.Draw(&dc, right - pieces.right.Width(), y);
    // As in DrawInnerFrame, the corners have to follow the edges.
    pieces.topLeft.Draw(&dc, 0, 0);
    pieces.topRight.Draw(&dc, right - pieces.topRight.Width(), 0);
    pieces.bottomLeft.Draw(&dc, 0, height - pieces.bottomLeft.Height());
    pieces.bottomRight.Draw(&dc, right - pieces.bottomRight.Width(), height - pieces.bottomRight.Height());
}

void DrawVideoFrame(HDC hdc, int left, int top, int right, int bottom)
{
    DrawInnerFrame(kVideoFrameSet, hdc, left, top, right, bottom);
}

void DrawPanelFrame(HDC hdc, int left, int top, int right, int bottom)
{
    DrawInnerFrame(kPanelFrameSet, hdc, left, top, right, bottom);
}
