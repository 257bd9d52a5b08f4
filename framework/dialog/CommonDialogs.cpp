// The common dialogs of comdlg32.
#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)
IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog)
{
    m_pParentWnd = pParentWnd;
    m_ofn.lStructSize = sizeof(m_ofn);
    // The structure points into this object's own buffers, so the object must stay alive and in
    // place while m_ofn is in use.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof(m_szFileName);
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof(m_szFileTitle);
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
    if (lpszDefExt) {
        // Kept in a member because m_ofn stores just the pointer, and the caller's string may be
        // gone by the time DoModal runs.
        m_defExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_defExt;
    }
    if (lpszFileName)
        lstrcpynA(m_szFileName, lpszFileName, sizeof(m_szFileName));
    if (lpszFilter) {
        m_filter = lpszFilter;
        // '|' separates the parts; the system wants zeros and a double zero
        // at the end.
        LPSTR buffer = m_filter.GetBuffer(m_filter.GetLength() + 2);
        // Measured before the loop, since a later lstrlenA would stop at the first zero written.
        // "Text|*.txt" has length 10, so zeros go to 4, 10 and 11.
        int length = lstrlenA(buffer);
        for (int i = 0; i < length; ++i) {
            if (buffer[i] == '|')
                buffer[i] = 0;
        }
        buffer[length] = 0;
        buffer[length + 1] = 0;
        // m_filter must not be changed after this, or the pointer could go stale. The buffer is
        // not released either, as that would cut the string's length at the first inner zero.
        m_ofn.lpstrFilter = buffer;
    }
}

// A cancelled dialog and a failed one both come back as IDCANCEL.
INT_PTR CFileDialog::DoModal()
{
    HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    // Without a usable parent the main window becomes the owner, so it is disabled while the
    // dialog is up.
    if (!owner && AfxGetMainWnd())
        owner = AfxGetMainWnd()->GetSafeHwnd();
    m_ofn.hwndOwner = owner;
    m_ofn.hInstance = AfxGetResourceHandle();
    BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetFileName() const
{
    CString path = m_szFileName;
    int slash = path.ReverseFind('\\');
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

// The closing backslash is dropped, so a file in the root of a drive gives just "C:".
CString CFileDialog::GetFolderPath() const
{
    CString path = m_szFileName;
    int slash = path.ReverseFind('\\');
    return slash < 0 ? CString() : path.Left(slash);
}

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
{
    m_pParentWnd = pParentWnd;
    m_pd.lStructSize = sizeof(m_pd);
    // Asks PrintDlgA to create a device context for the chosen printer and leave it in m_pd.hDC.
    m_pd.Flags = dwFlags | PD_RETURNDC;
    if (bPrintSetupOnly)
        m_pd.Flags |= PD_PRINTSETUP;
    m_pd.nCopies = 1;
    m_pd.nFromPage = 1;
    m_pd.nToPage = 1;
    m_pd.nMinPage = 1;
    // The largest value the WORD field can hold, so pages 1 to 65535 may be entered.
    m_pd.nMaxPage = 0xFFFF;
}

// PrintDlgA allocates these two global blocks and leaves them to its caller to free. Handles
// copied out of m_pd must not be used once the dialog object is gone. The device context is not
// deleted here.
CPrintDialog::~CPrintDialog()
{
    if (m_pd.hDevMode)
        ::GlobalFree(m_pd.hDevMode);
    if (m_pd.hDevNames)
        ::GlobalFree(m_pd.hDevNames);
}

INT_PTR CPrintDialog::DoModal()
{
    HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    m_pd.hwndOwner = owner;
    return ::PrintDlgA(&m_pd) ? IDOK : IDCANCEL;
}

// Fills m_pd for the default printer without showing a dialog. PrintDlgA refuses this request
// unless hDevMode and hDevNames are both null, so it belongs before any call that fills them.
BOOL CPrintDialog::GetDefaults()
{
    DWORD flags = m_pd.Flags;
    m_pd.Flags |= PD_RETURNDEFAULT;
    m_pd.hwndOwner = nullptr;
    BOOL found = ::PrintDlgA(&m_pd);
    // Puts back the earlier flags, so a later DoModal shows its dialog again.
    m_pd.Flags = flags;
    return found;
}

HDC CPrintDialog::CreatePrinterDC()
{
    // There are no printer names until DoModal or GetDefaults has succeeded.
    if (!m_pd.hDevNames)
        return nullptr;
    CString driver = GetDriverName();
    CString device = GetDeviceName();
    CString port = GetPortName();
    m_pd.hDC = ::CreateDCA(driver, device, port, GetDevMode());
    return m_pd.hDC;
}

int CPrintDialog::GetCopies() const
{
    // With this flag the count is kept in the DEVMODE block and not in nCopies; 1 stands in when
    // that block is absent or cannot be locked.
    if (m_pd.Flags & PD_USEDEVMODECOPIES) {
        LPDEVMODEA mode = GetDevMode();
        int copies = mode ? mode->dmCopies : 1;
        if (mode)
            ::GlobalUnlock(m_pd.hDevMode);
        return copies;
    }
    return m_pd.nCopies;
}

// The block comes back locked, and a non-null result is to be matched by a GlobalUnlock on
// hDevMode, as GetCopies does.
LPDEVMODEA CPrintDialog::GetDevMode() const
{
    return m_pd.hDevMode ? static_cast<LPDEVMODEA>(::GlobalLock(m_pd.hDevMode)) : nullptr;
}

namespace {

CString DevNamesPart(HGLOBAL devNames, WORD DEVNAMES::*offset)
{
    if (!devNames)
        return CString();
    auto* names = static_cast<LPDEVNAMES>(::GlobalLock(devNames));
    if (!names)
        return CString();
    // The offsets count characters from the start of the structure, hence the cast to LPCSTR. The
    // text is copied before the unlock, after which the pointer may no longer hold.
    CString part = reinterpret_cast<LPCSTR>(names) + names->*offset;
    ::GlobalUnlock(devNames);
    return part;
}

}  // namespace

CString CPrintDialog::GetDriverName() const
{
    return DevNamesPart(m_pd.hDevNames, &DEVNAMES::wDriverOffset);
}

CString CPrintDialog::GetDeviceName() const
{
    return DevNamesPart(m_pd.hDevNames, &DEVNAMES::wDeviceOffset);
}

CString CPrintDialog::GetPortName() const
{
    return DevNamesPart(m_pd.hDevNames, &DEVNAMES::wOutputOffset);
}
