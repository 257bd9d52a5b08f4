/*
 * Tests the grid's copy, cut and paste against the real clipboard, together with the commands and
 * keys that start them. Copy results are read back as raw bytes, so the separators and the closing
 * zero are checked too. Paste input is put on the clipboard as CF_TEXT, or handed over by a small
 * data object when the block itself is unusual. The fixture fills a grid of five rows and columns
 * before each test, and the dialog around it collects the edit notices, which tests empty with
 * Take before the step they want to watch.
 */
#include "framework/Framework.h"

#include "tests/tessaly/pages/grid/GridTestDialog.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The clipboard's CF_TEXT block, read through OLE as a second program
// would: its bytes up to and with the first zero.
std::string ClipboardBytes()
{
    COleDataObject data;
    if (!data.AttachClipboard() || !data.IsDataAvailable(CF_TEXT))
        return "<none>";
    // GetGlobalData hands over a block that the caller has to free.
    HGLOBAL copy = data.GetGlobalData(CF_TEXT);
    if (!copy)
        return "<none>";
    const char* text = static_cast<const char*>(::GlobalLock(copy));
    const size_t size = ::GlobalSize(copy);
    // The search stops at the block's size, and the zero is included only if one was found: "a",
    // tab, "b" and a zero give 4 bytes, while a block without a zero would give a string without
    // one.
    const size_t length = strnlen(text, size);
    std::string bytes(text, length < size ? length + 1 : length);
    ::GlobalUnlock(copy);
    ::GlobalFree(copy);
    return bytes;
}

HGLOBAL GlobalBytes(const void* bytes, size_t size)
{
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(::GlobalLock(memory), bytes, size);
    ::GlobalUnlock(memory);
    return memory;
}

void PutTextOnClipboard(const char* text)
{
    // Not deleted here: SetClipboard passes the data source to the clipboard, and it goes when its
    // last reference is released.
    auto* source = new COleDataSource;
    // The data source takes over the block, so it must not be freed here.
    source->CacheGlobalData(CF_TEXT, GlobalBytes(text, std::strlen(text) + 1));
    source->SetClipboard();
}

// A data object that hands the reader one block of text as it stands, as
// another program's data may come: the block is the reader's to free.
class CBlockData final : public IDataObject {
public:
    explicit CBlockData(HGLOBAL block) : m_block(block) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDataObject) {
            *ppv = static_cast<IDataObject*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so references are not counted and Release must not
    // delete it. It has to outlive whatever is attached to it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (format->cfFormat != CF_TEXT || !(format->tymed & TYMED_HGLOBAL) || !m_block)
            return DV_E_FORMATETC;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = m_block;
        // With no pUnkForRelease the receiver frees the block itself. Clearing m_block then makes
        // a second GetData fail instead of handing out the same block twice.
        medium->pUnkForRelease = nullptr;
        m_block = nullptr;  // handed over
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        // Answers for the format alone, whether or not the block has already been handed over.
        return format->cfFormat == CF_TEXT && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        // COM asks for a null target device here even when the call is not implemented.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    HGLOBAL m_block;
};

class GridClipboard : public GridFixture<> {
protected:
    void SetUp() override
    {
        GridFixture<>::SetUp();
        Fill(5, 5, 24, 60);
        // Drops what has been recorded so far, so that a test sees only its own notices.
        dialog.Take();
    }
    void TearDown() override
    {
        // Lets the clipboard keep plain data and release the data source, so that no object of
        // this test stays there after the fixture.
        COleDataSource::FlushClipboard();
        GridFixture<>::TearDown();
    }
};

TEST_F(GridClipboard, CopyGivesTabsNewlinesABlankForAnEmptyCellAndOneZero)
{
    grid.SetItemText(1, 1, "a");
    grid.SetItemText(1, 2, "");
    grid.SetItemText(2, 1, "c");
    grid.SetItemText(2, 2, "d");
    grid.SetSelectedRange(1, 1, 2, 2);
    grid.OnEditCopy();
    // The length is given because a string made from the literal alone would stop before the zero:
    // seven characters and the zero make 8. The selected but empty cell (1, 2) comes out as one
    // blank.
    EXPECT_EQ(ClipboardBytes(), std::string("a\t \nc\td", 8));
    EXPECT_EQ(ClipboardBytes().back(), '\0');
}

