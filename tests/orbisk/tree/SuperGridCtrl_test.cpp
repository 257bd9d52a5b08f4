/*
 * Drives the site tree grid in a real window through CSiteTreeBench and checks the resulting
 * nodes, list rows, pixels, owner messages and file writes. Fixtures build on one another: the
 * base one opens the bench, and derived ones add a drawing scene, name editing, a tree for drops,
 * a held drag pointer or a second column with a drop-down list. Input is largely posted and then
 * pumped, so a check that depends on it has to come after a click helper or a Pump. Steps that
 * need the focus run inside a CFocusTries loop, which repeats them when another program took the
 * activation, so names and counters are taken anew per try. A tree node and its list row are
 * separate things: hidden nodes have row -1, and rows shift whenever a node opens, closes or is
 * deleted.
 */
#include "framework/Framework.h"

#include "orbisk/ExploreMessages.h"
#include "support/Gtest.h"
#include "support/FocusTries.h"
#include "support/WindowCapture.h"
#include "tessaly/pages/celledit/ListCellEdit.h"
#include "tests/orbisk/tree/SiteTreeBench.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The first octet sits in the top byte, so adding a small number changes the last octet: kAddress
// + 1 is 10.0.0.6. The tests use this to give recorders different addresses.
constexpr uint32_t kAddress = 0x0A000005;  // 10.0.0.5
// The string id the grid passes to TreeMessageBox when a sibling already has the name. BoxesWith
// counts the recorded boxes by this id.
constexpr UINT kNameInUse = 62005;

// Reads the node's own child list in its stored order, so it also works for a closed node whose
// children have no rows.
std::vector<std::string> ChildTexts(CTreeItem* node)
{
    std::vector<std::string> texts;
    for (CTreeItem* child : node->children)
        texts.push_back(child->data->itemText.GetString());
    return texts;
}

// Goes by list rows and asks for the node behind each one, so it shows what is visible: children
// of a closed node are missing from the result. Every row must have a node, as the result is used
// without a check.
std::vector<std::string> RowTexts(CTreeTestGrid& grid)
{
    std::vector<std::string> texts;
    for (int row = 0; row < grid.GetItemCount(); ++row)
        texts.push_back(grid.GetTreeItemOfRow(row)->data->itemText.GetString());
    return texts;
}

// Opens the bench with the three roots, no site file and the default login slot 2. A failed Create
// in SetUp is fatal, so the test body does not run. The bench is declared before the reference
// because members are initialised in that order and grid refers into it.
class SuperGridCtrl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bench.Create(true)); }
    CSiteTreeBench bench;
    CTreeTestGrid& grid = bench.grid;
};

// ---- Nodes and rows ----

TEST_F(SuperGridCtrl, FoldersComeFirstThenTheRestInByteOrder)
{
    CTreeItem* folder = bench.AddFolder(grid.userRoot, "F");
    bench.AddRecorder(folder, "b", kAddress, 1);
    bench.AddRecorder(folder, "A", kAddress + 1, 2);
    bench.AddFolder(folder, "c");
    // The folder "c" comes first although it was added last and its byte is the highest. The two
    // recorders follow by byte value, 'A' (0x41) before 'b' (0x62), whatever the order they were
    // added in.
    EXPECT_EQ(ChildTexts(folder), (std::vector<std::string>{"c", "A", "b"}));
    bench.ShowAll();
    // Seven rows: the user root, its folder, the folder's three children, then the two other
    // roots, which are still empty.
    EXPECT_EQ(RowTexts(grid), (std::vector<std::string>{"List of DVRs", "F", "c", "A", "b", "Local Area DVR", "NLX"}));
}

TEST_F(SuperGridCtrl, ASiblingsNameUnderTheUserRootIsRefusedWithItsMessage)
{
    ASSERT_NE(bench.AddFolder(grid.userRoot, "Hall"), nullptr);
    // The refusal shows in three places: the null result, one message box, and a child count that
    // stays at 1.
    EXPECT_EQ(bench.AddFolder(grid.userRoot, "Hall"), nullptr);
    EXPECT_EQ(grid.BoxesWith(kNameInUse), 1);
    EXPECT_EQ(grid.userRoot->children.size(), 1u);
    // A channel node with a clashing name is refused without a word.
    CTreeItem* recorder = bench.AddRecorder(grid.userRoot, "Gate", kAddress, 1);
    // The item is allocated here and handed to InsertItem. On success the tree holds it as the
    // node's data, so this one is not deleted in the test.
    auto* channel = new CItemInfo;
    channel->SetItemText("CH01");
    channel->channelNo = 1;
    ASSERT_NE(grid.InsertItem(recorder, channel, false), nullptr);
    auto* again = new CItemInfo;
    again->SetItemText("CH01");
    again->channelNo = 1;
    EXPECT_EQ(grid.InsertItem(recorder, again, false), nullptr);
    // InsertItem returned null, so the item was not taken over and still belongs to the caller.
    delete again;
    EXPECT_EQ(grid.BoxesWith(kNameInUse), 1);
}

TEST_F(SuperGridCtrl, SameAddressesUnderTheLocalAreaRootAreNumbered)
{
    // Two different devices, told apart by MAC and serial, that report the same address. Under the
    // local area root the address is the name, so without the numbering they would clash.
    RES_DISCOVER_IVREL first = MakeAnswer(kAddress, 1, 0, "A1");
    RES_DISCOVER_IVREL second = MakeAnswer(kAddress, 2, 0, "A2");
    CTreeItem* a = grid.InsertIvrelNodeOfListCtrl(grid.lanRoot, &first);
    CTreeItem* b = grid.InsertIvrelNodeOfListCtrl(grid.lanRoot, &second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a->data->itemText, "10.0.0.5");
    EXPECT_STREQ(b->data->itemText, "10.0.0.5(2)");
    EXPECT_EQ(grid.BoxesWith(kNameInUse), 0);
}

TEST_F(SuperGridCtrl, CollapsingClosesSubFoldersAndRestoreExpandedReopensMarkedOnes)
{
    CTreeItem* outer = bench.AddFolder(grid.userRoot, "Outer");
    CTreeItem* inner = bench.AddFolder(outer, "Inner");
    bench.AddRecorder(inner, "Cam", kAddress, 1);
    bench.ShowAll();
    // The mark belongs to the item's data and is separate from the node's collapsed state. This is
    // what lets a folder be shown closed now and be reopened later.
    grid.SetExpandedMark(inner->data, true);
    // Three roots plus Outer, Inner and Cam.
    ASSERT_EQ(grid.GetItemCount(), 6);

    grid.CollapseItem(outer);
    EXPECT_TRUE(outer->collapsed);
    EXPECT_EQ(grid.GetRowOfItem(inner), -1);
    // Closing Outer takes away the rows of Inner and Cam, leaving the three roots and Outer.
    EXPECT_EQ(grid.GetItemCount(), 4);

    grid.ExpandItem(outer, grid.GetRowOfItem(outer));
    EXPECT_TRUE(inner->collapsed) << "the sub-folder shows closed";
    // Opening Outer brings back Inner's row alone. Cam stays hidden, because Inner was closed
    // together with its parent.
    EXPECT_EQ(grid.GetItemCount(), 5);
    // Looks for marked nodes below Outer and opens them. Inner kept its mark through the collapse,
    // so Cam's row returns and the count is 6 again.
    grid.RestoreExpanded(outer);
    EXPECT_FALSE(inner->collapsed);
    EXPECT_EQ(grid.GetItemCount(), 6);
    EXPECT_EQ(inner->data->image, CSuperGridCtrl::kImageFolderOpen);
    // Rows and nodes still match one to one.
    for (int row = 0; row < grid.GetItemCount(); ++row)
        EXPECT_EQ(grid.GetTreeItemOfRow(row)->row, row);
}

TEST_F(SuperGridCtrl, CountsRecordersButNotChannelsAndDeletesAllChannels)
{
    CTreeItem* folder = bench.AddFolder(grid.userRoot, "F");
    CTreeItem* one = bench.AddRecorder(folder, "One", kAddress, 1);
    CTreeItem* two = bench.AddRecorder(folder, "Two", kAddress + 1, 2);
    CTreeItem* three = bench.AddRecorder(grid.userRoot, "Three", kAddress + 2, 3);
    // Gives two of the three recorders four channels each. A count that took channels for
    // recorders would come to 11 instead of 3.
    for (int ch = 1; ch <= 4; ++ch) {
        grid.InsertChNodeOfListCtrl(one, one->data, ch, "");
        grid.InsertChNodeOfListCtrl(two, two->data, ch, "");
    }
    EXPECT_EQ(grid.CountRecorders(grid.userRoot), 3);

    for (int ch = 1; ch <= 16; ++ch)
        grid.InsertChNodeOfListCtrl(three, three->data, ch, "");
    // The channels need rows of their own before the deletion, otherwise the row count could not
    // drop by 16.
    bench.ShowAll();
    ASSERT_EQ(three->children.size(), 16u);
    const int rows = grid.GetItemCount();
    grid.DeleteChildNodes(three);
    EXPECT_TRUE(three->children.empty());
    EXPECT_EQ(grid.GetItemCount(), rows - 16);
    EXPECT_EQ(grid.CountRecorders(grid.userRoot), 3);
}

