// Resource numbers of the control tests.
#define IDM_CONTEXT 300
#define ID_FIRST_ITEM 30001
#define ID_SECOND_ITEM 30002
#define IDB_BUTTON_UP 310
#define IDB_BUTTON_DOWN 311
#define IDB_BUTTON_FOCUS 312
#define IDB_BUTTON_DISABLED 313
