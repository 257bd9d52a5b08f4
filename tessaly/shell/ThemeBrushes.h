// The configuration program's three theme brushes, made once (by the main
// frame's constructor, or by the first window that asks) and kept for the
// process: the panes, pages and dialogs paint with them.
#pragma once

#include "framework/Framework.h"

constexpr COLORREF kCaptionFaceColor = RGB(70, 114, 203);
constexpr COLORREF kLightBackColor = RGB(205, 216, 244);
constexpr COLORREF kDarkBackColor = RGB(15, 56, 164);
constexpr COLORREF kStaticTextColor = RGB(203, 240, 255);

void CreateThemeBrushes();
HBRUSH CaptionBrush();  // RGB(70,114,203)
HBRUSH LightBrush();    // RGB(205,216,244)
HBRUSH DarkBrush();     // RGB(15,56,164)
