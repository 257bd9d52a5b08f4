/*
 * Gives a settings grid its colours and behaviour, then its size, in two separate calls.
 */
#include "framework/Framework.h"

#include "tessaly/pages/SettingsGrid.h"

void SetSettingsGridLook(CGridCtrl& grid, BOOL editable, BOOL singleSelection)
{
    const COLORREF light = RGB(205, 216, 244);
    grid.SetEditable(editable);
    grid.SetSingleSelection(singleSelection);
    grid.SetListMode(FALSE);
    grid.EnableDragAndDrop(FALSE);
    grid.SetSortOnClick(FALSE);
    grid.SetRowResize(FALSE);
    grid.SetColumnResize(FALSE);
    grid.SetTextBkColor(RGB(255, 255, 255));
    grid.SetBkColor(light);
    grid.SetGridColor(light);
    grid.SetFixedBkColor(RGB(70, 114, 203));
}

// Both totals include the captions, so 5 rows leave 4 for data. On false the grid may keep
// whatever was set before the exception.
bool SetSettingsGridSize(CGridCtrl& grid, int rows, int columns)
{
    TRY
    {
        grid.SetRowCount(rows);
        grid.SetColumnCount(columns);
        grid.SetFixedRowCount(1);
        grid.SetFixedColumnCount(1);
    }
    CATCH(CMemoryException, e)
    {
        e->ReportError();
        return false;
    }
    END_CATCH
    return true;
}
