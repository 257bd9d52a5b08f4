// CGridCtrl: copying, cutting and pasting cell text through the OLE
// clipboard, as tab-separated text.
#include "framework/Framework.h"

#include "tessaly/pages/grid/GridCtrl.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The copied text's block grows in steps of this size.
constexpr SIZE_T kClipboardBlockStep = 4096;

// Separators of the fields of a pasted line.
constexpr const char* kFieldSeparators = "\t,\n";

// Returns an empty string for text made of blanks alone. Because the paste splits lines at '\n'
// only, the '\r' of a "\r\n" line end is still on the last field and is removed here.
std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t start = text.find_first_not_of(blanks);
    if (start == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(blanks);
    return text.substr(start, end - start + 1);
}

// The non-empty fields of a line; runs of separators count as one.
std::vector<std::string> FieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    size_t pos = 0;
    while (pos < line.size()) {
        // Skipping to the next non-separator is what merges runs: "a,,b" gives "a" and "b", so an
        // empty field between separators does not hold a column. Spaces are not separators, and a
        // field of one space survives.
        const size_t start = line.find_first_not_of(kFieldSeparators, pos);
        if (start == std::string::npos)
            break;
        size_t end = line.find_first_of(kFieldSeparators, start);
        if (end == std::string::npos)
            end = line.size();
        fields.push_back(line.substr(start, end - start));
        pos = end;
    }
    return fields;
}

}  // namespace

// Returns null when nothing is selected or memory runs out. Otherwise the caller owns the new
// source until it passes it on with SetClipboard.
COleDataSource* CGridCtrl::CopyTextFromGrid()
{
    const tagCellRange range = GetSelectedCellRange();
    if (!IsValid(range))
        return nullptr;

    std::string text;
    for (int row = range.minRow; row <= range.maxRow; ++row) {
        for (int col = range.minCol; col <= range.maxCol; ++col) {
            if (GetItemState(row, col) & CELL_SELECTED) {
                const CString cell = GetItemText(row, col);
                // An empty selected cell is written as one space, since FieldsOf would drop an
                // empty field and shift the later columns left on pasting. Trimmed turns the space
                // back into empty text.
                text += cell.IsEmpty() ? " " : static_cast<LPCSTR>(cell);
            }
            if (col != range.maxCol)
                text += '\t';
        }
        if (row != range.maxRow)
            text += '\n';
    }

    // Rounds up to whole steps with the closing zero counted: 4095 characters take 4096 bytes,
    // 4096 characters take 8192.
    const SIZE_T size = ((text.size() + 1 + kClipboardBlockStep - 1) / kClipboardBlockStep) * kClipboardBlockStep;
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, size);
    if (!memory)
        return nullptr;
    char* block = static_cast<char*>(::GlobalLock(memory));
    if (!block) {
        ::GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(block, text.c_str(), text.size() + 1);
    ::GlobalUnlock(memory);

    auto* source = new COleDataSource;
    // The source takes over the block here, so this method must not free it any more.
    source->CacheGlobalData(CF_TEXT, memory);
    return source;
}

void CGridCtrl::CutSelectedText()
{
    if (!m_bEditable)
        return;
    const tagCellRange range = GetSelectedCellRange();
    if (!IsValid(range))
        return;
    for (int row = range.minRow; row <= range.maxRow; ++row) {
        for (int col = range.minCol; col <= range.maxCol; ++col) {
            // The range is a rectangle around the selection, so the state is tested cell by cell
            // before anything is emptied.
            if (!(GetItemState(row, col) & CELL_SELECTED) || !IsCellEditable(row, col))
                continue;
            CCellData* cell = GetCell(row, col);
            SendMessageToParent(row, col, GN_BEGINEDIT);
            // The parent's GN_BEGINEDIT handler may change the grid, so the pointer is compared
            // with a fresh lookup before it is used.
            if (cell && cell == GetCell(row, col))
                EmptyCell(cell, row, col);
            SetModified(TRUE, row, col);
            SendMessageToParent(row, col, GN_ENDEDIT);
        }
    }
    Invalidate();
}

