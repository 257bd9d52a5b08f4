// Resource numbers of the live monitoring program.
#pragma once

#define IDI_QUILLON 128
#define IDB_LOGO 225
#define IDS_SOCKETS_FAILED 120
#define IDS_PROGRAM_TITLE 57344

// The dial-out form and its texts.
#define IDD_LIVE_DIALOUT 134
#define IDC_LIVE_DIALOUT_STATUS 1071
#define IDI_LIVE_DIALOUT 150
#define IDS_LIVE_DIALOUT_CAPTION 61042
#define IDS_LIVE_DIALOUT_ERROR 61043
#define IDS_LIVE_DIALOUT_CANCELED 61044
#define IDS_LIVE_DIALOUT_LINE_BUSY_ASK 61045
#define IDS_LIVE_DIALOUT_NO_MODEM 61046
#define IDS_LIVE_DIALOUT_DIALING 61047

// The channel windows' context menu.
#define IDR_CHANNEL_MENU 126
#define ID_CHANNEL_RECORD 32776
#define ID_CHANNEL_NONE 32775
