/*
 * Provides the MFC runtime class information that CColumnOptions declares.
 */
#include "framework/Framework.h"

#include "tessaly/pages/grid/ColumnOptions.h"

IMPLEMENT_DYNAMIC(CColumnOptions, CObject)
