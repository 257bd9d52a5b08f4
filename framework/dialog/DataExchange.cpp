/*
 * Moves values between a dialog's controls and its variables, in the direction given by
 * m_bSaveAndValidate. A DDX function first prepares its control, which records it in the
 * CDataExchange, then reads or writes it; a DDV function checks the value just read. Bad input
 * goes through Refuse to Fail, which puts the focus on the recorded control and leaves by an
 * exception. A DDV call must therefore come straight after the DDX call for the same control, or
 * the wrong field gets the focus.
 */
#include "framework/Framework.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

// Throws when the dialog has no such control, so callers can use the handle without a check.
HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND control = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC);
    if (!control) {
        // The message takes at most 46 bytes, with an 11-character number and the terminator.
        char text[64];
        wsprintfA(text, "framework: dialog has no control %d\n", nIDC);
        ::OutputDebugStringA(text);
        AfxThrowUserException();
    }
    m_hWndLastControl = control;
    // Cleared each time so that a flag left by an earlier edit does not make Fail send edit
    // messages to another kind of control.
    m_bEditLastControl = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND control = PrepareCtrl(nIDC);
    // Has to follow PrepareCtrl, which clears the flag.
    m_bEditLastControl = TRUE;
    return control;
}

// Never returns. When values are being loaded into the controls there is no user entry to correct,
// so it throws without moving the focus.
void CDataExchange::Fail()
{
    if (!m_bSaveAndValidate)
        AfxThrowUserException();
    if (m_hWndLastControl) {
        // The dialog's own focus handling, so the default button follows.
        ::SendMessageA(m_pDlgWnd->GetSafeHwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hWndLastControl), 1);
        // Selects the whole text, so that typing replaces the refused entry.
        if (m_bEditLastControl)
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

namespace {

CString ControlText(HWND control)
{
    CString text;
    CWnd::FromHandle(control)->GetWindowText(text);
    return text;
}

// The message box comes first: Fail throws, and the focus it sets must not be taken away again by
// the box. Callers rely on this not returning and use their parsed value right after it.
[[noreturn]] void Refuse(CDataExchange* pDX, const CString& message)
{
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

// Whole numbers: optional blanks and sign, digits, optional blanks.
bool ParseSigned(const CString& text, long long minValue, long long maxValue, long long& value)
{
    const char* start = text;
    char* end = nullptr;
    // strtoll sets errno on failure but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    long long parsed = strtoll(start, &end, 10);
    // No digits at all, as in an empty field, or a number too large for long long.
    if (end == start || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Anything left after the blanks refuses the entry: "12 " passes and "12a" does not. The
    // caller's value is untouched on refusal.
    if (*end != 0 || parsed < minValue || parsed > maxValue)
        return false;
    value = parsed;
    return true;
}

bool ParseUnsigned(const CString& text, unsigned long long maxValue, unsigned long long& value)
{
    const char* start = text;
    while (*start == ' ' || *start == '\t')
        ++start;
    // strtoull accepts a minus sign and wraps the result. "-1" would still fail the upper limit,
    // but "-18446744073709551615" would wrap to 1 and pass.
    if (*start == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long parsed = strtoull(start, &end, 10);
    if (end == start || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // The limit is inclusive: for a BYTE, 255 passes and 256 is refused.
    if (*end != 0 || parsed > maxValue)
        return false;
    value = parsed;
    return true;
}

// Takes what strtod takes, so "1e3" reads as 1000. Trailing blanks are allowed and other trailing
// text is not.
bool ParseReal(const CString& text, double& value)
{
    const char* start = text;
    char* end = nullptr;
    errno = 0;
    double parsed = strtod(start, &end);
    if (end == start || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != 0)
        return false;
    value = parsed;
    return true;
}

// An edit's text is set only when it differs: an unchanged field keeps its
// caret and selection and sends no change notice.
void SetTextWhenDifferent(HWND control, const char* text)
{
    if (ControlText(control) != text)
        ::SetWindowTextA(control, text);
}

// The limits passed in are those of T, so the cast back to T loses nothing. On a refusal the
// exception leaves value as it was.
template <class T>
void ExchangeSigned(CDataExchange* pDX, int nIDC, T& value, long long minValue, long long maxValue)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long parsed = 0;
        if (!ParseSigned(ControlText(control), minValue, maxValue, parsed))
            Refuse(pDX, "Enter a whole number.");
        value = static_cast<T>(parsed);
    } else {
        // The longest long long has 19 digits and a sign, which fits with its terminator.
        char text[32];
        snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
        SetTextWhenDifferent(control, text);
    }
}

// Same pattern without a sign. Widening before printing also makes a BYTE appear as a number and
// not as a character.
template <class T>
void ExchangeUnsigned(CDataExchange* pDX, int nIDC, T& value, unsigned long long maxValue)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        unsigned long long parsed = 0;
        if (!ParseUnsigned(ControlText(control), maxValue, parsed))
            Refuse(pDX, "Enter a positive whole number.");
        value = static_cast<T>(parsed);
    } else {
        char text[32];
        snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
        SetTextWhenDifferent(control, text);
    }
}

// The number of significant digits is chosen by the caller to suit the type, which keeps binary
// rounding out of the field.
template <class T>
void ExchangeReal(CDataExchange* pDX, int nIDC, T& value, int digits)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        double parsed = 0;
        if (!ParseReal(ControlText(control), parsed))
            Refuse(pDX, "Enter a number.");
        value = static_cast<T>(parsed);
    } else {
        char text[64];
        snprintf(text, sizeof(text), "%.*g", digits, static_cast<double>(value));
        SetTextWhenDifferent(control, text);
    }
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    ExchangeSigned(pDX, nIDC, value, INT_MIN, INT_MAX);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    ExchangeUnsigned(pDX, nIDC, value, UINT_MAX);
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    ExchangeSigned(pDX, nIDC, value, LONG_MIN, LONG_MAX);
}

