// The look and shape the settings pages give their grids: white cells,
// light-blue lines and room beyond the cells, blue captions, no dragging,
// sorting or resizing; one caption row and one caption column.
#pragma once

#include "tessaly/pages/grid/GridCtrl.h"

// Every cell of a settings grid: centred on one line.
constexpr UINT kSettingsCellFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;  // 37

// Before the grid's window is made.
void SetSettingsGridLook(CGridCtrl& grid, BOOL editable, BOOL singleSelection);
// Rows and columns with one fixed row and column; a memory exception is
// reported with the framework's box and gives false.
bool SetSettingsGridSize(CGridCtrl& grid, int rows, int columns);