TEST_F(SuperGridCtrl, DeletingTheLastRowSelectsTheRowAbove)
{
    CTreeItem* a = bench.AddRecorder(grid.lanRoot, "A", kAddress, 1);
    bench.ShowAll();
    ASSERT_NE(a, nullptr);
    // Taken before the deletion, since the row count shrinks by one. The last row here is the
    // "NLX" root, below the recorder "A", so the selection is expected to land on "A".
    const int last = grid.GetItemCount() - 1;
    CTreeItem* lastNode = grid.GetTreeItemOfRow(last);
    grid.DeleteNode(lastNode, last, true);
    EXPECT_EQ(grid.GetSelectedRow(), last - 1);
    EXPECT_EQ(grid.currentNode, grid.GetTreeItemOfRow(last - 1));
}

TEST_F(SuperGridCtrl, TheWalkKeepsNoStateBetweenCalls)
{
    CTreeItem* f = bench.AddFolder(grid.userRoot, "F");
    CTreeItem* a = bench.AddRecorder(f, "A", kAddress, 1);
    CTreeItem* b = bench.AddRecorder(grid.userRoot, "B", kAddress + 1, 2);
    // With the folder closed, the two forms of the walk differ: the plain one still enters it, and
    // the one with true as third argument goes past it.
    grid.CollapseItem(f);
    // Two walks interleaved give what each gives alone.
    CTreeItem* first = grid.GetNextTreeItem(grid.userRoot, f);
    CTreeItem* other = grid.GetNextTreeItem(grid.userRoot, a);
    EXPECT_EQ(first, a);
    EXPECT_EQ(other, b);
    // The end of the walk is reported by returning the node that was passed in, not null. A loop
    // over the tree has to compare the result with its current node to stop.
    EXPECT_EQ(grid.GetNextTreeItem(grid.userRoot, b), b) << "nothing follows the last node";
    EXPECT_EQ(grid.GetNextTreeItem(grid.userRoot, f, true), b) << "a collapsed folder is passed over";
}

// ---- Drawing ----

class SuperGridCtrlDrawing : public SuperGridCtrl {
protected:
    // Builds a closed folder with one child, so that it has an expand box with a plus, and a
    // recorder sorted after it, so that the folder is not the last child and its line runs on. The
    // base SetUp comes first because it creates the window.
    void SetUp() override
    {
        SuperGridCtrl::SetUp();
        folder = bench.AddFolder(grid.userRoot, "Folder");
        bench.AddRecorder(folder, "Inside", kAddress, 1);
        bench.AddRecorder(grid.userRoot, "Zeta", kAddress + 1, 2);
        bench.ShowAll();
        grid.CollapseItem(folder);
        grid.Invalidate();
        grid.UpdateWindow();
    }
    // Paints at once before taking the picture. Without RDW_UPDATENOW the painting would wait for
    // the message loop, and the shot would show the state before the last change.
    bool Capture()
    {
        grid.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return shot.Capture(grid.m_hWnd) != FALSE;
    }
    CTreeItem* folder = nullptr;
    CWindowCapture shot;
};

TEST_F(SuperGridCtrlDrawing, ExpandBoxLinesAndPlusLieAtTheirPlaces)
{
    const int row = bench.Row(folder);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(Capture());
    const CRect rowRect = bench.RowRect(row);
    const int W = grid.imageWidth, H = grid.imageHeight;
    // The expected places are computed from the row's rectangle and the grid's image size, so the
    // checks hold for whatever font and image sizes the window has.
    const CExpandBox box = ExpandBoxAt(folder->indent, W, H, rowRect.left, rowRect.top, rowRect.bottom);
    // The connecting lines and the box outline are greys only 6 steps apart per channel, so the
    // comparisons have to be exact to tell one from the other.
    const COLORREF line = RGB(192, 192, 192), outline = RGB(198, 198, 198), sign = RGB(0, 0, 0);
    // The box: outline, white inside, a plus (collapsed) in black.
    EXPECT_EQ(shot.Pixel(box.left, box.top), outline) << shot.SaveForFailure("tree_box");
    EXPECT_EQ(shot.Pixel(box.left + box.width - 1, box.top + box.height - 1), outline);
    EXPECT_EQ(shot.Pixel(box.left + 1, box.top + 1), RGB(255, 255, 255));
    EXPECT_EQ(shot.Pixel(box.centreX, box.centreY), sign);
    EXPECT_EQ(shot.Pixel(box.centreX - 2, box.centreY), sign);
    EXPECT_EQ(shot.Pixel(box.centreX + 2, box.centreY), sign);
    EXPECT_EQ(shot.Pixel(box.centreX, box.centreY - 2), sign) << "a plus: the vertical stroke";
    EXPECT_EQ(shot.Pixel(box.centreX, box.centreY + 2), sign);
    EXPECT_NE(shot.Pixel(box.centreX + 3, box.centreY), sign) << "the end point is not drawn";
    // The folder has a later sibling: its level's line runs through the row.
    const int x = TreeLineX(folder->indent, W, rowRect.left);
    EXPECT_EQ(shot.Pixel(x, rowRect.top), line);
    // A rectangle's bottom is exclusive, so the row's last pixel line is bottom - 1. Top and
    // bottom together show that the line joins the rows above and below without a gap.
    EXPECT_EQ(shot.Pixel(x, rowRect.bottom - 1), line);
    // The last child ("Zeta") draws its line down to the middle only, then
    // across to its image.
    const int last = bench.Row(bench.Node("Zeta"));
    // Zeta is a sibling of the folder and has the same indent, so the x of the folder's line is
    // used for its row too.
    const CRect lastRect = bench.RowRect(last);
    const int yc = TreeLineY(W, H, lastRect.top, lastRect.bottom);
    EXPECT_EQ(shot.Pixel(x, lastRect.top), line);
    EXPECT_EQ(shot.Pixel(x, yc), line);
    EXPECT_NE(shot.Pixel(x, lastRect.bottom - 1), line);
    EXPECT_EQ(shot.Pixel(x + 4, yc), line) << "across to the image";
}

TEST_F(SuperGridCtrlDrawing, AnExpandedNodeShowsAMinusAndJoinsItsChildsLine)
{
    const int row = bench.Row(folder);
    // The child gets its row directly below the folder's, which is why row + 1 is read further
    // down.
    grid.ExpandItem(folder, row);
    ASSERT_TRUE(Capture());
    const CRect rowRect = bench.RowRect(row);
    const int W = grid.imageWidth, H = grid.imageHeight;
    const CExpandBox box = ExpandBoxAt(folder->indent, W, H, rowRect.left, rowRect.top, rowRect.bottom);
    EXPECT_EQ(shot.Pixel(box.centreX - 2, box.centreY), RGB(0, 0, 0)) << shot.SaveForFailure("tree_minus");
    // White is checked rather than just "not black": the pixel lies inside the box, whose
    // background must show where a plus would have its vertical stroke.
    EXPECT_EQ(shot.Pixel(box.centreX, box.centreY - 2), RGB(255, 255, 255)) << "a minus has no vertical stroke";
    // The child's line starts at its row's top, below the box.
    const int x = TreeLineX(folder->indent, W, rowRect.left) + W;
    const CRect childRect = bench.RowRect(row + 1);
    EXPECT_EQ(shot.Pixel(x, childRect.top), RGB(192, 192, 192)) << "the line down to the first child";
}

