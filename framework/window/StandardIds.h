// The numbers the framework gives its standard commands, strings and
// windows. Plain macros, so that a program's resource file (menus,
// accelerator tables, string tables) can include this header too.
#ifndef FRAMEWORK_WINDOW_STANDARDIDS_H
#define FRAMEWORK_WINDOW_STANDARDIDS_H

// The application's title (its string table's first entry).
#define AFX_IDS_APP_TITLE 0xE000

// File commands
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_CLOSE 0xE102
#define ID_FILE_SAVE 0xE103
#define ID_FILE_SAVE_AS 0xE104
#define ID_FILE_PRINT_SETUP 0xE106
#define ID_FILE_PRINT 0xE107
#define ID_FILE_MRU_FILE1 0xE110

// Edit commands
#define ID_EDIT_COPY 0xE122
#define ID_EDIT_CUT 0xE123
#define ID_EDIT_PASTE 0xE125
#define ID_EDIT_SELECT_ALL 0xE12A
#define ID_EDIT_UNDO 0xE12B

// Application commands
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141

// Moving between the panes of a frame (F6 and Shift+F6)
#define ID_NEXT_PANE 0xE150
#define ID_PREV_PANE 0xE151

// Child windows of a frame: its panes (a view, or a splitter whose panes
// number on from the same value, 16 to a row).
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_PANE_LAST 0xE9FF

#endif
