// Resource numbers of the property sheet tests' pages.
#define IDD_PAGE_GENERAL 200
#define IDD_PAGE_NETWORK 201
#define IDD_PAGE_DISK 202
#define IDC_PAGE_TEXT 1101
#define IDC_PAGE_APPLY 1102
#define IDS_TAB_FIRST 2100
