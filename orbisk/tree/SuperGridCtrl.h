// CSuperGridCtrl: the report list on which the site tree is built. Its rows
// show a tree of nodes (CTreeItem, data CItemInfo) with indentation, tree
// lines, expand boxes, node images and per-cell colours and images; the
// operator expands and collapses, renames a node in place and drags
// recorders and folders between folders and roots.
//
// It is not a neutral tree control: it knows the three roots of the
// recorder tree (user list, local area, registration servers), the
// recorder fields of CItemInfo and the owner messages of the site-explorer
// dialogs. CMySuperGrid derives from it and gives the tree its content.
//
// Each shown node has one list row; the row's item data is the node. The
// rows are the shown nodes in pre-order, root after root. Everything runs
// on the thread of the dialog that owns the grid.
//
// Two forms. The configuration program builds its device tree on this
// class too; every rule in which its form differs is one of the virtual
// operations under "The form" below, so that its form is a derived class
// holding only the differences.
#pragma once

#include "framework/Framework.h"

#include "orbisk/ItemInfo.h"
#include "orbisk/tree/DVrNodeInfo.h"
#include "orbisk/tree/TreeItem.h"
#include "orbisk/tree/TreeRules.h"
#include "tessaly/pages/celledit/CellEditHost.h"

#include <vector>

class CListCellEdit;

class CSuperGridCtrl : public CListCtrl, public ICellEditHost {
    DECLARE_DYNAMIC(CSuperGridCtrl)
public:
    using CTreeItem = ::CTreeItem;

    // Timers of the grid window.
    static constexpr UINT_PTR kDragTimer = 1;        // auto-scroll and auto-expand while dragging
    static constexpr UINT kDragTimerMs = 125;
    static constexpr UINT_PTR kNameEditTimer = 20;  // delayed opening of the name editor
    static constexpr UINT kNameEditorId = 4659;
    static constexpr UINT kRenameCommand = 33772;   // "rename" of the channel pop-up menu
    // The list styles the grid adds: report, single selection, always show
    // the selection, shared image lists, owner-drawn fixed rows, no header.
    static constexpr DWORD kGridStyles = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS |
                                         LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER;
    // Image indices the grid itself stores in CItemInfo::image.
    static constexpr int kImageFolderOpen = 0;
    static constexpr int kImageFolderClosed = 1;
    static constexpr int kImageOutsideList = 2;
    static constexpr int kImageInList = 3;
    static constexpr int kImageUserRootFolder = 8;
    static constexpr int kImageChannelOff = 9;
    static constexpr int kImageChannelOn = 10;
    static constexpr int kImageUnconfirmed = 11;

    CSuperGridCtrl();
    ~CSuperGridCtrl() override;

    // The grid's window, made (and later handled) in the library's
    // resource scope.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // ---- Tree operations (a row is a list row index) ----
    CTreeItem* InsertRootItem(CItemInfo* data);
    // Null when parent is null or the name check refuses the node; data
    // then stays the caller's.
    CTreeItem* InsertItem(CTreeItem* parent, CItemInfo* data, bool update = false);
    void DeleteNode(CTreeItem* node, int row, bool select);
    int ExpandItem(CTreeItem* node, int row);
    void CollapseItem(CTreeItem* node);
    void HideChildren(CTreeItem* node, bool mark, int firstRow);
    void RestoreExpanded(CTreeItem* node);
    void ClearExpandedMarks(CTreeItem* node);
    void SetExpandedMark(CItemInfo* data, bool on);
    void SortChildren(CTreeItem* node, bool recursive);
    // The node after `from` in the pre-order of root's sub-tree (into
    // collapsed nodes only when shownOnly is false); `from` itself when
    // none follows. The walk keeps no state between calls.
    CTreeItem* GetNextTreeItem(CTreeItem* root, CTreeItem* from, bool shownOnly = false);
    int GetRowOfItem(CTreeItem* node);
    void RenumberRows();
    CTreeItem* GetRootOfItem(CTreeItem* node) const;
    bool IsRoot(CTreeItem* node) const;
    int GetRootIndex(CTreeItem* node) const;
    bool IsDescendant(CTreeItem* root, CTreeItem* node) const;
    void RemoveNode(CTreeItem* node);
    void DeleteRootNode(CTreeItem* node);

    CItemInfo* GetItemInfo(CTreeItem* node) const { return node ? node->data : nullptr; }
    void SetItemInfo(CTreeItem* node, CItemInfo* data, bool update);
    CTreeItem* GetParentItem(CTreeItem* node) const { return node ? node->parent : nullptr; }
    void SetParentItem(CTreeItem* node, CTreeItem* parent) { node->parent = parent; }
    int GetIndent(CTreeItem* node) const { return node->indent; }
    void SetIndent(CTreeItem* node, int indent) { node->indent = indent; }
    bool IsCollapsed(CTreeItem* node) const { return node->collapsed != 0; }
    void SetCollapsed(CTreeItem* node, bool collapsed) { node->collapsed = collapsed ? 1 : 0; }
    int GetListIndex(CTreeItem* node) const { return node->row; }
    void SetListIndex(CTreeItem* node, int row) { node->row = row; }
    int GetChildCount(CTreeItem* node) const { return node ? int(node->children.size()) : 0; }
    bool HasChildren(CTreeItem* node) const { return node && !node->children.empty(); }
    // Walk a child list: a position is the child's index plus one.
    POSITION GetFirstChildPos(CTreeItem* node) const;
    CTreeItem* GetNextChild(CTreeItem* node, POSITION& pos) const;
    POSITION GetRootHeadPosition() const;
    CTreeItem* GetNextRoot(POSITION& pos) const;

