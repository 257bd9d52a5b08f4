/*
 * Provides the MFC runtime class information that CCellData declares.
 */
#include "framework/Framework.h"

#include "tessaly/pages/grid/CellData.h"

IMPLEMENT_DYNAMIC(CCellData, CObject)
