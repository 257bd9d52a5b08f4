// A control of the site explorer's dialogs enabled or disabled by its id.
#pragma once

#include "framework/Framework.h"

inline void EnableControl(CWnd* dialog, int id, bool enable)
{
    if (HWND control = ::GetDlgItem(dialog->GetSafeHwnd(), id))
        ::EnableWindow(control, enable ? TRUE : FALSE);
}