// TRUE means that the text was fetched and worked through, not that a cell changed: cells outside
// the grid, locked or refusing the value are passed over.
BOOL CGridCtrl::PasteTextToGrid(tagCellRef cell, COleDataObject* pDataObject)
{
    if (!IsValid(cell) || !IsCellEditable(cell) || !pDataObject || !pDataObject->IsDataAvailable(CF_TEXT))
        return FALSE;
    // The handle belongs to this method from here on and is freed below whether or not it could be
    // locked.
    HGLOBAL memory = pDataObject->GetGlobalData(CF_TEXT);
    if (!memory)
        return FALSE;
    std::string text;
    if (const char* block = static_cast<const char*>(::GlobalLock(memory))) {
        // Up to the first zero, and never past the block: a block without a
        // zero ends where the block ends.
        text.assign(block, strnlen(block, ::GlobalSize(memory)));
        ::GlobalUnlock(memory);
    }
    ::GlobalFree(memory);

    size_t start = 0;
    int line = 0;
    bool refused = false;
    // The test lets start equal the size, so text ending in '\n' gives one last empty line, which
    // ends the loop without touching a row.
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        const bool followed = end != std::string::npos;
        std::string lineText = text.substr(start, followed ? end - start : std::string::npos);
        // An empty line in the middle still counts as a row. As a single space it yields one
        // field, so "a\n\nb" writes a, tries to clear the cell below it, and puts b two rows under
        // a.
        if (lineText.empty()) {
            if (!followed)
                break;
            lineText = " ";
        }
        const std::vector<std::string> fields = FieldsOf(lineText);
        for (size_t k = 0; k < fields.size(); ++k) {
            const int row = cell.row + line;
            const int col = cell.col + static_cast<int>(k);
            // Each cell written is checked, not only the first: a cell that
            // is not editable keeps its text and hears nothing.
            if (!IsValid(row, col) || !IsCellEditable(row, col))
                continue;
            // Trimming comes before the choice test, so blanks around a pasted value do not make
            // it differ from a choice.
            const std::string value = Trimmed(fields[k]);
            // A column with choices takes only one of them: its cell keeps
            // what it holds, and the rest of the paste goes in.
            if (!IsColumnChoice(col, value.c_str())) {
                refused = true;
                continue;
            }
            // The parent hears of the edit before and after the change, in the same order as in
            // CutSelectedText.
            SendMessageToParent(row, col, GN_BEGINEDIT);
            SetItemText(row, col, value.c_str());
            SetModified(TRUE, row, col);
            SendMessageToParent(row, col, GN_ENDEDIT);
            SetItemState(row, col, GetItemState(row, col) & ~CELL_SELECTED);
        }
        // Counts lines, not written rows, so a line whose cells were all skipped still keeps its
        // place.
        ++line;
        if (!followed)
            break;
        start = end + 1;
    }
    if (refused)
        ::MessageBeep(MB_ICONEXCLAMATION);
    Invalidate();
    return TRUE;
}

void CGridCtrl::OnEditCopy()
{
    if (COleDataSource* source = CopyTextFromGrid())
        source->SetClipboard();
}

void CGridCtrl::OnEditCut()
{
    if (!m_bEditable)
        return;
    COleDataSource* source = CopyTextFromGrid();
    if (!source)
        return;
    // The text goes to the clipboard before the cells are emptied; without a source nothing is
    // cut. After SetClipboard the source belongs to the clipboard and is not deleted here.
    source->SetClipboard();
    CutSelectedText();
}

void CGridCtrl::OnEditPaste()
{
    if (!m_bEditable)
        return;
    // Without a valid current cell the paste starts at the first scrollable cell shown.
    const tagCellRef target = IsValid(m_idCurrentCell) ? m_idCurrentCell : GetTopLeftNonFixedCell();
    COleDataObject data;
    if (!data.AttachClipboard())
        return;
    PasteTextToGrid(target, &data);
}

void CGridCtrl::OnEditSelectAll()
{
    SelectAllCells();
}

void CGridCtrl::OnUpdateEditCopy(CCmdUI* pCmdUI)
{
    // Tests the same range as CopyTextFromGrid, so the command is disabled when there is nothing
    // to copy.
    pCmdUI->Enable(IsValid(GetSelectedCellRange()));
}

void CGridCtrl::OnUpdateEditCut(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bEditable && IsValid(GetSelectedCellRange()));
}

void CGridCtrl::OnUpdateEditPaste(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsCellEditable(m_idCurrentCell) && ::IsClipboardFormatAvailable(CF_TEXT));
}

void CGridCtrl::OnUpdateEditSelectAll(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bEnableSelection);
}
