/*
 * Fills a list box's client area with a fixed light colour on each erase message, then returns the
 * answer of the default handling.
 */
#include "framework/Framework.h"

#include "tessaly/pages/controls/ThemeListBox.h"

IMPLEMENT_DYNAMIC(CThemeListBox, CListBox)

BEGIN_MESSAGE_MAP(CThemeListBox, CListBox)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CThemeListBox::CThemeListBox() = default;

CThemeListBox::~CThemeListBox()
{
    if (IsWindow())
        DestroyWindow();
}

BOOL CThemeListBox::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kLightColor);
    return static_cast<BOOL>(Default());
}
