/*
 * Maps a list's handle to its permanent window object, then casts that across to the host
 * interface.
 */
#include "framework/Framework.h"

#include "tessaly/pages/celledit/CellEditHost.h"

ICellEditHost* CellEditHostOf(CWnd* list)
{
    CWnd* own = list ? CWnd::FromHandlePermanent(list->GetSafeHwnd()) : nullptr;
    return dynamic_cast<ICellEditHost*>(own);
}
