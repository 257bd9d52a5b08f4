// Dialog data exchange: DoDataExchange lists, control by control, how a
// member and a control exchange their value (DDX_) and what the value must
// satisfy (DDV_, right after its DDX_). A refused value shows a message box,
// puts the focus back on the control and ends the exchange (UpdateData
// returns FALSE).
#pragma once

#include "framework/Win32.h"
#include "framework/data/String.h"

class CWnd;
class CTime;
class COleDateTime;

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;  // TRUE: controls to members
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;

    // The control of the dialog with this id; a missing control is a fault
    // of the program and ends the exchange.
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Gives the focus back to the last control and ends the exchange.
    [[noreturn]] void Fail();
};

// Text of edit controls (and any control with a window text).
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);  // also DWORD
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);

// Buttons: the check state (0, 1, 2), and the index of the checked radio
// button of the group that starts at nIDC (-1 for none).
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);

// Combo and list boxes: selection index, or selected text.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);

// Common controls.
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);
void DDX_IPAddress(CDataExchange* pDX, int nIDC, DWORD& value);
// Date-time pickers. A picker whose check box (DTS_SHOWNONE) is cleared
// leaves a CTime as it was and makes a COleDateTime null; a null or invalid
// COleDateTime clears that check box.
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CTime& value);
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, COleDateTime& value);

// Attaches a control object to the dialog's control (once).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// Validation of the value just exchanged.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minVal, float maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal);
// On loading, limits the edit control to nChars characters; on saving,
// refuses a longer text.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
