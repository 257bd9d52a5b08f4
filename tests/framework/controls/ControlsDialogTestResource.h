// Resource numbers of the tests of controls made from a dialog template.
#define IDD_CONTROLS 400
#define IDC_ROWS 1301
#define IDC_RANGE 1302
#define IDC_FROM 1303
#define IDC_DAYS 1304
#define IDC_TO 1305