TEST_F(SuperGridCtrlDrawing, TheSelectedRowsFocusCellIsTheTreesColour)
{
    const int row = bench.Row(bench.Node("Zeta"));
    grid.SelectRow(row);
    grid.focusColumn = 0;
    ASSERT_TRUE(Capture());
    const CRect rowRect = bench.RowRect(row);
    // Leaves out the indent and the node's image, which are not filled with the focus colour. For
    // an indent of 1 and images 16 wide, the label begins 2 * 16 + 2 = 34 pixels into the row.
    CRect label(rowRect.left + (grid.GetTreeItemOfRow(row)->indent + 1) * grid.imageWidth + 2, rowRect.top,
                rowRect.left + grid.GetColumnWidth(0), rowRect.bottom);
    const int all = label.Width() * label.Height();
    // The text is drawn over the fill in another colour, so more than half of the area is asked
    // for, not the whole of it.
    EXPECT_GT(shot.CountColor(label, RGB(20, 30, 112)), all / 2) << shot.SaveForFailure("tree_focus");
    // An unselected row has none of it.
    const CRect other = bench.RowRect(bench.Row(folder));
    EXPECT_EQ(shot.CountColor(other, RGB(20, 30, 112)), 0);
}

TEST_F(SuperGridCtrlDrawing, LabelsThatDoNotFitEndInDots)
{
    CClientDC dc(&grid);
    // A new device context starts with the system font. The widths measured below have to come
    // from the font the grid uses.
    dc.SelectObject(grid.GetFont());
    const CString longName = "Warehouse north entrance camera";
    const CString cut = grid.TrimTextToWidth(&dc, longName, 80, 2);
    ASSERT_GT(cut.GetLength(), 3);
    EXPECT_STREQ(cut.Right(3), "...");
    // Found at position 0 means that what stands before the dots is an unchanged beginning of the
    // name.
    EXPECT_EQ(longName.Find(cut.Left(cut.GetLength() - 3)), 0);
    EXPECT_LT(dc.GetTextExtent(cut.Left(cut.GetLength() - 3)).cx + dc.GetTextExtent("...").cx + 2, 80);
    // The first character is kept even when there is no room for it: 3 pixels hold neither the
    // letter nor the dots, and the result is still "W...".
    EXPECT_STREQ(grid.TrimTextToWidth(&dc, "W", 3, 2), "W...");
    EXPECT_STREQ(grid.TrimTextToWidth(&dc, "Hall", 200, 2), "Hall");
    // The row keeps its whole name whatever is shown.
    CTreeItem* node = bench.AddRecorder(grid.userRoot, longName, kAddress + 9, 9);
    // A column 90 pixels wide is too narrow for the name, so the drawing has to shorten it. The
    // check after it makes sure the shortened text does not find its way back into the item.
    grid.SetFirstColumn(90);
    ASSERT_TRUE(Capture());
    EXPECT_STREQ(node->data->itemText, longName);
}

// The list asks for its rows' height when its size changes.
TEST_F(SuperGridCtrl, RowsAreAsHighAsTheFontWithItsLeadingAndFourPixels)
{
    bench.AddRecorder(grid.userRoot, "A", kAddress, 1);
    bench.ShowAll();
    CFont font;
    LOGFONTA spec = {};
    // A negative height asks for the character height without the leading. The value is large
    // enough to make the text taller than the images, so that the font and not the image decides
    // the row's height.
    spec.lfHeight = -26;
    lstrcpyA(spec.lfFaceName, "Tahoma");
    ASSERT_TRUE(font.CreateFontIndirect(&spec));
    grid.SetFont(&font);
    TEXTMETRICA metrics = {};
    {
        CClientDC dc(&grid);
        CFont* old = dc.SelectObject(&font);
        ::GetTextMetricsA(dc.m_hDC, &metrics);
        dc.SelectObject(old);
    }
    ASSERT_GT(metrics.tmHeight, grid.imageHeight);
    CRect frame;
    grid.GetWindowRect(&frame);
    // One pixel more in width is enough of a size change to make the list ask for the row height
    // again. Setting the font alone is not relied on here.
    grid.SetWindowPos(nullptr, 0, 0, frame.Width() + 1, frame.Height(), SWP_NOMOVE | SWP_NOZORDER);
    bench.PumpFor(30);
    EXPECT_EQ(bench.RowRect(0).Height(), metrics.tmHeight + metrics.tmExternalLeading + 4);
    // The font is a local object and is deleted at the end of this test, while the grid lives on
    // in the fixture. The grid has to let go of it first.
    grid.SetFont(nullptr, FALSE);
}

// ---- Mouse ----

TEST_F(SuperGridCtrl, ASlowSecondClickOpensTheNameEditorAfterItsDelay)
{
    CListCellEdit* editor = nullptr;
    DWORD waited = 0;
    std::string name;
    // A try may leave an editor open from the one before, so that is destroyed first. The try's
    // number goes into the name and the address, since the user root would refuse a name used by
    // an earlier try.
    for (CFocusTries tries(bench.host, bench.host.deactivations); tries.Next();) {
        if (CListCellEdit* left = grid.GetNameEditor())
            left->DestroyWindow();
        name = "Gate" + std::to_string(tries.Tries());
        CTreeItem* node = bench.AddRecorder(grid.userRoot, name.c_str(), kAddress + uint32_t(tries.Tries()), 1);
        bench.ShowAll();
        const int row = bench.Row(node);
        bench.Click(bench.LabelPoint(row));
        ASSERT_EQ(grid.currentNode, node);
        // The first click selects the node and opens nothing. It takes a second click on the node
        // that is already current to ask for the editor.
        EXPECT_EQ(grid.GetDlgItem(CSuperGridCtrl::kNameEditorId), nullptr);
        // The time is taken before the second click is posted, so the measured wait includes the
        // whole delay of the editor's timer.
        const DWORD start = ::GetTickCount();
        bench.Click(bench.LabelPoint(row));
        bench.Pump([&] { return grid.GetNameEditor() != nullptr; });
        waited = ::GetTickCount() - start;
        editor = grid.GetNameEditor();
    }
    ASSERT_NE(editor, nullptr);
    EXPECT_GE(waited, 290u) << "the editor waits for its timer";
    EXPECT_EQ(editor->GetDlgCtrlID(), static_cast<int>(CSuperGridCtrl::kNameEditorId));
    // The grid's own limit applies, because editLimit is 0 in this test.
    EXPECT_EQ(editor->GetLimitText(), 24u);
    CString text;
    editor->GetWindowText(text);
    EXPECT_EQ(std::string(text.GetString()), name);
}

TEST_F(SuperGridCtrl, ADoubleClickHandsTheRecorderOverAndOpensNoEditor)
{
    CTreeItem* node = bench.AddRecorder(grid.userRoot, "Gate", kAddress, 1);
    bench.ShowAll();
    const int row = bench.Row(node);
    bench.Click(bench.LabelPoint(row));
    bench.DoubleClick(bench.LabelPoint(row));
    ASSERT_TRUE(bench.Pump([&] { return !bench.host.handedOver.empty(); }));
    // The owner receives the node's own item, the same pointer, and not a copy of it.
    EXPECT_EQ(bench.host.handedOver[0], node->data);
    // Waits longer than the editor's delay. If the double click had left the timer running, the
    // editor would open within this time and the next check would fail.
    bench.PumpFor(450);
    EXPECT_EQ(grid.GetNameEditor(), nullptr);
}

// A double click on a folder's label opens or closes it like its box, and
// brings the rows it changed into view.
TEST_F(SuperGridCtrl, ADoubleClickedFolderOpensToItsLastChildAndClosesToTheTop)
{
    // "F00" to "F29" fill rows 1 to 30 below the user root, and "Last" sorts after them into row
    // 31. That makes the list long enough to scroll.
    for (int i = 0; i < 30; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "F%02d", i);
        bench.AddFolder(grid.userRoot, name);
    }
    CTreeItem* last = bench.AddFolder(grid.userRoot, "Last");
    for (int i = 0; i < 6; ++i)
        bench.AddRecorder(last, ("Cam" + std::to_string(i)).c_str(), kAddress + uint32_t(i), uint8_t(i + 1));
    bench.ShowAll();
    grid.CollapseItem(last);
    const int row = bench.Row(last);
    // The clicks go to points in the window, so the row must be scrolled into sight before its
    // label point is worked out.
    grid.EnsureVisible(row, FALSE);
    const int perPage = grid.GetCountPerPage();
    ASSERT_GT(row, perPage) << "the list is scrolled";
    bench.Click(bench.LabelPoint(row));
    bench.DoubleClick(bench.LabelPoint(row));
    ASSERT_FALSE(last->collapsed);
    EXPECT_TRUE(last->data->expanded);
    const int lastChild = bench.Row(last->children.back());
    // The six recorders take the rows right below the folder: with the folder in row 31, the last
    // one is in row 37.
    EXPECT_EQ(lastChild, row + 6);
    EXPECT_LE(grid.GetTopIndex(), lastChild);
    // The page covers the rows from the top index up to, but not including, top index plus page
    // size. Both checks together place the last child inside it.
    EXPECT_GT(grid.GetTopIndex() + perPage, lastChild) << "its last child is in view";
    EXPECT_TRUE(bench.host.handedOver.empty());

    // The point is worked out again because opening the folder may have scrolled the list, and the
    // old point would then lie on another row.
    bench.DoubleClick(bench.LabelPoint(bench.Row(last)));
    EXPECT_TRUE(last->collapsed);
    EXPECT_EQ(grid.GetTopIndex(), 0) << "row 0 is brought into view";
    EXPECT_TRUE(bench.host.handedOver.empty());
}

