// Resource numbers of the dialog tests' templates.
#define IDD_SETTINGS 100
#define IDC_NAME 1001
#define IDC_PORT 1002
#define IDC_ENABLED 1003
#define IDC_MODE 1004
#define IDC_RADIO_A 1005
#define IDC_RADIO_B 1006
#define IDC_RADIO_C 1007
#define IDC_AFTER_RADIOS 1008
#define IDS_DIALOG_PROBE 2001