// 40000 fits long long but not short, so it is refused here and not wrapped to a negative number.
void DDX_Text(CDataExchange* pDX, int nIDC, short& value)
{
    ExchangeSigned(pDX, nIDC, value, SHRT_MIN, SHRT_MAX);
}

void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value)
{
    ExchangeUnsigned(pDX, nIDC, value, 255);
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    // 0.1f widened to double is about 0.100000001; with 7 significant digits it shows as 0.1.
    ExchangeReal(pDX, nIDC, value, 7);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    // 15 decimal digits are what a double holds reliably, so 0.1 shows as 0.1 and not with a tail
    // of digits.
    ExchangeReal(pDX, nIDC, value, 15);
}

// Any text is accepted, including none; a limit on length is left to DDV_MaxChars.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = ControlText(control);
    else
        SetTextWhenDifferent(control, value);
}

// The value is the button's state, not just a yes or no: a three-state box can also give
// BST_INDETERMINATE, which is 2.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// nIDC must name the first button of the group. The value is the position of the checked button
// counted from 0, and -1 means none: saving starts from it, and loading it clears every button in
// the group.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    // The group: from the first button up to the next control that starts
    // a group of its own.
    int index = 0;
    for (HWND button = control; button; button = ::GetWindow(button, GW_HWNDNEXT)) {
        // The first button normally has WS_GROUP itself, so it is exempt from the test that ends
        // the group.
        if (button != control && (::GetWindowLongA(button, GWL_STYLE) & WS_GROUP))
            break;
        // Other controls inside the group are passed over without being counted. With a button, a
        // label and a second button, checking the second gives 1.
        if (!(::SendMessageA(button, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            ::SendMessageA(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

// CB_ERR is -1, so no selection is saved as -1, and loading -1 clears the selection.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(control, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

namespace {

void ExchangeComboString(CDataExchange* pDX, int nIDC, CString& value, UINT findMessage)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    // The low two style bits hold the kind of combo box as one number, so they are compared as a
    // whole; testing single bits would confuse a drop-down list with the other kinds.
    bool dropList = (::GetWindowLongA(control, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST;
    if (pDX->m_bSaveAndValidate) {
        // A drop-down list has no edit field, so its text is fetched from the selected item.
        if (dropList) {
            int selection = static_cast<int>(::SendMessageA(control, CB_GETCURSEL, 0, 0));
            // Emptied first, so that no selection gives an empty string and not the old value.
            value.Empty();
            if (selection != CB_ERR) {
                int length = static_cast<int>(::SendMessageA(control, CB_GETLBTEXTLEN, selection, 0));
                ::SendMessageA(control, CB_GETLBTEXT, selection,
                               reinterpret_cast<LPARAM>(value.GetBufferSetLength(length)));
                // Sets the string's length from the terminator the control wrote, because the
                // reported length may be larger than the text.
                value.ReleaseBuffer();
            }
        } else {
            value = ControlText(control);
        }
        return;
    }
    // Starting from -1 searches the whole list from its first item.
    LRESULT found = ::SendMessageA(control, findMessage, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(
                                                                                      static_cast<LPCSTR>(value)));
    if (found != CB_ERR)
        ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    else
        ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    // Done after the selection, which replaces the edit text with the item's own or clears it. If
    // "Re" selected the item "Red", the field still shows "Re".
    if (!dropList)
        ::SetWindowTextA(control, value);
}

}  // namespace

// Matches the start of an item, so "Re" can select "Red".
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    ExchangeComboString(pDX, nIDC, value, CB_FINDSTRING);
}

// Matches whole items, though still without regard to case.
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    ExchangeComboString(pDX, nIDC, value, CB_FINDSTRINGEXACT);
}

// LB_ERR is -1, so no selection travels as -1 in both directions.
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(control, LB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Loading selects the first item that begins with the value. When none does, LB_SELECTSTRING
// leaves the current selection alone, unlike the combo box version, which clears it.
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        int selection = static_cast<int>(::SendMessageA(control, LB_GETCURSEL, 0, 0));
        value.Empty();
        if (selection != LB_ERR) {
            int length = static_cast<int>(::SendMessageA(control, LB_GETTEXTLEN, selection, 0));
            ::SendMessageA(control, LB_GETTEXT, selection, reinterpret_cast<LPARAM>(value.GetBufferSetLength(length)));
            value.ReleaseBuffer();
        }
    } else {
        ::SendMessageA(control, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value)));
    }
}

// The control keeps the position within its range, so the range must be set before a value is
// loaded.
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(control, TBM_GETPOS, 0, 0));
    else
        ::SendMessageA(control, TBM_SETPOS, TRUE, value);
}