TEST_F(SuperGridCtrl, AClickOnTheExpandBoxTogglesTheFolder)
{
    CTreeItem* f = bench.AddFolder(grid.userRoot, "F");
    bench.AddRecorder(f, "Cam", kAddress, 1);
    bench.ShowAll();
    grid.CollapseItem(f);
    ASSERT_TRUE(f->collapsed);
    bench.Click(bench.BoxPoint(bench.Row(f)));
    EXPECT_FALSE(f->collapsed);
    // A click changes both states, the node's collapsed flag and the mark kept in the item's data.
    // The two run opposite to each other: an open folder has collapsed false and expanded true.
    EXPECT_TRUE(f->data->expanded);
    EXPECT_EQ(f->data->image, CSuperGridCtrl::kImageFolderOpen);
    bench.Click(bench.BoxPoint(bench.Row(f)));
    EXPECT_TRUE(f->collapsed);
    EXPECT_FALSE(f->data->expanded);
}

TEST_F(SuperGridCtrl, AChannelClickTogglesItsImageAndLendsTheRecord)
{
    CTreeItem* recorder = bench.AddRecorder(grid.userRoot, "Gate", 0x0A000007, 0x42, "SN77");
    SetField(recorder->data->phone, sizeof recorder->data->phone, "+351 21 000 0000");
    recorder->data->port3 = 8405;
    grid.InsertChNodeOfListCtrl(recorder, recorder->data, 3, "");
    CTreeItem* channel = recorder->children[0];
    bench.ShowAll();
    const int row = bench.Row(channel);
    ASSERT_GE(row, 0);
    bench.Click(bench.LabelPoint(row));
    EXPECT_EQ(channel->data->image, CSuperGridCtrl::kImageChannelOn);
    const tagOwnerMessage* m = bench.host.Last(WM_TREE_ITEM_CLICK);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->lParam, 0);
    // The owner's copy of the lent record is checked by byte offset, so a field that moved or
    // changed its size is noticed even if the struct still compiles.
    ASSERT_EQ(m->record.size(), 360u);
    const uint8_t* r = m->record.data();
    // Copies four bytes out instead of casting the pointer, because the buffer is plain bytes and
    // gives no right to read it as a uint32_t.
    auto u32 = [r](size_t at) {
        uint32_t v;
        std::memcpy(&v, r + at, 4);
        return v;
    };
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 0), "CH03");
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 130), "SN77");
    EXPECT_EQ(u32(156), 0u) << "a channel click carries no address number";
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 160), "10.0.0.7") << "but the recorder's address text";
    EXPECT_EQ(r[288 + 5], 0x42);
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 294), "+351 21 000 0000");
    EXPECT_EQ(r[342], 0);
    // The recorder's port3, set above to 8405, appears twice in the record, at 344 and at 348.
    EXPECT_EQ(u32(344), 8405u);
    EXPECT_EQ(u32(348), 8405u);
    EXPECT_EQ(u32(352), 3u);
    EXPECT_EQ(r[356], 1) << "switched on";

    bench.Click(bench.LabelPoint(row));
    EXPECT_EQ(channel->data->image, CSuperGridCtrl::kImageChannelOff);
    ASSERT_EQ(bench.host.Count(WM_TREE_ITEM_CLICK), 2);
    // The message is asked for again rather than read through m: the host has recorded another one
    // since, and this check is about the newer record.
    EXPECT_EQ(bench.host.Last(WM_TREE_ITEM_CLICK)->record[356], 0) << "switched off";
}

TEST_F(SuperGridCtrl, ARecorderClickTellsWhetherItsImageWasHit)
{
    CTreeItem* node = bench.AddRecorder(grid.userRoot, "Gate", kAddress, 1, "SN1");
    bench.ShowAll();
    const int row = bench.Row(node);
    // The same recorder is clicked twice, on its image and then on its label. lParam alone carries
    // the difference, 1 for the image and 0 for the label.
    bench.Click(bench.ImagePoint(row));
    ASSERT_EQ(bench.host.Count(WM_TREE_ITEM_CLICK), 1);
    EXPECT_EQ(bench.host.Last(WM_TREE_ITEM_CLICK)->lParam, 1);
    bench.Click(bench.LabelPoint(row));
    EXPECT_EQ(bench.host.Last(WM_TREE_ITEM_CLICK)->lParam, 0);
    const uint8_t* r = bench.host.Last(WM_TREE_ITEM_CLICK)->record.data();
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 160), "10.0.0.5");
}

TEST_F(SuperGridCtrl, UpAndDownKeysDoNotMoveTheSelection)
{
    bench.AddRecorder(grid.userRoot, "A", kAddress, 1);
    bench.ShowAll();
    grid.SetFocus();
    // Row 1 is the recorder "A", with rows above and below it, so neither key would be stopped by
    // an end of the list.
    grid.SelectRow(1);
    grid.PostMessage(WM_KEYDOWN, VK_DOWN, 1);
    // Up is posted twice against one Down. If the keys worked, the selection would go 1, 2, 1, 0
    // and end on row 0; with one of each it would come back to 1 and the test would prove nothing.
    grid.PostMessage(WM_KEYDOWN, VK_UP, 1);
    grid.PostMessage(WM_KEYDOWN, VK_UP, 1);
    bench.PumpFor(60);
    EXPECT_EQ(grid.GetSelectedRow(), 1);
}

// ---- Name editing ----

// The name editor ends when it loses the focus: each test's steps are a
// try (support/FocusTries.h), made on a node of its own, again when another
// program took the activation meanwhile.
class SuperGridCtrlNameEdit : public SuperGridCtrl {
protected:
    // A recorder of this try, its editor open; null when the editor did
    // not stay open.
    CListCellEdit* OpenEditorOnNew(const CFocusTries& tries, const char* serial = "")
    {
        if (CListCellEdit* left = grid.GetNameEditor())
            left->DestroyWindow();
        // The grid must have given up the old editor first. Otherwise the wait for the new one
        // further down would be satisfied at once by the old one.
        bench.Pump([&] { return EditorGone(); });
        name = "Gate" + std::to_string(tries.Tries());
        node = bench.AddRecorder(grid.userRoot, name.c_str(), kAddress + uint32_t(tries.Tries()),
                                 uint8_t(tries.Tries()), serial);
        if (!node)
            return nullptr;
        bench.ShowAll();
        const int row = bench.Row(node);
        bench.Click(bench.LabelPoint(row));
        bench.Click(bench.LabelPoint(row));
        bench.Pump([&] { return grid.GetNameEditor() != nullptr; });
        // The counters are read once the editor is there, so adding the node and clicking it are
        // not counted. The tests then compare with these values plus what ending the edit should
        // add.
        writes = bench.storage.Writes();
        notices = bench.host.endLabelNotices;
        renames = bench.host.Count(WM_RENAME_DVR);
        boxes = grid.BoxesWith(kNameInUse);
        // Asked again instead of trusting the wait above: the editor ends when it loses the focus,
        // and the wait may also have run out. Callers have to handle null.
        return grid.GetNameEditor();
    }
    bool EditorGone() { return grid.GetNameEditor() == nullptr; }
    void Type(CListCellEdit* editor, const std::string& text)
    {
        // The characters are queued and reach the editor when the messages are pumped. A key
        // posted after Type therefore arrives behind the text. The cast keeps characters above
        // 0x7F from turning into negative values.
        for (char c : text)
            editor->PostMessage(WM_CHAR, static_cast<unsigned char>(c), 1);
    }

    CTreeItem* node = nullptr;
    std::string name;
    // These four hold the counts from the moment the latest try's editor opened. They start again
    // with each try, so messages and writes from an abandoned try do not spoil the comparison.
    int writes = 0;
    int notices = 0;
    int renames = 0;
    int boxes = 0;
};

