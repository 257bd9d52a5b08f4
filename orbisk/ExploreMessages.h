// The site explorer's window messages: those its sockets and query thread
// send to the dialogs, those the site tree sends to its owner dialog (and
// the dialogs pass on to the program), and the tree's message to itself.
// The numbers are shared with the programs that embed the dialogs.
#pragma once

#include "framework/Win32.h"

// The tree rewrites the site file (sent by the tree to itself).
constexpr UINT WM_UPDATE_TREE_FILE = WM_USER + 100;
// wParam: RES_DISCOVER_IVREL*, lent (from the socket); to the program:
// lParam the recorder node's CItemInfo.
constexpr UINT WM_RES_DISCOVER = WM_USER + 102;
// wParam: tagDVrNodeInfo* (freed by the tree after the call) or 0; lParam
// 1 a recorder's image was clicked, 0 otherwise, 2 and 3 folder clicks.
constexpr UINT WM_TREE_ITEM_CLICK = WM_USER + 103;
constexpr UINT WM_INSERT_DVR = WM_USER + 104;  // "Add" from the context menu
constexpr UINT WM_DVR_ADDED = WM_USER + 106;   // wParam 1 added / 0 not; lParam the CItemInfo
// wParam 1 moved into the user tree, 0 out of it; lParam the new node's
// CItemInfo, owned by the tree.
constexpr UINT WM_MOVE_ITEM = WM_USER + 107;
constexpr UINT WM_DELETE_ITEM = WM_USER + 108;  // lParam: a copy of the removed recorder, lent
constexpr UINT WM_EDIT_ITEM = WM_USER + 109;    // lParam: a heap copy, the receiver deletes it
constexpr UINT WM_NLX_REQUEST = WM_USER + 110;  // to the query thread: wParam the ring slot
constexpr UINT WM_RET_NLX_MSG = WM_USER + 111;  // wParam: NLX_NODE*, the receiver frees it
constexpr UINT WM_RENAME_DVR = WM_USER + 112;   // wParam: a copy with the new label, lent
constexpr UINT WM_BEGIN_DRAG = WM_USER + 113;   // wParam: tagDVrNodeInfo*, lent
constexpr UINT WM_DROP_ITEM = WM_USER + 114;
constexpr UINT WM_DIALUP = WM_USER + 115;
constexpr UINT WM_ITEM_LOGIN = WM_USER + 116;