TEST_F(GridClipboard, CopyLeavesCellsOutsideTheSelectionEmptyBetweenTabs)
{
    grid.SetItemText(1, 1, "a");
    grid.SetItemText(1, 2, "b");
    grid.SetItemText(2, 2, "d");
    grid.SetItemState(1, 1, CELL_SELECTED);
    grid.SetItemState(2, 2, CELL_SELECTED);
    grid.OnEditCopy();
    // The two selected cells span a block of two by two. Cell (1, 2) holds "b" but is not
    // selected, so nothing stands in its place, not even the blank an empty selected cell gets.
    // Five characters and the zero make 6.
    EXPECT_EQ(ClipboardBytes(), std::string("a\t\n\td", 6));
}

TEST_F(GridClipboard, NothingSelectedCopiesNothing)
{
    PutTextOnClipboard("before");
    // With no selection there is no data to offer, and the copy command then leaves the
    // clipboard's former text alone.
    EXPECT_EQ(grid.CopyTextFromGrid(), nullptr);
    grid.OnEditCopy();
    EXPECT_EQ(ClipboardBytes(), std::string("before", 7));
}

TEST_F(GridClipboard, CtrlCCopiesAndCtrlVPastes)
{
    grid.SetItemText(3, 3, "x");
    grid.SetFocusCell(3, 3);
    grid.SetSelectedRange(3, 3, 3, 3);
    BYTE state[256];
    ::GetKeyboardState(state);
    BYTE held[256];
    std::memcpy(held, state, sizeof(held));
    // A key message does not say whether Ctrl is down, so the thread's key state is changed
    // instead; 0x80 is the bit for a held key. SendMessage returns only after the grid has handled
    // the key, so the real state can be restored right away.
    held[VK_CONTROL] |= 0x80;
    ::SetKeyboardState(held);
    grid.SendMessage(WM_KEYDOWN, 'C', 1);
    ::SetKeyboardState(state);
    EXPECT_EQ(ClipboardBytes(), std::string("x", 2));

    PutTextOnClipboard("y");
    grid.SetFocusCell(1, 1);
    ::SetKeyboardState(held);
    grid.SendMessage(WM_KEYDOWN, 'V', 1);
    ::SetKeyboardState(state);
    EXPECT_EQ(grid.GetItemText(1, 1), "y");
}

TEST_F(GridClipboard, PasteFillsCellsFromTheFocusWithNoticesAroundEach)
{
    PutTextOnClipboard("1,2\n3");
    grid.SetFocusCell(1, 1);
    // Selected beforehand, so that the last check can see the paste take the selection away.
    grid.SetSelectedRange(1, 1, 1, 1);
    dialog.Take();
    grid.OnEditPaste();
    EXPECT_EQ(grid.GetItemText(1, 1), "1");
    EXPECT_EQ(grid.GetItemText(1, 2), "2");
    EXPECT_EQ(grid.GetItemText(2, 1), "3");
    EXPECT_EQ(grid.GetItemText(2, 2), "");
    // The second line has only one field, so cell (2, 2) gets neither a text nor a notice. The
    // others come in pairs, row by row.
    EXPECT_EQ(dialog.Take(), (std::vector<GridNotice>{BeginEdit(1, 1), EndEdit(1, 1), BeginEdit(1, 2),
                                                      EndEdit(1, 2), BeginEdit(2, 1), EndEdit(2, 1)}));
    EXPECT_EQ(dialog.endEditTexts, (std::vector<std::string>{"1", "2", "3"})) << "stored before each end notice";
    EXPECT_TRUE(grid.GetItemState(2, 1) & CELL_MODIFIED);
    EXPECT_FALSE(grid.IsCellSelected(1, 1)) << "a pasted cell leaves the selection";
}

TEST_F(GridClipboard, PasteSplitsFieldsTrimsThemAndKeepsEmptyLines)
{
    // Separators next to each other count as one: "a\tb,,c" fills three cells with no empty one
    // between b and c. An empty line, however, still uses up its row, which is why "e" lands in
    // the fourth.
    struct Case {
        const char* text;
        std::vector<std::vector<std::string>> expected;  // rows 1.. from column 1
    } cases[] = {
        {"a\tb,,c\n d \n\ne", {{"a", "b", "c"}, {"d", "", ""}, {"", "", ""}, {"e", "", ""}}},
        {"x\r\ny\r\n", {{"x", "", ""}, {"y", "", ""}, {"was", "", ""}}},  // the last newline ends row 2
        {"1,2,3,4,5,6", {{"1", "2", "3"}, {"", "", ""}, {"was", "", ""}}},  // past the last column: dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (int row = 1; row < 5; ++row)
            for (int col = 1; col < 5; ++col)
                grid.SetItemText(row, col, "");
        // Tells a row emptied by the paste from one it did not reach: the empty line of the first
        // case wipes "was", while the other two cases stop before row 3.
        grid.SetItemText(3, 1, "was");
        PutTextOnClipboard(c.text);
        grid.SetFocusCell(1, 1);
        grid.OnEditPaste();
        for (size_t j = 0; j < c.expected.size(); ++j)
            for (size_t k = 0; k < c.expected[j].size(); ++k)
                EXPECT_EQ(grid.GetItemText(1 + static_cast<int>(j), 1 + static_cast<int>(k)),
                          c.expected[j][k].c_str())
                    << "cell " << 1 + j << "," << 1 + k;
        // The expected rows list three columns, so the fourth is checked apart. Only the text
        // starting with '1' reaches it: six fields from column 1 fill columns 1 to 4, and 5 and 6
        // are dropped.
        EXPECT_EQ(grid.GetItemText(1, 4), c.text[0] == '1' ? "4" : "");
    }
}