TEST_F(SuperGridCtrlNameEdit, EscapeGivesNoTextButStillRewritesTheFile)
{
    bool opened = false;
    for (CFocusTries tries(bench.host, bench.host.deactivations); tries.Next();) {
        CListCellEdit* editor = OpenEditorOnNew(tries);
        opened = editor != nullptr;
        // On a failed try, continue goes back to Next, which decides about another one. opened
        // keeps the result of the last try, and the checks after the loop rest on it.
        if (!opened)
            continue;
        // Changes the text before Escape, so that the unchanged name afterwards shows the typed
        // text was really dropped.
        Type(editor, "X");
        editor->PostMessage(WM_KEYDOWN, VK_ESCAPE, 1);
        ASSERT_TRUE(bench.Pump([&] { return EditorGone(); }));
    }
    ASSERT_TRUE(opened);
    EXPECT_EQ(node->data->itemText.GetString(), name);
    EXPECT_EQ(bench.host.endLabelNotices, notices + 1);
    EXPECT_EQ(bench.host.Count(WM_RENAME_DVR), renames);
    EXPECT_EQ(bench.storage.Writes(), writes + 1) << "the file is rewritten";
}

TEST_F(SuperGridCtrlNameEdit, ANewNameIsSortedInToldAndWritten)
{
    // "Mid" lies between the names before and after the edit: "Gate1" sorts before it and "Zoo1"
    // after it, so the node has to change its place among its siblings.
    bench.AddRecorder(grid.userRoot, "Mid", kAddress + 20, 20);
    bool opened = false;
    for (CFocusTries tries(bench.host, bench.host.deactivations); tries.Next();) {
        CListCellEdit* editor = OpenEditorOnNew(tries, "SN5");
        opened = editor != nullptr;
        if (!opened)
            continue;
        // Selects the whole text, so the first typed character replaces the old name instead of
        // being added to it.
        editor->SetSel(0, -1);
        Type(editor, "Zoo" + std::to_string(tries.Tries()));
        editor->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
        ASSERT_TRUE(bench.Pump([&] { return EditorGone(); }));
        // Updated once the edit has ended, so the checks below look for the new name that belongs
        // to the try that counted.
        name = "Zoo" + std::to_string(tries.Tries());
    }
    ASSERT_TRUE(opened);
    EXPECT_EQ(node->data->itemText.GetString(), name);
    EXPECT_EQ(ChildTexts(grid.userRoot).back(), name) << "sorted in after Mid";
    ASSERT_EQ(bench.host.Count(WM_RENAME_DVR), renames + 1);
    EXPECT_EQ(bench.host.Last(WM_RENAME_DVR)->itemText, name);
    EXPECT_EQ(bench.host.Last(WM_RENAME_DVR)->serial, "SN5");
    // The node moved to another row, and the selection has to move with it rather than stay on the
    // old row number.
    EXPECT_EQ(grid.GetTreeItemOfRow(grid.GetSelectedRow()), node);
    EXPECT_EQ(bench.storage.Writes(), writes + 1);
}

TEST_F(SuperGridCtrlNameEdit, ASiblingsNameIsRefusedAndNothingIsWritten)
{
    bench.AddRecorder(grid.userRoot, "Hall", kAddress + 20, 20);
    bool opened = false;
    for (CFocusTries tries(bench.host, bench.host.deactivations); tries.Next();) {
        CListCellEdit* editor = OpenEditorOnNew(tries);
        opened = editor != nullptr;
        if (!opened)
            continue;
        editor->SetWindowText("Hall");
        editor->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
        ASSERT_TRUE(bench.Pump([&] { return EditorGone(); }));
    }
    ASSERT_TRUE(opened);
    // One box more than when the editor opened. Earlier tries may have been refused too, so the
    // total count would not do.
    EXPECT_EQ(grid.BoxesWith(kNameInUse), boxes + 1);
    EXPECT_EQ(node->data->itemText.GetString(), name);
    EXPECT_EQ(bench.storage.Writes(), writes) << "a refused name writes nothing";
    EXPECT_EQ(bench.host.Count(WM_RENAME_DVR), renames);
}

// One form's limit and the length that must come out. The test types one character more than
// accepted: for {0, 24} it types 25 and expects a name of 24, for {16, 16} it types 17 and expects
// 16.
struct EditLimitCase {
    int formLimit;  // 0: the site tree's own (24)
    size_t accepted;
};

class SuperGridCtrlEditLimit : public SuperGridCtrlNameEdit, public ::testing::WithParamInterface<EditLimitCase> {};

TEST_P(SuperGridCtrlEditLimit, TheCharacterPastTheFormsLimitIsRefused)
{
    // Goes through CTreeTestGrid's NameEditLimit, which falls back to the grid's own limit for 0.
    // It is set before the editor opens.
    grid.editLimit = GetParam().formLimit;
    bool opened = false;
    for (CFocusTries tries(bench.host, bench.host.deactivations); tries.Next();) {
        CListCellEdit* editor = OpenEditorOnNew(tries);
        opened = editor != nullptr;
        if (!opened)
            continue;
        editor->SetSel(0, -1);
        Type(editor, std::string(GetParam().accepted + 1, 'n'));
        editor->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
        ASSERT_TRUE(bench.Pump([&] { return EditorGone(); }));
    }
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::string(node->data->itemText.GetString()), std::string(GetParam().accepted, 'n'));
}

INSTANTIATE_TEST_SUITE_P(Forms, SuperGridCtrlEditLimit,
                         ::testing::Values(EditLimitCase{0, 24}, EditLimitCase{16, 16}));

TEST_F(SuperGridCtrlNameEdit, EachGridKeepsItsOwnEditor)
{
    // A second grid on the same thread: its editor is not this one's.
    CTreeTestGrid other;
    other.noLanRoot = 1;
    other.SetSiteTreeOwner(&bench.host);
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(0, 300, 200, 380), &bench.host, 4098));
    other.treeKind = 2;
    other.InitializeGrid();
    bool opened = false;
    for (CFocusTries tries(bench.host, bench.host.deactivations); tries.Next();)
        opened = OpenEditorOnNew(tries) != nullptr;
    ASSERT_TRUE(opened);
    EXPECT_EQ(other.GetNameEditor(), nullptr);
    // The second grid is a local object, so its window goes before it does. The check that follows
    // also shows that ending this grid leaves the first one's editor open.
    other.DestroyWindow();
    EXPECT_NE(grid.GetNameEditor(), nullptr);
}

// ---- Drag and drop ----

class SuperGridCtrlDrop : public SuperGridCtrl {
protected:
    // Prepares one source of each kind: a folder and a recorder in the user list, a recorder found
    // in the local area, and a recorder below a server's group. The server folder comes first,
    // then the group in it, then the result that names both.
    void SetUp() override
    {
        SuperGridCtrl::SetUp();
        userFolder = bench.AddFolder(grid.userRoot, "UserFolder");
        userRecorder = bench.AddRecorder(grid.userRoot, "UserCam", 0x0A000001, 0x01, "U1");
        bench.AddRecorder(userFolder, "Kept", 0x0A000002, 0x02, "U2");
        RES_DISCOVER_IVREL lan = MakeAnswer(0x0A000010, 0x10, 0, "L1");
        lanRecorder = grid.InsertIvrelNodeOfListCtrl(grid.lanRoot, &lan);
        const int serverRow = grid.GetRowOfItem(grid.regServerRoot);
        server = grid.HowToInsertDoxFolder(serverRow, "10.9.9.9");
        group = server ? grid.HowToInsertDoxIdFolder(bench.Row(server), "10.9.9.9", "G1") : nullptr;
        grid.serverResultsQuiet = 0;
        NLX_NODE result = MakeServerResult("10.9.9.9", "G1", "Far", "00:1A:2B:AC:BD:77", "10.1.1.77");
        grid.RetDoxMsg(&result);
        // Stays null when the server, the group or the result did not make it into the tree,
        // instead of reading from an empty list. The test after this fixture reports such a
        // failure by itself.
        serverRecorder = group && !group->children.empty() ? group->children[0] : nullptr;
        bench.ShowAll();
        // Building the tree may have sent messages of its own. They are dropped so that the counts
        // in the tests concern the drag alone.
        bench.host.messages.clear();
    }
    CTreeItem* userFolder = nullptr;
    CTreeItem* userRecorder = nullptr;
    CTreeItem* lanRecorder = nullptr;
    CTreeItem* server = nullptr;
    CTreeItem* group = nullptr;
    CTreeItem* serverRecorder = nullptr;

    // Turns both nodes into list positions at the time of the call. Both need a visible row, so
    // nodes added after SetUp call for another ShowAll first.
    void DropOn(CTreeItem* source, CTreeItem* target)
    {
        bench.Drag(bench.Row(source), bench.LabelPoint(bench.Row(target)));
    }
};