// The address is packed with its first field in the highest byte: fields 1, 2, 3 and 4 make
// 0x01020304.
void DDX_IPAddress(CDataExchange* pDX, int nIDC, DWORD& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        DWORD address = 0;
        ::SendMessageA(control, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
        value = address;
    } else {
        ::SendMessageA(control, IPM_SETADDRESS, 0, static_cast<LPARAM>(value));
    }
}

// When the picker is set to no date, saving leaves value unchanged, since CTime has no null state.
// A time that cannot be split into fields is loaded as no date.
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CTime& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    SYSTEMTIME time = {};
    if (pDX->m_bSaveAndValidate) {
        if (::SendMessageA(control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) == GDT_VALID)
            value = CTime(time);
    } else if (value.GetAsSystemTime(time)) {
        ::SendMessageA(control, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    } else {
        ::SendMessageA(control, DTM_SETSYSTEMTIME, GDT_NONE, 0);
    }
}

// Unlike the CTime version, this one can carry "no date": it is saved as the null status, and any
// status other than valid is loaded as GDT_NONE.
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, COleDateTime& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    SYSTEMTIME time = {};
    if (pDX->m_bSaveAndValidate) {
        if (::SendMessageA(control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) == GDT_VALID) {
            value = COleDateTime(time);
        } else {
            value = COleDateTime();
            // Set after the assignment, which would otherwise replace the status.
            value.SetStatus(COleDateTime::null);
        }
    } else if (value.GetStatus() == COleDateTime::valid && value.GetAsSystemTime(time)) {
        ::SendMessageA(control, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    } else {
        ::SendMessageA(control, DTM_SETSYSTEMTIME, GDT_NONE, 0);
    }
}

// Attaches the control to its window object on the first exchange. Later exchanges find m_hWnd set
// and return, so the control is not subclassed twice. The direction of the exchange does not
// matter.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd)
        return;
    HWND control = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(control))
        AfxThrowUserException();
}

namespace {

// The format is filled with two values of type T, so its conversions must match T after the usual
// promotions; the callers below pair them up.
template <class T>
void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal, const char* format)
{
    // Both ends belong to the range. Because the test asks whether the value is inside, a NaN, for
    // which both comparisons are false, is refused.
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    char text[128];
    snprintf(text, sizeof(text), format, minVal, maxVal);
    Refuse(pDX, text);
}

}  // namespace

// The DDX call has already stored the value by this point, so a refused 12 for a range of 1 to 10
// stays in the variable until a later exchange.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, "Enter a whole number from %d to %d.");
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, "Enter a whole number from %u to %u.");
}

void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, "Enter a whole number from %u to %u.");
}

void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, "Enter a whole number from %ld to %ld.");
}

void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal)
{
    // Widened to int so that all three arguments share one type and suit %d.
    CheckRange(pDX, static_cast<int>(value), static_cast<int>(minVal), static_cast<int>(maxVal),
               "Enter a whole number from %d to %d.");
}

void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal)
{
    // As an int a byte is compared and printed as a number.
    CheckRange(pDX, static_cast<int>(value), static_cast<int>(minVal), static_cast<int>(maxVal),
               "Enter a whole number from %d to %d.");
}

void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minVal, float maxVal)
{
    // A float converts to double exactly, so widening does not change the outcome of the
    // comparison.
    CheckRange(pDX, static_cast<double>(value), static_cast<double>(minVal), static_cast<double>(maxVal),
               "Enter a number from %g to %g.");
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal)
{
    // %g rounds the bounds to six significant digits in the message alone; the check uses the full
    // values.
    CheckRange(pDX, value, minVal, maxVal, "Enter a number from %g to %g.");
}

// Works in both directions, unlike the range checks. Loading tells the edit prepared just before
// to stop typing at nChars, and saving checks the length again.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (!pDX->m_bSaveAndValidate) {
        // Skipped unless the last control was prepared as an edit, because EM_LIMITTEXT is an edit
        // message.
        if (pDX->m_hWndLastControl && pDX->m_bEditLastControl)
            ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
        return;
    }
    // The edit's limit does not shorten text set by the program, so the value may still be too
    // long. Exactly nChars characters are accepted.
    if (value.GetLength() > nChars) {
        char text[128];
        snprintf(text, sizeof(text), "Enter no more than %d characters.", nChars);
        Refuse(pDX, text);
    }
}
