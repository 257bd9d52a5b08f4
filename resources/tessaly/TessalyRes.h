// Resource numbers of the configuration program. A language module
// (Kordim.dll) carries the same numbers with translated texts.
#pragma once

#include "framework/window/StandardIds.h"
#include "DeviceListsRes.h"

// Icons, the document template, menus and accelerators.
#define IDR_MAINFRAME 128
#define IDI_TESSALY 128

// Dialogs.
#define IDD_IP_CHANGE 162
#define IDD_IP_ADDRESS 215
#define IDD_ABOUTBOX 329
// The settings pages' templates.
#define IDD_PAGE_INFORMATION 130
#define IDD_PAGE_CAMERA 299
#define IDD_PANEL_CAMERA 202
#define IDD_PANEL_IP_CAMERA 300
#define IDD_MOTION_AREA 308
#define IDD_PAGE_SYSTEM 330
#define IDD_PAGE_NETWORK 341
#define IDD_PAGE_RECORDING 360
#define IDD_PAGE_EVENT 361
#define IDD_PAGE_PROFILES 362
#define IDD_PAGE_DISK 366
#define IDD_PAGE_SECURITY 374

// Caption-button bitmaps (normal, pressed) and the information list's image.
#define IDB_CLOSE 247
#define IDB_CLOSE_PRESSED 250
#define IDB_MAXIMIZE 248
#define IDB_MAXIMIZE_PRESSED 252
#define IDB_RESTORE 251
#define IDB_RESTORE_PRESSED 254
#define IDB_MINIMIZE 249
#define IDB_MINIMIZE_PRESSED 253
#define IDB_ABOUT 193
#define IDB_ABOUT_PRESSED 256
#define IDB_INFO_ITEM 262
// The settings sheet's tab icons and the Information page's row icons.
#define IDB_TAB_ICONS 147
#define IDB_INFO_ROWS 263

// The time-zone tables (type "MYTIME_ZONE").
#define IDR_TIME_ZONES 172
#define IDR_TIME_ZONE_GROUPS 173

// Controls.
#define IDC_VERSION 1839
#define IDC_IP_CHANGE_TEXT 1156
#define IDC_IP_ADDRESS 1373
#define IDC_IP_PASSWORD 1374
#define IDC_INFO_LIST 111
#define IDC_CHANGE_ADDRESS 101
#define IDC_USER_LABEL 1170
#define IDC_PASSWORD_LABEL 1
#define IDC_PORT_LABEL 1278
#define IDC_USER_NAME 1169
#define IDC_PASSWORD 371
#define IDC_PORT 1171
#define IDC_DEVICE_ADDRESS 1079
#define IDC_SAVE_PASSWORD 1082
#define IDC_LOGIN 1205
#define IDC_EXIT 1206
// The Disk Manager page.
#define IDC_DISK_SETUP_GROUP 1798
#define IDC_DISK_RECORD_MODE_LABEL 1291
#define IDC_DISK_RECORD_MODE 1799
#define IDC_DISK_FULL_WARNING_LABEL 1435
#define IDC_DISK_FULL_WARNING 1848
#define IDC_DISK_FULL_WARNING_EDIT 1760
#define IDC_DISK_FULL_WARNING_SPIN 1473
#define IDC_DISK_BLOCK_GROUP 1363
#define IDC_DISK_BLOCK_DAYS_LABEL 1695
#define IDC_DISK_BLOCK_DAYS 1694
// The Information page's list and its in-place editor.
#define IDC_PAGE_INFO_LIST 1
#define IDC_PAGE_INFO_EDITOR 4660

// Strings.
#define IDS_SOCKETS_FAILED 104
#define IDS_PROGRAM_TITLE 61843
#define IDS_VERSION_NAME 61866
#define IDS_INVALID_ADDRESS 61456
#define IDS_CONNECTION_FAILED 61457
#define IDS_ADDRESS_IN_USE 61448
#define IDS_ADDRESS_CHANGE_FAILED 61449
#define IDS_ADDRESS_CHANGED 61450
#define IDS_ADDRESS_CHANGING 61551
#define IDS_MODEL_NAME 61521
#define IDS_HW_VERSION 61522
#define IDS_SW_VERSION 61523
#define IDS_SERIAL_NUMBER 61524
#define IDS_IP_ADDRESS 61525
#define IDS_MAC_ADDRESS 61526
#define IDS_DESCRIPTION 61527
#define IDS_INFORMATION 61598
#define IDS_CONTENT 61599
#define IDS_USER_NAME 61600
#define IDS_PASSWORD 61601
#define IDS_CHANGE_ADDRESS 61602
#define IDS_SAVE_PASSWORD 61603
#define IDS_LOGIN 61604
#define IDS_EXIT 61605
#define IDS_SAVED_PASSWORDS_DELETED 61694
#define IDS_CLOSE_PSTN 61794
#define IDS_PORT_NUMBER 61800
#define IDS_PORT_INVALID 61801
#define IDS_NO_CHANNEL 61459
#define IDS_TIME 61528
#define IDS_TIME_ERROR 61533
#define IDS_INTERNAL_CH1 61535
#define IDS_EXTERNAL_CH1 61536
#define IDS_CH1 61537
#define IDS_CH2 61538
#define IDS_CH3 61539
#define IDS_CH4 61540
#define IDS_SAVE_SETTINGS 61592
#define IDS_DST 61619
#define IDS_ENABLE_CAMERA 61695
#define IDS_NETWORK_ERROR 61844
// A settings status without a text of its own, named by its code.
#define IDS_STATUS_CODE 62101

// The Camera and Event Setup pages and the motion-area dialog.
#define IDS_PORT_NONE 61607
#define IDS_GENERAL_IVREL 61658
#define IDS_GENERAL_WENDRIX 61659
#define IDS_NETCAM_SETUP_OFF 61686
#define IDS_AGC 61704
#define IDS_COLOR_AUTO 61748
#define IDS_SELECT_ALL 61862
#define IDS_CLEAR_ALL 61863
#define IDS_CUSTOM_AREA 61864
