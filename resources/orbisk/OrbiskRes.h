// Resource numbers of the site-explorer library's module (Orbisk.dll).
#pragma once

// Bitmaps: the node images of the site tree (16 x 16 each, black is
// transparent) and the images drawn inside its cells (16 wide, cyan is
// transparent).
#define IDB_TREE_NODES 108
#define IDB_TREE_CELLS 109

// Menus: the site tree's pop-ups ("Popup", "Popup-DVR", "PopupCh") and the
// registration-server pop-up.
#define IDR_TREE_MENU 110
#define IDR_DOX_MENU 111

// Commands of the site tree's menus.
#define ID_POPUP_RENAME_IVREL 33771
#define ID_POPUP_RENAME_CHANNEL 33772
#define ID_POPUP_INSERT 33773
#define ID_POPUP_DELETE 33774
#define ID_POPUP_DELETE_IVREL 33775
#define ID_POPUP_INSERT_IVREL 33776
#define ID_POPUP_INSERT_DOX 33777
#define ID_POPUP_DELETE_DOX 33778
#define ID_POPUP_INSERT_DOX_GROUP 33779
#define ID_POPUP_DELETE_DOX_GROUP 33780
#define ID_POPUP_DIALUP 33781
#define ID_POPUP_LOGIN 33782

// Strings of the site tree.
#define IDS_ASK_DELETE_FOLDER 62001
#define IDS_NAME_IN_USE 62005
#define IDS_RECORDER_EXISTS 62006
#define IDS_ASK_DELETE_RECORDER 62009
#define IDS_USER_ROOT 62025
#define IDS_LAN_ROOT 62026
#define IDS_DELETE_FOLDER_OR_RECORDER_ONLY 62027
#define IDS_SERVER_ROOT 62029
#define IDS_EDIT_RECORDER 62038
#define IDS_NEW_FOLDER 62040