    CTreeItem* GetTreeItemOfRow(int row) const;
    int GetSelectedRow() const;
    void RefreshRowTexts(CTreeItem* node);
    void RedrawRow(int row);
    void MakeColumnVisible(int column);
    int IndexToOrder(int column);

    // ---- Recorder operations ----
    int CountRecorders(CTreeItem* node);
    void DeleteChildNodes(CTreeItem* recorder);
    void SetChannelImages(CTreeItem* recorder, int channel, bool on);
    void SelectChannelNode(CTreeItem* recorder, int channel);
    bool SiblingNameExists(CTreeItem* node, const CString& text);
    bool NameFreeAmongChildren(CTreeItem* node, const CString& text);
    void NotifyDeletedRecorders(CTreeItem* node);
    // The name checks of registration-server and group-ID nodes: a name is
    // always free.
    bool ServerNameFree(CTreeItem*, const CString&) { return true; }
    bool GroupNameFree(CTreeItem*, const CString&) { return true; }

    // Selects and focuses a row (and only it).
    void SelectRow(int row);
    // The text cut to width, "..." at its end when it was cut.
    CString TrimTextToWidth(CDC* pDC, const CString& text, int width, int offset);
    // The name editor open on this grid, or null.
    CListCellEdit* GetNameEditor() const { return nameEditor; }

    // ---- Virtual operations ----
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    virtual void DeleteCamNotRoot(unsigned char* mac);
    virtual void DeleteCamNotRoot(unsigned ip, int port);
    virtual void IsDblclk(CItemInfo* item);
    virtual void ReqFindMsg(CItemInfo* item);
    virtual CItemInfo* CopyData(CItemInfo* item);
    virtual int GetIcon(CTreeItem* node);
    virtual COLORREF GetCellRGB();
    virtual void OnUpdateListViewItem(CTreeItem* node, LVITEMA* item);
    virtual void OnControlLButtonDown(UINT flags, CPoint point, LVHITTESTINFO& hit);
    virtual CImageList* CreateDragImageEx(int row);
    virtual bool OnItemExpanding(CTreeItem* node, int row);
    virtual bool OnItemExpanded(CTreeItem* node, int row);
    virtual bool OnCollapsing(CTreeItem* node);
    virtual bool OnItemCollapsed(CTreeItem* node);
    virtual bool OnDeleteItem(CTreeItem* node, int row);
    virtual bool OnVkReturn();
    virtual bool OnItemLButtonDown(LVHITTESTINFO& hit);

    // ---- The form: the rules in which the configuration program's form
    // of the grid differs. This is the site explorer's form. ----
    // Whether the tree kind has all three roots (here kinds 0 to 2).
    virtual bool HasThreeRoots() const;
    // Characters the name editor takes (24) and the delay after which a
    // second click opens it (300 ms).
    virtual int NameEditLimit() const;
    virtual UINT NameEditDelay() const;
    // Pens and brush of the tree lines and expand boxes.
    struct tagTreeColours {
        COLORREF line;
        COLORREF box;
        COLORREF sign;
        COLORREF boxFill;
    };
    virtual tagTreeColours TreeColours() const;
    // Background and text of a row: the system's highlight for a selected
    // one, the window's colours for the others.
    virtual void RowColours(bool selected, COLORREF& background, COLORREF& text) const;
    // The message with which the grid asks itself to rewrite the site file.
    virtual UINT UpdateFileMessage() const;
    // The check of an insertion; true when it refuses (data unchanged
    // then), else it may have renamed data.
    virtual bool NameClashOnInsert(CTreeItem* parent, CItemInfo* data);
    // The check of a rename: true when another child of the parent already
    // has the text (the operator has been told).
    virtual bool NameClashOnRename(CTreeItem* node, const CString& text);
    // The owner notices of clicks, drags, drops and renames.
    virtual void NotifyClick(CTreeItem* node, bool onImage);
    virtual void NotifyBeginDrag(CTreeItem* node);
    virtual void NotifyDropStart();
    virtual void NotifyMoved(CTreeItem* moved, CTreeItem* sourceRoot, CTreeItem* targetRoot);
    virtual void NotifyRenamed(CTreeItem* node);
    // Whether a node's children are kept sorted (here: a folder's).
    virtual bool SortsChildrenOf(CTreeItem* node) const;
    // A key the list reported (LVN_KEYDOWN); nothing here.
    virtual void OnListKey(UINT key);
    // Called before a row is drawn, with the row's rectangle: a form may
    // widen column 0 to the row's label here. Nothing here.
    virtual void FitFirstColumn(CDC* pDC, CTreeItem* node, const CRect& rowRect);
    // The colour a drop target's image is blended with (the selection's).
    virtual COLORREF DropBlendColour() const;
    // Shows a message over the grid: a string of the library (stringId),
    // or a fixed text (stringId 0). Returns the button pressed.
    virtual int TreeMessageBox(UINT stringId, const CString& text, UINT type);

