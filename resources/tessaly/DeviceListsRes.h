// Resource numbers of the left pane's device lists: the pane's buttons,
// the lists' images, menus and commands, the add-recorder dialog and the
// small dialogs of the list's context menu.
#pragma once

// The lists' node images (16 x 16 each, black shows the row).
#define IDB_DEVICE_NODES 148

// Menus: the camera lists', the recorder list's, the registration
// servers'.
#define IDR_CAMERA_MENU 146
#define IDR_NLX_MENU 163
#define IDR_DVR_MENU 164

// Commands of the menus.
#define IDM_ADD_FOLDER 32771
#define IDM_DELETE_FOLDER 32772
#define IDM_DELETE_DVR 32773
#define IDM_ADD_DVR 32774
#define IDM_ADD_NLX 32775
#define IDM_DELETE_NLX 32778
#define IDM_ADD_GROUP 32779
#define IDM_DELETE_GROUP 32780
#define IDM_EDIT_DVR 32781
#define IDM_CHANGE_ADDRESS 32782
#define IDM_DIAL_OUT 32783
#define IDM_HANG_UP 32784

// Dialogs.
#define IDD_ADD_DVR 358
#define IDD_INSERT_NLX 164
#define IDD_INSERT_GROUP 169
#define IDD_NEW_FOLDER 183

// The pane's buttons.
#define IDC_FAMILY_FIRST 1700
#define IDC_ADD_BUTTON 4000
#define IDC_DELETE_BUTTON 4001
#define IDC_REFRESH_BUTTON 4002
#define IDC_EDIT_BUTTON 4003
#define IDC_DEVICE_LIST 4097

// Controls of the add-recorder dialog.
#define IDC_ADD_NAME 1566
#define IDC_ADD_ADDRESS 1565
#define IDC_ADD_PORT 1568
#define IDC_ADD_PHONE 1567
#define IDC_ADD_ETHERNET 1800
#define IDC_ADD_DIAL_OUT 1801
#define IDC_ADD_DETECTED 1761
#define IDC_ADD_DETECT 1352
#define IDC_ADD_ADDRESS_LABEL 1476
#define IDC_ADD_PORT_LABEL 1278
#define IDC_ADD_PHONE_LABEL 1477
// Controls of the small dialogs.
#define IDC_NLX_SERVER 1167
#define IDC_NLX_ID 1168
#define IDC_NLX_PASSWORD 1169
#define IDC_GROUP_NAME 1199
#define IDC_FOLDER_NAME 1001

// Strings.
#define IDS_DELETE_FOLDER_QUESTION 61451
#define IDS_GROUP_EXISTS 61453
#define IDS_SERVER_EXISTS 61454
#define IDS_NAME_USED 61455
#define IDS_DELETE_DVR_QUESTION 61518
#define IDS_CLOSE_TAB_FIRST 61574
#define IDS_NLX_ROOT 61597
#define IDS_LAN_DVR_ROOT 61693
#define IDS_ADD 61773
#define IDS_DELETE 61774
#define IDS_REFRESH 61775
#define IDS_ENTER_NAME 61776
#define IDS_ENTER_ADDRESS 61777
#define IDS_EDIT 61796
#define IDS_DVR_LIST_ROOT 61798
#define IDS_LOGOUT_BEFORE_DIAL 61817
#define IDS_DVR_EXISTS 62006
#define IDS_INSTALL_DIR_TOO_LONG 62102
