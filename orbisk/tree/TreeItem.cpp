/*
 * Starts nodes detached and expanded; on destruction a parent deletes each child's data, which the
 * child's own destructor leaves alone.
 */
#include "framework/Framework.h"

#include "orbisk/tree/TreeItem.h"

#include "orbisk/ItemInfo.h"

CTreeItem::CTreeItem() : parent(nullptr), data(nullptr), collapsed(0), row(-1), indent(0)
{
}

CTreeItem::~CTreeItem()
{
    for (CTreeItem* child : children) {
        delete child->data;
        child->data = nullptr;
        delete child;
    }
    children.clear();
}
