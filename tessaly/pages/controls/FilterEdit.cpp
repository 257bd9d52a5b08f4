/*
 * Tests each WM_CHAR with Accepts against the current mode and lets the edit control have it when
 * it passes.
 */
#include "framework/Framework.h"

#include "tessaly/pages/controls/FilterEdit.h"

IMPLEMENT_DYNAMIC(CFilterEdit, CEdit)

BEGIN_MESSAGE_MAP(CFilterEdit, CEdit)
    ON_WM_CHAR()
END_MESSAGE_MAP()

CFilterEdit::CFilterEdit() = default;

CFilterEdit::~CFilterEdit()
{
    if (IsWindow())
        DestroyWindow();
}

bool CFilterEdit::Accepts(int mode, UINT nChar)
{
    const bool digit = nChar >= '0' && nChar <= '9';
    switch (mode) {
    case kDigits:
        return nChar == VK_BACK || digit;
    case kOneToFour:
        return nChar == VK_BACK || (nChar >= '1' && nChar <= '4');
    case kDialString:
        return nChar == VK_BACK || digit || (nChar >= 'A' && nChar <= 'Z') || (nChar >= 'a' && nChar <= 'z') ||
               nChar == '#' || nChar == '$' || nChar == '(' || nChar == ')' || nChar == '-';
    default:
        return true;
    }
}

void CFilterEdit::OnChar(UINT nChar, UINT, UINT)
{
    // Default hands on the message being handled with its original parameters; without it the
    // character ends here. Text set by program brings no WM_CHAR and is not tested.
    if (Accepts(m_nFilterMode, nChar))
        Default();
}
