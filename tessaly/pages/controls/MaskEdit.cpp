/*
 * A plain edit field that destroys its window with the object.
 */
#include "framework/Framework.h"

#include "tessaly/pages/controls/MaskEdit.h"

IMPLEMENT_DYNAMIC(CMaskEdit, CEdit)

CMaskEdit::CMaskEdit() = default;

CMaskEdit::~CMaskEdit()
{
    if (IsWindow())
        DestroyWindow();
}
