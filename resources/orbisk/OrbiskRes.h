// Resource numbers of the site-explorer library's module (Orbisk.dll).
#pragma once

// Dialog templates: the site picker, the site-tree panel and the small
// dialogs of the tree's commands.
#define IDD_SEL2 102
#define IDD_EXPLORE 103
#define IDD_NEW_GROUP 104
#define IDD_NEW_IVREL 105
#define IDD_INSERT_DOX 106
#define IDD_INSERT_DOX_GROUP 107

// The icon of the picker and the panel.
#define IDI_EXPLORE 128

// Controls of the dialogs.
#define IDC_TREE_FRAME 1000
#define IDC_OPEN_BACKUP 3
#define IDC_NEW_GROUP_NAME 2001
#define IDC_PROBE_ADDRESS 2002
#define IDC_START_PROBE 2003
#define IDC_PROBE_RESULT 2004
#define IDC_REG_SERVER 2005
#define IDC_REG_ID 2006
#define IDC_REFRESH 2007
#define IDC_REG_PASSWD 2008
#define IDC_GROUP_ID 2009
#define IDC_TREE_KIND0 2010
#define IDC_TREE_KIND1 2011
#define IDC_TREE_KIND2 2012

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
#define IDS_CONNECTION_CLOSED 62014
#define IDS_USER_ROOT 62025
#define IDS_LAN_ROOT 62026
#define IDS_DELETE_FOLDER_OR_RECORDER_ONLY 62027
#define IDS_BACKUP_FORMAT 62028
#define IDS_SERVER_ROOT 62029
// The probe's result lines (62032-62037) are not in the library's table:
// a host's resources may supply them, else the lines keep their fixed parts.
#define IDS_PROBE_TRY1 62032
#define IDS_PROBE_TRY2 62033
#define IDS_PROBE_TRY3 62034
#define IDS_PROBE_ANSWERED 62036
#define IDS_PROBE_UNANSWERED 62037
#define IDS_EDIT_RECORDER 62038
#define IDS_NEW_FOLDER 62040
#define IDS_CHOOSE_RECORDER 62041
