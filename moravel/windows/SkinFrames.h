// The three skin frames of the viewer programs, each made of eight bitmap
// pieces (four corners, four tiled edges) loaded from the current resource
// module every time, so that a language library can replace them.
#pragma once

#include "framework/Framework.h"

// Bitmap ids of one frame's pieces.
struct SkinFrameSet {
    UINT top, bottom, left, right;
    UINT topLeft, topRight, bottomLeft, bottomRight;
};

extern const SkinFrameSet kOuterFrameSet;  // 217 to 224
extern const SkinFrameSet kVideoFrameSet;  // 209 to 216
extern const SkinFrameSet kPanelFrameSet;  // 201 to 208

// The main window's border, drawn from the context's origin: edges tile
// from 0 and may run past the far end, where the corners cover them.
void DrawOuterFrame(HDC hdc, int left, int top, int right, int bottom);
// Frames around the video and the panel areas, in the given coordinates;
// no tile runs past the rectangle.
void DrawVideoFrame(HDC hdc, int left, int top, int right, int bottom);
void DrawPanelFrame(HDC hdc, int left, int top, int right, int bottom);
