/*
 * Keeps one solid brush per theme colour, made on first need. Each getter runs CreateThemeBrushes
 * first, so no order of calls is needed; the handles are shared, so a caller must not delete them.
 */
#include "framework/Framework.h"

#include "tessaly/shell/ThemeBrushes.h"

namespace {

HBRUSH g_captionBrush = nullptr;
HBRUSH g_lightBrush = nullptr;
HBRUSH g_darkBrush = nullptr;

}  // namespace

void CreateThemeBrushes()
{
    if (!g_captionBrush)
        g_captionBrush = CreateSolidBrush(kCaptionFaceColor);
    if (!g_lightBrush)
        g_lightBrush = CreateSolidBrush(kLightBackColor);
    if (!g_darkBrush)
        g_darkBrush = CreateSolidBrush(kDarkBackColor);
}

HBRUSH CaptionBrush()
{
    CreateThemeBrushes();
    return g_captionBrush;
}

HBRUSH LightBrush()
{
    CreateThemeBrushes();
    return g_lightBrush;
}

HBRUSH DarkBrush()
{
    CreateThemeBrushes();
    return g_darkBrush;
}
