// Resource numbers of the resource-scope tests. Each number is held by the
// modules named after it (library = the scoped module, language = the
// process's language module, program = the test itself); each module's copy
// names its module, so a test sees where a resource came from.
#pragma once

// Strings
#define IDS_EVERYWHERE 100
#define IDS_LANGUAGE_AND_PROGRAM 101
#define IDS_PROGRAM_ONLY 102
#define IDS_LIBRARY_ONLY 103
// Bitmaps: 3 pixels wide in the library, 5 in the language module, 7 in
// the program.
#define IDB_EVERYWHERE 200
#define IDB_LANGUAGE_AND_PROGRAM 201
#define IDB_PROGRAM_ONLY 202
// Menus: one item whose text names the module.
#define IDM_EVERYWHERE 300
#define IDM_LANGUAGE_AND_PROGRAM 301
#define IDM_PROGRAM_ONLY 302
#define ID_MENU_ITEM 3000
// Dialogs: the caption names the module.
#define IDD_EVERYWHERE 400
#define IDD_LANGUAGE_AND_PROGRAM 401
#define IDD_PROGRAM_ONLY 402
// Icons: red in the library, green in the language module, blue in the
// program.
#define IDI_EVERYWHERE 500
#define IDI_LANGUAGE_AND_PROGRAM 501
#define IDI_PROGRAM_ONLY 502
// Accelerators: one key whose command names the module (1 library,
// 2 language, 3 program).
#define IDR_EVERYWHERE 600
#define IDR_LANGUAGE_AND_PROGRAM 601
#define IDR_PROGRAM_ONLY 602
// A custom type whose bytes name the module.
#define IDX_EVERYWHERE 700
#define IDX_LANGUAGE_AND_PROGRAM 701
#define IDX_PROGRAM_ONLY 702