TEST_F(SuperGridCtrlDrop, TheTreeIsAsTheCasesNeedIt)
{
    ASSERT_NE(lanRecorder, nullptr);
    ASSERT_NE(serverRecorder, nullptr);
    EXPECT_STREQ(serverRecorder->data->itemText, "Far-00:1A:2B:AC:BD:77");
    EXPECT_TRUE(serverRecorder->data->dialOut);
}

// One row of the table of moves. source, target and expectedParent are keys for Pick, and name
// becomes the last part of the test's name, which limits it to letters, digits and underscores.
struct MoveCase {
    const char* name;
    const char* source;
    const char* target;
    const char* expectedParent;  // null: the drop was refused
    // True for a copy: the drop leaves the source where it was, and the search afterwards must
    // find two nodes instead of one.
    bool sourceStays;
};

class SuperGridCtrlMoves : public SuperGridCtrlDrop, public ::testing::WithParamInterface<MoveCase> {
protected:
    // The table is made before a tree exists, so it can hold no node pointers, and the keys are
    // looked up here while the test runs. An unknown key gives null, which the test's asserts on
    // source and target catch.
    CTreeItem* Pick(const std::string& which)
    {
        if (which == "UserFolder")
            return userFolder;
        if (which == "UserCam")
            return userRecorder;
        if (which == "Lan")
            return lanRecorder;
        if (which == "LanRoot")
            return grid.lanRoot;
        if (which == "UserRoot")
            return grid.userRoot;
        if (which == "ServerRoot")
            return grid.regServerRoot;
        if (which == "Group")
            return group;
        if (which == "ServerCam")
            return serverRecorder;
        return nullptr;
    }
};

TEST_P(SuperGridCtrlMoves, FollowTheTableOfAllowedMoves)
{
    const MoveCase& c = GetParam();
    CTreeItem* source = Pick(c.source);
    CTreeItem* target = Pick(c.target);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    // The node is known after the drop by what stays its own: a recorder
    // by its MAC, a folder by its name.
    const bool folderSource = source->data->folder != 0;
    const std::string text = source->data->itemText.GetString();
    // Taken before the drop because a move may replace the source node. After DropOn the test
    // reads these copies and no longer touches source.
    uint8_t mac[6];
    std::memcpy(mac, source->data->mac, 6);
    CTreeItem* oldParent = source->parent;
    const int before = grid.CountRecorders(grid.userRoot);
    DropOn(source, target);
    EXPECT_EQ(bench.host.Count(WM_DROP_ITEM), 1) << "the owner hears of every drop";
    std::vector<CTreeItem*> found;
    // Searches the whole tree, not just the target, so a node left behind or placed under the
    // wrong root is found as well. CollectSubtree includes closed nodes, which have no row.
    for (CTreeItem* root : grid.roots) {
        std::vector<CTreeItem*> nodes;
        grid.CollectSubtree(root, nodes);
        for (CTreeItem* node : nodes) {
            const bool same = folderSource ? node->data->folder && text == node->data->itemText.GetString()
                                           : !node->data->folder && std::memcmp(node->data->mac, mac, 6) == 0;
            if (same)
                found.push_back(node);
        }
    }
    // A refused drop must leave the one node under its old parent, the number of recorders
    // unchanged, and no move message for the owner.
    if (!c.expectedParent) {
        ASSERT_EQ(found.size(), 1u) << "nothing moved or copied";
        EXPECT_EQ(found[0]->parent, oldParent);
        EXPECT_EQ(grid.CountRecorders(grid.userRoot), before);
        EXPECT_EQ(bench.host.Count(WM_MOVE_ITEM), 0);
        return;
    }
    ASSERT_EQ(found.size(), c.sourceStays ? 2u : 1u);
    CTreeItem* placed = nullptr;
    // Of a copied pair, the one with a different parent is the new one. For "ServerCam" into
    // "UserRoot", one is still below the group and the other is below the user root.
    for (CTreeItem* node : found) {
        if (node->parent != oldParent)
            placed = node;
    }
    ASSERT_NE(placed, nullptr) << "the node is found at its new place";
    EXPECT_EQ(placed->parent, Pick(c.expectedParent));
    EXPECT_EQ(grid.currentNode, placed);
}

// What is allowed depends on both ends. A user recorder may go to the local area but a user folder
// may not, and a server's recorder is copied into the user list while a local one is moved.
INSTANTIATE_TEST_SUITE_P(
    Table, SuperGridCtrlMoves,
    ::testing::Values(MoveCase{"RecorderIntoUserFolder", "UserCam", "UserFolder", "UserFolder", false},
                      MoveCase{"UserFolderIntoLocalArea", "UserFolder", "LanRoot", nullptr, false},
                      MoveCase{"UserRecorderIntoLocalArea", "UserCam", "LanRoot", "LanRoot", false},
                      MoveCase{"LocalRecorderIntoUserFolder", "Lan", "UserFolder", "UserFolder", false},
                      MoveCase{"UserRecorderIntoServerRoot", "UserCam", "ServerRoot", nullptr, false},
                      MoveCase{"ServerRecorderIntoUserRoot", "ServerCam", "UserRoot", "UserRoot", true},
                      MoveCase{"ServerRecorderIntoLocalArea", "ServerCam", "LanRoot", nullptr, false},
                      MoveCase{"ServerGroupIntoUserRoot", "Group", "UserRoot", nullptr, false}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(SuperGridCtrlDrop, AMoveIntoTheUserListIsToldAndWritten)
{
    // Counts whole-file writes alone; patches of single records are left out.
    const int writes = bench.storage.replaces;
    DropOn(lanRecorder, userFolder);
    ASSERT_EQ(bench.host.Count(WM_MOVE_ITEM), 1);
    EXPECT_EQ(bench.host.Last(WM_MOVE_ITEM)->wParam, 1u);
    EXPECT_EQ(grid.lanRoot->children.size(), 0u) << "the source is gone";
    CTreeItem* moved = grid.currentNode;
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->parent, userFolder);
    EXPECT_TRUE(moved->data->fromFile);
    EXPECT_EQ(moved->data->image, CSuperGridCtrl::kImageInList) << "login slot 2";
    EXPECT_GT(bench.storage.replaces, writes);
    // A drag lends a record with the recorder's own fields.
    const tagOwnerMessage* drag = bench.host.Last(WM_BEGIN_DRAG);
    ASSERT_NE(drag, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(drag->record.data() + 130), "L1");
}

TEST_F(SuperGridCtrlDrop, TheUserListsLimitRefusesWithOverLimite)
{
    // The limit is set to what the list already holds, so the next recorder is one too many.
    grid.maxUserRecorders = grid.CountRecorders(grid.userRoot);
    DropOn(lanRecorder, userFolder);
    // This box comes with its text and no string id, so it is counted under id 0.
    ASSERT_EQ(grid.BoxesWith(0), 1);
    EXPECT_EQ(grid.boxes.back().text, "Over limite");
    EXPECT_EQ(lanRecorder->parent, grid.lanRoot) << "nothing moved";
    EXPECT_EQ(bench.host.Count(WM_MOVE_ITEM), 0);
}

TEST_F(SuperGridCtrlDrop, AServerRecorderWithAKnownMacUpdatesThatRecorderInPlace)
{
    // A recorder of the user list, inside a folder, with the same MAC.
    CTreeItem* known = bench.AddRecorder(userFolder, "Known", 0x0A000003, 0x77, "K1");
    bench.ShowAll();
    // Counted after "Known" was added, so an unchanged number afterwards means that the drop
    // updated a node instead of adding one.
    const size_t recorders = grid.CountRecorders(grid.userRoot);
    DropOn(serverRecorder, grid.userRoot);
    EXPECT_EQ(size_t(grid.CountRecorders(grid.userRoot)), recorders) << "no new node";
    EXPECT_TRUE(known->data->dialOut);
    EXPECT_STREQ(known->data->address, "10.1.1.77");
    // The phone field takes the registration server's address, while the address field takes the
    // recorder's own from the server's result.
    EXPECT_STREQ(known->data->phone, "10.9.9.9");
    EXPECT_STREQ(known->data->itemText, "Known") << "its own name stays";
    EXPECT_EQ(serverRecorder->parent, group) << "the server's recorder stays";
    EXPECT_EQ(grid.currentNode, known);
}

TEST_F(SuperGridCtrlDrop, AServerRecorderWithoutAKnownMacIsCopiedAndStays)
{
    const size_t recorders = grid.CountRecorders(grid.userRoot);
    DropOn(serverRecorder, grid.userRoot);
    EXPECT_EQ(size_t(grid.CountRecorders(grid.userRoot)), recorders + 1);
    EXPECT_EQ(serverRecorder->parent, group);
    ASSERT_EQ(bench.host.Count(WM_MOVE_ITEM), 1);
    EXPECT_EQ(bench.host.Last(WM_MOVE_ITEM)->wParam, 1u);
    CTreeItem* copy = grid.currentNode;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent, grid.userRoot);
    EXPECT_EQ(copy->data->mac[5], 0x77) << "the MAC parsed from its text";
}

