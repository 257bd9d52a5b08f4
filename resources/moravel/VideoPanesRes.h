// Resource numbers of the video panes, their container and their icons.
#pragma once

#define IDD_VIDEO_PANES 131
#define IDD_VIDEO_PANE 132

#define IDB_MOTION_ICON 329
#define IDB_ALARM_ICON 330
#define IDB_MOTION_MASK 331
#define IDB_ALARM_MASK 332
#define IDB_CLOCK_ICON 333
#define IDB_CLOCK_MASK 334

#define IDS_DIRECTDRAW_FAILED 61014
#define IDS_CORRUPTED 61022
#define IDS_VIDEO_LOSS 61030
#define IDS_LOADING 61055
#define IDS_PANES_PROGRAM_TITLE 57344