TEST_F(GridClipboard, PasteLeavesAReadOnlyNeighbourAlone)
{
    grid.SetItemText(1, 2, "fixed");
    grid.SetItemState(1, 2, CELL_READONLY);
    // The field meant for the read-only cell is used up and not moved on: 2 is dropped and 3 still
    // lands in column 3.
    PutTextOnClipboard("1,2,3\n4,5,6");
    grid.SetFocusCell(1, 1);
    dialog.Take();
    grid.OnEditPaste();
    EXPECT_EQ(grid.GetItemText(1, 1), "1");
    EXPECT_EQ(grid.GetItemText(1, 2), "fixed") << "not editable: keeps its text";
    EXPECT_FALSE(grid.GetItemState(1, 2) & CELL_MODIFIED);
    EXPECT_EQ(grid.GetItemText(1, 3), "3");
    EXPECT_EQ(grid.GetItemText(2, 2), "5");
    for (const GridNotice& notice : dialog.Take())
        EXPECT_FALSE(notice.row == 1 && notice.col == 2) << "no notice for the read-only cell: " << notice;
}

// "300" pasted into a gain cell whose choices are 0 to 9 went in, and
// the panel sent its low byte (44) to the recorder: a text that is none of
// a column's choices is refused for its cell; the rest of the paste goes in.
TEST_F(GridClipboard, PasteRefusesATextThatIsNoneOfTheColumnsChoices)
{
    const char* gains[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // Only column 2 gets choices, so the letters pasted into columns 1 and 3 are accepted as they
    // are.
    grid.SetColumnOptions(2, gains, 10);
    grid.SetItemText(1, 2, "5");
    grid.SetItemText(2, 2, "6");
    PutTextOnClipboard("a,300,c\nb,7,d");
    grid.SetFocusCell(1, 1);
    dialog.Take();
    grid.OnEditPaste();
    EXPECT_EQ(grid.GetItemText(1, 1), "a");
    EXPECT_EQ(grid.GetItemText(1, 2), "5") << "300 is no gain: the cell keeps its choice";
    EXPECT_FALSE(grid.GetItemState(1, 2) & CELL_MODIFIED);
    EXPECT_EQ(grid.GetItemText(1, 3), "c") << "the rest of the paste goes in";
    EXPECT_EQ(grid.GetItemText(2, 1), "b");
    EXPECT_EQ(grid.GetItemText(2, 2), "7") << "one of the choices is taken";
    EXPECT_EQ(grid.GetItemText(2, 3), "d");
    for (const GridNotice& notice : dialog.Take())
        EXPECT_FALSE(notice.row == 1 && notice.col == 2) << "no notice for the refused cell: " << notice;
}

TEST_F(GridClipboard, PasteRefusesAReadOnlyTargetOrAGridThatIsNotEditable)
{
    PutTextOnClipboard("9");
    grid.SetItemState(1, 1, CELL_READONLY);
    grid.SetFocusCell(1, 1);
    dialog.Take();
    grid.OnEditPaste();
    EXPECT_EQ(grid.GetItemText(1, 1), "");
    // Frees the cell again, so that the second refusal can only come from the grid not being
    // editable.
    grid.SetItemState(1, 1, 0);
    grid.SetEditable(FALSE);
    grid.OnEditPaste();
    EXPECT_EQ(grid.GetItemText(1, 1), "");
    EXPECT_TRUE(dialog.Take().empty() || dialog.notices.empty());
    grid.SetEditable(TRUE);
    // Editing is on again and the target is free, so the refusal comes from the data object, which
    // is attached to nothing.
    COleDataObject none;
    EXPECT_FALSE(grid.PasteTextToGrid(tagCellRef(1, 1), &none)) << "no data: nothing";
}

TEST_F(GridClipboard, PasteReadsABlockWithoutAZeroOnlyToItsEnd)
{
    // A block of 16 digits and no zero, cut from a larger one of digits, so
    // that the memory after it holds digits too.
    const size_t size = 16;
    HGLOBAL block = ::GlobalAlloc(GMEM_FIXED, 8192);
    std::memset(::GlobalLock(block), '7', 8192);
    ::GlobalUnlock(block);
    HGLOBAL cut = ::GlobalReAlloc(block, size, 0);
    ASSERT_NE(cut, nullptr);
    // The heap must have cut the block to exactly 16 bytes; with a larger size the length expected
    // below would not hold.
    ASSERT_EQ(::GlobalSize(cut), size);
    CBlockData source(cut);
    COleDataObject data;
    // FALSE keeps the COleDataObject from releasing the source, whose lifetime belongs to this
    // test.
    data.Attach(&source, FALSE);
    ASSERT_TRUE(grid.PasteTextToGrid(tagCellRef(1, 1), &data));
    data.Detach();
    // Sixteen digits without a separator are a single field, so all of them belong in one cell.
    const CString pasted = grid.GetItemText(1, 1);
    EXPECT_EQ(static_cast<size_t>(pasted.GetLength()), size) << "the block's own bytes, nothing past them";
    for (int i = 0; i < pasted.GetLength(); ++i)
        ASSERT_EQ(pasted[i], '7') << "at " << i;
}

TEST_F(GridClipboard, CutEmptiesEditableSelectedCells)
{
    grid.SetItemText(1, 1, "a");
    grid.SetItemText(1, 2, "b");
    grid.SetItemState(1, 2, CELL_READONLY);
    grid.SetSelectedRange(1, 1, 1, 2);
    dialog.Take();
    grid.OnEditCut();
    // Cut copies the read-only cell along with the other, but empties and reports only the
    // editable one.
    EXPECT_EQ(ClipboardBytes(), std::string("a\tb", 4));
    EXPECT_EQ(grid.GetItemText(1, 1), "");
    EXPECT_EQ(grid.GetItemText(1, 2), "b");
    EXPECT_EQ(dialog.Take(), (std::vector<GridNotice>{BeginEdit(1, 1), EndEdit(1, 1)}));
    EXPECT_TRUE(grid.GetItemState(1, 1) & CELL_MODIFIED);

    grid.SetEditable(FALSE);
    // SetItemText still works on a grid that is not editable; it is the cut that has to leave the
    // text alone.
    grid.SetItemText(1, 1, "kept");
    grid.SetSelectedRange(1, 1, 1, 1);
    grid.OnEditCut();
    EXPECT_EQ(grid.GetItemText(1, 1), "kept");
}

TEST_F(GridClipboard, CommandsAndTheirStates)
{
    grid.SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL, 0);
    // Rows and columns 1 to 4 give 4 * 4 = 16 cells; row 0 and column 0 stay out of the selection.
    EXPECT_EQ(grid.GetSelectedCount(), 16);

    // Stands in for a menu item and keeps the state that the grid's update handler passes to
    // Enable.
    struct Probe : CCmdUI {
        BOOL enabled = -1;
        void Enable(BOOL on) override { enabled = on; }
    };
    auto state = [&](UINT id) {
        Probe probe;
        probe.m_nID = id;
        // FALSE stops DoUpdate from disabling a command merely because it has no handler, so a
        // disabled state comes from the grid itself.
        probe.DoUpdate(&grid, FALSE);
        return probe.enabled;
    };
    EXPECT_TRUE(state(ID_EDIT_COPY));
    EXPECT_TRUE(state(ID_EDIT_CUT));
    EXPECT_TRUE(state(ID_EDIT_SELECT_ALL));
    grid.SetEditable(FALSE);
    // All sixteen cells are still selected, so it is the lack of editing that turns Cut off.
    EXPECT_FALSE(state(ID_EDIT_CUT));
    grid.SetEditable(TRUE);
    grid.ResetSelectedRange();
    EXPECT_FALSE(state(ID_EDIT_COPY));
    PutTextOnClipboard("z");
    // The clipboard holds text and the grid is editable; what is missing is a cell to start from,
    // and setting the focus cell enables the command.
    EXPECT_FALSE(state(ID_EDIT_PASTE)) << "no focus cell";
    grid.SetFocusCell(2, 2);
    EXPECT_TRUE(state(ID_EDIT_PASTE));
    grid.SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_EQ(grid.GetItemText(2, 2), "z");
}

}  // namespace