// ---- Right button ----

TEST_F(SuperGridCtrl, ARightClickOnTheExpandBoxTogglesTheFolder)
{
    CTreeItem* f = bench.AddFolder(grid.userRoot, "F");
    bench.AddRecorder(f, "Cam", kAddress, 1);
    CTreeItem* selected = bench.AddRecorder(grid.userRoot, "Other", kAddress + 1, 2);
    bench.ShowAll();
    ASSERT_FALSE(f->collapsed);
    // Another row is selected first, so that a right click which reached the list would show as a
    // changed selection.
    grid.SelectRow(bench.Row(selected));
    bench.RightClick(bench.BoxPoint(bench.Row(f)));
    EXPECT_TRUE(f->collapsed);
    EXPECT_FALSE(f->data->expanded);
    bench.RightClick(bench.BoxPoint(bench.Row(f)));
    EXPECT_FALSE(f->collapsed);
    EXPECT_TRUE(f->data->expanded);
    EXPECT_EQ(grid.GetTreeItemOfRow(grid.GetSelectedRow()), selected)
        << "a click the box took is not the list's: the selection stays";
}

// The channel's menu has one command, "New Name": the operator picks it
// with the keyboard while the menu runs (its own loop reads the keys).
TEST_F(SuperGridCtrlNameEdit, AChannelIsRenamedThroughItsMenuAndTheOwnerGetsItsRecordersIdentity)
{
    CTreeItem* recorder = bench.AddRecorder(grid.userRoot, "Gate", kAddress, 0x42, "SN77");
    grid.InsertChNodeOfListCtrl(recorder, recorder->data, 3, "");
    CTreeItem* channel = recorder->children[0];
    bench.ShowAll();
    bool opened = false;
    std::string newName;
    for (CFocusTries tries(bench.host, bench.host.deactivations); tries.Next();) {
        if (CListCellEdit* left = grid.GetNameEditor())
            left->DestroyWindow();
        bench.Pump([&] { return EditorGone(); });
        const int row = bench.Row(channel);
        ASSERT_GE(row, 0);
        // One press of the down arrow highlights the menu's single command, and Enter picks it.
        bench.PickFromMenu(bench.LabelPoint(row), 1);
        opened = bench.Pump([&] { return grid.GetNameEditor() != nullptr; });
        if (!opened)
            continue;
        EXPECT_GE(grid.menusShown, 1);
        EXPECT_EQ(grid.currentNode, channel);
        CListCellEdit* editor = grid.GetNameEditor();
        CString text;
        editor->GetWindowText(text);
        EXPECT_STREQ(text, "CH03");
        CRect rowRect = bench.RowRect(row);
        CRect editRect;
        editor->GetWindowRect(&editRect);
        // The editor's rectangle comes in screen coordinates and the row's in the grid's, so one
        // has to be converted before they are compared.
        grid.ScreenToClient(&editRect);
        EXPECT_GE(editRect.top, rowRect.top - 2) << "the editor lies over the channel's row";
        EXPECT_LE(editRect.top, rowRect.top + 2);
        renames = bench.host.Count(WM_RENAME_DVR);
        newName = "Porta" + std::to_string(tries.Tries());
        editor->SetSel(0, -1);
        Type(editor, newName);
        editor->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
        ASSERT_TRUE(bench.Pump([&] { return EditorGone(); }));
    }
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::string(channel->data->itemText.GetString()), newName);
    ASSERT_EQ(bench.host.Count(WM_RENAME_DVR), renames + 1);
    EXPECT_EQ(bench.host.Last(WM_RENAME_DVR)->itemText, newName);
    // The serial was given to the recorder alone, so finding it here shows that the owner can tell
    // which device the channel belongs to.
    EXPECT_EQ(bench.host.Last(WM_RENAME_DVR)->serial, "SN77") << "a channel's rename carries its recorder's serial";
}

// ---- The drag timer: opening folders and scrolling during a drag ----
// The timer reads where the pointer is; the tests hold that point for it
// (the display's pointer belongs to every test program at once).

class SuperGridCtrlDragTimer : public SuperGridCtrl {
protected:
    // The pointer is at `point`, and the grid hears of it as the captured
    // mouse move.
    void HoverAt(CPoint point)
    {
        // The point is set before the move is posted, so the drag timer already reads it when the
        // grid starts to react. The same point serves the message and the timer, so it is in the
        // grid's client coordinates.
        grid.holdsDragCursor = true;
        grid.heldDragCursor = point;
        grid.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    }
    // Ends the drag without a drop: a move with only the right button down.
    void CancelDrag()
    {
        grid.PostMessage(WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(1, 1));
        bench.Pump([&] { return grid.dragging == 0; }, 2000);
    }
};

TEST_F(SuperGridCtrlDragTimer, HoveringOverAClosedFolderOpensItAndTheDragFollowsItsRow)
{
    CTreeItem* folder = bench.AddFolder(grid.userRoot, "F");
    CTreeItem* inner = bench.AddRecorder(folder, "Inner", kAddress, 1);
    CTreeItem* cam = bench.AddRecorder(grid.userRoot, "Cam", kAddress + 1, 2);
    bench.ShowAll();
    bool opened = false;
    for (CFocusTries tries(bench.host, bench.host.deactivations); tries.Next();) {
        // Every try starts from a closed folder, since an earlier one may have opened it before it
        // was given up.
        grid.CollapseItem(folder);
        ASSERT_TRUE(folder->collapsed);
        ASSERT_LT(bench.Row(inner), 0);
        const int camRow = bench.Row(cam);
        ASSERT_TRUE(bench.BeginDrag(camRow));
        HoverAt(bench.LabelPoint(bench.Row(folder)));
        opened = bench.Pump([&] { return !folder->collapsed; }, 2000);
        if (opened) {
            EXPECT_EQ(grid.dragging, 1) << "the drag goes on";
            // The folder sorts above the recorder, so its child pushes the recorder down: rows F
            // 1, Cam 2 become F 1, Inner 2, Cam 3. A drag that kept the old row number would now
            // hold the wrong node.
            EXPECT_EQ(grid.dragRow, camRow + 1) << "the dragged row moved down by the opened folder's row";
            EXPECT_EQ(grid.GetTreeItemOfRow(grid.dragRow), cam);
        }
        CancelDrag();
    }
    ASSERT_TRUE(opened);
    EXPECT_EQ(bench.Row(inner), bench.Row(folder) + 1);
    EXPECT_EQ(grid.dragging, 0);
    EXPECT_EQ(cam->parent, grid.userRoot) << "nothing was dropped";
    EXPECT_EQ(bench.host.Count(WM_DROP_ITEM), 0);
}

TEST_F(SuperGridCtrlDragTimer, NearAnEdgeTheListScrollsLineByLineWhileThePointerStaysThere)
{
    for (int i = 0; i < 40; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "F%02d", i);
        bench.AddFolder(grid.userRoot, name);
    }
    bench.ShowAll();
    ASSERT_GT(grid.GetItemCount(), grid.GetCountPerPage() + 10);
    CRect client;
    grid.GetClientRect(&client);
    const int x = bench.LabelPoint(1).x;
    // Half an image's height away from the edge, which puts the point inside the band where the
    // list scrolls.
    const CPoint bottom(x, client.bottom - grid.imageHeight / 2);
    const CPoint top(x, client.top + grid.imageHeight / 2);
    bool down = false;
    bool up = false;
    for (CFocusTries tries(bench.host, bench.host.deactivations); tries.Next();) {
        grid.EnsureVisible(0, FALSE);
        ASSERT_EQ(grid.GetTopIndex(), 0);
        ASSERT_TRUE(bench.BeginDrag(1));
        // Over a folder in the band along the bottom edge: the timer runs.
        HoverAt(bottom);
        // Three lines from a single posted move show that the timer keeps scrolling by itself and
        // does not stop after one step.
        down = bench.Pump([&] { return grid.GetTopIndex() >= 3; }, 3000);
        if (down) {
            EXPECT_EQ(grid.dragging, 1);
            // The pointer goes to the top band without a move the grid
            // hears of: the running timer scrolls back.
            const int lowest = grid.GetTopIndex();
            grid.heldDragCursor = top;
            up = bench.Pump([&] { return grid.GetTopIndex() <= lowest - 2; }, 3000);
        }
        CancelDrag();
    }
    EXPECT_TRUE(down);
    EXPECT_TRUE(up);
    EXPECT_EQ(grid.dragging, 0);
    EXPECT_EQ(bench.host.Count(WM_DROP_ITEM), 0);
}