    // ---- State of the tree and of the owning dialog ----
    BYTE notifyDelete;     // while set, removed recorders are reported (WM_DELETE_ITEM)
    int loginSlot;         // 2 live monitoring dialog, 1 playback dialog
    int maxUserRecorders;  // most recorders under the user root; 0 = no limit
    int treeKind;
    BYTE treeChanged;      // set by InsertItem; read and cleared by the periodic redraw
    CWnd* owner;           // the parent at creation; receives every owner message
    CTreeItem* anchorNode;   // current before the last click
    CTreeItem* currentNode;  // of the last clicked or selected row
    CTreeItem* lanRoot;
    CTreeItem* userRoot;
    CTreeItem* regServerRoot;
    int imageWidth;
    int imageHeight;
    CImageList cellImages;
    std::vector<CTreeItem*> roots;  // display order; owned
    int focusColumn;                // header order of the selected row's focus cell
    int dragRow;
    int dropRow;
    int dragging;
    CPen linePen;
    CPen boxPen;
    CPen signPen;
    CBrush boxBrush;
    HIMAGELIST smallImages;

    // Interaction state.
    BYTE editFromTimer;
    BYTE skipNextBeginDrag;
    BYTE editing;
    int editRow;
    BYTE editTimerArmed;
    BYTE doubleClicked;
    LVHITTESTINFO pendingHit;
    int pendingX;
    int pendingY;
    UINT pendingFlags;
    UINT_PTR editTimerId;
    BYTE editEnded;
    BYTE dragStarted;
    BYTE firstClick;

protected:
    // ICellEditHost: the name editor's key filter and its end.
    void OnCellEditKey() override;
    void OnCellEditorGone(CWnd* editor) override;

    // The rectangle of a row's label: column 0 right of the node's image.
    CRect LabelRect(const CRect& rowRect, int indent) const;
    // Whether x lies on the row's image (between its icon rectangle and
    // its label).
    bool HitsImage(int row, int x);
    bool ClickExpandBox(int x, int y, LVHITTESTINFO& hit);
    // Expands or collapses a node with children, with the hooks and marks
    // of an expand-box click; true when it changed.
    bool ToggleNode(CTreeItem* node, int row, bool& expanded);
    void DrawTreeItem(CDC* pDC, CTreeItem* node, const CRect& rowRect, int columnWidth);
    void DrawExpandBox(CDC* pDC, const CExpandBox& box, bool expanded);
    // Inserts the node's row at `row` with its texts.
    void InsertRowOf(CTreeItem* node, int row);
    void SetColumnTexts(CTreeItem* node, int row);
    // The node's sub-tree in pre-order, the node first.
    void CollectSubtree(CTreeItem* node, std::vector<CTreeItem*>& out) const;
    // Builds the record of a click or of a drag start.
    void FillClickRecord(tagDVrNodeInfo& info, CTreeItem* node, bool switchedOn);
    void FillDragRecord(tagDVrNodeInfo& info, CTreeItem* node);
    // Ends a drag without a drop: highlight, image and capture go.
    void EndDrag();
    // Whether a drag ends at this mouse move: the capture lost, a lone right
    // or middle button, or Escape held.
    bool DragEndsNow(UINT nFlags) const;
    void ClearDropHighlights(int keepRow);
    void OnDragTimer();
    // Where the pointer is while a drag's timer runs, in client coordinates.
    virtual CPoint DragCursor();
    TreeRootKind RootKind(CTreeItem* root) const;
    // The drop of dragRow on dropRow.
    void DropDraggedNode();
    bool MergeServerRecorder(CTreeItem* root, CItemInfo* data);
    void PrepareMove(CTreeItem* source, CTreeItem* target);
    CTreeItem* CopySubtree(CTreeItem* target, CTreeItem* source);
    void CopyChildren(CTreeItem* newParent, CTreeItem* source);
    // Nodes under `node` are about to leave the tree: drop every pointer
    // kept to them.
    virtual void ForgetSubtree(CTreeItem* node);
    // A drop copied `source` as `copy`, which takes its place: what the
    // tree knows of the source (its record in the site file) goes with it.
    virtual void NodeCopied(CTreeItem* source, CTreeItem* copy);
    // A node joined the tree, or the grid changed a node's identity fields
    // (MAC, address, port, serial).
    virtual void NodeAdded(CTreeItem* node);
    virtual void NodeChanged(CTreeItem* node);
    void StartNameEdit();

    DECLARE_MESSAGE_MAP()
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnDblClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnKeyDownNotify(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    afx_msg void OnRenameCommand();

    CListCellEdit* nameEditor;  // this grid's open name editor
};
