/*
 * Feeds a virtual list view from a table of borrowed row pointers. SetRows appends pointers and
 * tells the control the new count; the control then asks for the cells it needs through
 * OnGetDispInfo, which finds the row with GetRow and copies its text out. The rows must stay alive
 * as long as their pointers are in the table.
 */
#include "framework/Framework.h"

#include "moravel/windows/LogListCtrl.h"

#include <cstring>
#include <new>

BEGIN_MESSAGE_MAP(CLogListCtrl, CListCtrl)
    ON_NOTIFY_REFLECT(LVN_GETDISPINFOA, OnGetDispInfo)
END_MESSAGE_MAP()

CLogListCtrl::CLogListCtrl()
{
    rowTable.reserve(kInitialCapacity);
}

CLogListCtrl::~CLogListCtrl() = default;

void CLogListCtrl::SetRowCount(int n)
{
    used = n < 0 ? 0 : n;
    // Growing adds null pointers, which OnGetDispInfo shows as blank cells.
    rowTable.resize(static_cast<size_t>(used));
}

bool CLogListCtrl::SetRows(const tagLOGROW* const* rows, int count)
{
    if (!rows || count <= 0)
        return true;
    try {
        // An insertion at the end that runs out of memory leaves the table as it was, so used
        // still matches it.
        rowTable.insert(rowTable.end(), rows, rows + count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    used = static_cast<int>(rowTable.size());
    if (m_hWnd)
        SetItemCountEx(used, LVSICF_NOSCROLL);
    return true;
}

const tagLOGROW* CLogListCtrl::GetRow(int index) const
{
    return index >= 0 && index < used ? rowTable[static_cast<size_t>(index)] : nullptr;
}

void CLogListCtrl::OnGetDispInfo(NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMLVDISPINFOA*>(header);
    LVITEMA& item = info->item;
    const tagLOGROW* row = GetRow(item.iItem);
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        const char* text = "";
        if (row)
            text = item.iSubItem == 0 ? row->timeText : item.iSubItem == 1 ? row->description : "";
        // strncpy writes no terminator when the text fills the buffer, hence the explicit one
        // after it.
        std::strncpy(item.pszText, text, static_cast<size_t>(item.cchTextMax) - 1);
        item.pszText[item.cchTextMax - 1] = '\0';
    }
    if (result)
        *result = 0;
}
