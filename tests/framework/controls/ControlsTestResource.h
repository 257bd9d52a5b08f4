// Resource numbers of the control tests.
#define IDM_CONTEXT 300
#define ID_FIRST_ITEM 30001
#define ID_SECOND_ITEM 30002