// ---- The cell drop-down list ----

// The rectangle each combo box of this thread is made with, as asked for
// (the box itself keeps only its selection field as its window).
std::vector<CRect> g_combosMade;
// Global because the hook procedure is a plain function that gets no pointer to the fixture.
HHOOK g_comboHook = nullptr;

// Notes the position and size a combo box is created with, turned from x, y, width and height into
// a rectangle. The hook is called before the creation is finished. The class name is compared in
// full, so the box's own list window, which has another class, is not taken for a second one.
LRESULT CALLBACK WatchComboCreation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        char name[32] = "";
        ::GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name);
        if (lstrcmpiA(name, "ComboBox") == 0)
            g_combosMade.emplace_back(cs->x, cs->y, cs->x + cs->cx, cs->y + cs->cy);
    }
    // Passes the call on and returns that result. A non-zero value of its own would stop the
    // window from being created.
    return ::CallNextHookEx(g_comboHook, code, wParam, lParam);
}

class SuperGridCtrlCellList : public SuperGridCtrl {
protected:
    // Adds a second column 90 pixels wide with the cell text "Night", which is also the second
    // choice, and a choice too wide for the column, so that the list needs a horizontal extent.
    // The hook is set for this thread alone.
    void SetUp() override
    {
        SuperGridCtrl::SetUp();
        g_combosMade.clear();
        g_comboHook = ::SetWindowsHookExA(WH_CBT, WatchComboCreation, nullptr, ::GetCurrentThreadId());
        ASSERT_NE(g_comboHook, nullptr);
        ASSERT_EQ(grid.InsertColumn(1, "Mode", LVCFMT_LEFT, 90), 1);
        grid.SetColumnWidth(0, 200);
        node = bench.AddRecorder(grid.userRoot, "Gate", kAddress, 1);
        bench.ShowAll();
        row = bench.Row(node);
        grid.SetItemText(row, 1, "Night");
        choices.AddTail("Day");
        choices.AddTail("Night");
        choices.AddTail("A choice far wider than its column");
    }
    void TearDown() override { ::UnhookWindowsHookEx(g_comboHook); }

    // What a shown list was, read at once: it ends when it loses the focus.
    struct Shown {
        bool ok = false;
        int id = 0;
        int count = 0;
        int chosen = -1;
        BOOL dropped = FALSE;
        int extent = 0;
        int widest = 0;
        CRect made;
    };
    // Opens the list over the cell, copies what the checks need and closes it again by moving the
    // focus away. ok stays false when no list came or a try did not end well, so callers must
    // check it first.
    Shown Show()
    {
        Shown shown;
        for (CFocusTries tries(bench.host, bench.host.deactivations); tries.Next();) {
            g_combosMade.clear();
            CComboBox* combo = grid.ShowList(row, 1, &choices);
            if (!combo)
                return shown;
            // The handle is kept because the list's end is tested with IsWindow after the focus
            // has gone, when the object behind combo can no longer be relied on.
            const HWND window = combo->m_hWnd;
            shown.id = combo->GetDlgCtrlID();
            shown.count = combo->GetCount();
            shown.chosen = combo->GetCurSel();
            shown.dropped = combo->GetDroppedState();
            shown.extent = int(combo->SendMessage(CB_GETHORIZONTALEXTENT));
            {
                CClientDC dc(combo);
                // The text is measured in the list's own font, as the expected extent is compared
                // to the exact pixel.
                CFont* old = dc.SelectObject(combo->GetFont());
                for (POSITION pos = choices.GetHeadPosition(); pos;)
                    shown.widest = std::max(shown.widest, int(dc.GetTextExtent(choices.GetNext(pos)).cx));
                dc.SelectObject(old);
            }
            // The try counts if the list is still there after it was read and exactly one combo
            // box was made. Otherwise the values may come from a list that was already closing.
            shown.ok = ::IsWindow(window) && g_combosMade.size() == 1;
            if (shown.ok)
                shown.made = g_combosMade[0];
            grid.SetFocus();
            bench.Pump([&] { return !::IsWindow(window); });
            if (::IsWindow(window)) {
                ADD_FAILURE() << "the list ends when it loses the focus";
                ::DestroyWindow(window);
            }
            if (shown.ok)
                break;
        }
        return shown;
    }

    CTreeItem* node = nullptr;
    int row = -1;
    CStringList choices;
};

TEST_F(SuperGridCtrlCellList, LiesOverTheCellTenRowsDeepWithItsChoicesAndTheCellsTextChosen)
{
    CRect cell;
    ASSERT_TRUE(grid.GetSubItemRect(row, 1, LVIR_BOUNDS, cell));
    const Shown shown = Show();
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(shown.id, 4661);
    EXPECT_EQ(shown.count, 3);
    EXPECT_EQ(shown.chosen, 1) << "the cell's own text";
    EXPECT_TRUE(shown.dropped);
    // The widest choice plus 6 pixels, so the third choice can be scrolled to its end although the
    // column is narrower.
    EXPECT_EQ(shown.extent, shown.widest + 6);
    EXPECT_EQ(shown.made.left, cell.left);
    EXPECT_EQ(shown.made.top, cell.top);
    EXPECT_EQ(shown.made.Width(), 90) << "as wide as its column";
    // Ten more cell heights below the cell: for a cell from 40 to 60, the list is made to reach
    // down to 260.
    EXPECT_EQ(shown.made.bottom, cell.bottom + 10 * cell.Height());
}

TEST_F(SuperGridCtrlCellList, AColumnWiderThanTheRestOfTheGridIsCutAtItsEdge)
{
    // With 200 pixels for the first column, the second would end at 800, past the right edge of
    // the grid, so the list's width can no longer be the column's.
    grid.SetColumnWidth(1, 600);
    CRect cell;
    ASSERT_TRUE(grid.GetSubItemRect(row, 1, LVIR_BOUNDS, cell));
    CRect client;
    grid.GetClientRect(&client);
    const Shown shown = Show();
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(shown.made.left, cell.left);
    EXPECT_EQ(shown.made.right, client.right);
}

// Two column widths that put the cell out of sight but leave different room for scrolling. With
// 700 and 600 the cell can come to the left edge. With 700 and 90, a client area 300 wide could
// scroll by 790 - 300 = 490 at most, which would leave the cell at 210.
struct ScrollCase {
    const char* name;
    int firstColumn;  // width of column 0
    int secondColumn;
};

class SuperGridCtrlCellListScroll : public SuperGridCtrlCellList, public ::testing::WithParamInterface<ScrollCase> {};

// The list scrolls the cell towards the left edge; when it cannot scroll
// that far (its last column ends first), the drop-down still lies over the
// cell where it is.
TEST_P(SuperGridCtrlCellListScroll, ACellOutOfSightIsScrolledIntoViewAndTheListLiesOverIt)
{
    grid.SetColumnWidth(0, GetParam().firstColumn);
    grid.SetColumnWidth(1, GetParam().secondColumn);
    CRect cell;
    ASSERT_TRUE(grid.GetSubItemRect(row, 1, LVIR_BOUNDS, cell));
    CRect client;
    grid.GetClientRect(&client);
    // Makes sure the case is a real one: the cell starts beyond the right edge before the list is
    // shown.
    ASSERT_GT(cell.left, client.right);
    const Shown shown = Show();
    ASSERT_TRUE(shown.ok);
    // Read again because showing the list scrolled the grid, and the old rectangle no longer says
    // where the cell is.
    ASSERT_TRUE(grid.GetSubItemRect(row, 1, LVIR_BOUNDS, cell));
    EXPECT_GE(cell.left, 0);
    EXPECT_LT(cell.left, client.right) << "scrolled into view";
    EXPECT_EQ(shown.made.left, cell.left) << "the list lies over the cell";
    EXPECT_EQ(shown.made.top, cell.top);
    // The list is as wide as the column or ends at the grid's edge, whichever comes first.
    EXPECT_EQ(shown.made.right, std::min<LONG>(cell.left + GetParam().secondColumn, client.right));
}

INSTANTIATE_TEST_SUITE_P(Widths, SuperGridCtrlCellListScroll,
                         ::testing::Values(ScrollCase{"ToTheLeftEdge", 700, 600},
                                           ScrollCase{"AsFarAsTheListGoes", 700, 90}),
                         [](const ::testing::TestParamInfo<ScrollCase>& info) { return info.param.name; });

}  // namespace
