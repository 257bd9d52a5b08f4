// CTreeItem: one node of the tree grid (CSuperGridCtrl::CTreeItem). A node
// owns its children and, through them, their data; its own data belongs
// to whoever removes the node from the tree.
#pragma once

#include <vector>

class CItemInfo;

class CTreeItem {
public:
    CTreeItem();
    // Deletes every child's data and every child node, recursively.
    ~CTreeItem();
    CTreeItem(const CTreeItem&) = delete;
    CTreeItem& operator=(const CTreeItem&) = delete;

    std::vector<CTreeItem*> children;  // display order; owned
    CTreeItem* parent;                 // null for a root
    CItemInfo* data;                   // the node's data
    int collapsed;                     // 1 while the children are not shown
    int row;                           // list row while shown; -1 after creation
    int indent;                        // 1 for a root, parent's + 1 for a child
};
