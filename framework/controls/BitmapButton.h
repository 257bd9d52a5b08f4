// CBitmapButton: an owner-drawn push button that shows bitmaps instead of
// a face and a text: one while up, one while pressed, one while it has the
// focus and one while disabled. Only the up bitmap is required; a state
// without its own bitmap shows the up bitmap.
#pragma once

#include "framework/controls/Button.h"
#include "framework/gdi/Bitmap.h"

class CBitmapButton : public CButton {
    DECLARE_DYNAMIC(CBitmapButton)
public:
    // Loads the bitmaps from the current resource handle; 0 leaves a state
    // without a bitmap of its own. Bitmaps loaded before are released
    // first. FALSE when a named bitmap cannot be loaded. The button is not
    // redrawn: the caller does that when it wants the change seen.
    BOOL LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel = 0, UINT nIDBitmapResourceFocus = 0,
                     UINT nIDBitmapResourceDisabled = 0);
    // Gives the button the size of its up bitmap.
    void SizeToContent();

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    CBitmap m_bitmap;          // up
    CBitmap m_bitmapSel;       // pressed
    CBitmap m_bitmapFocus;     // with the focus
    CBitmap m_bitmapDisabled;  // disabled
};
