/*
 * Maps the open flags to CreateFileA arguments and runs file operations on the resulting handle.
 * Open records the handle, the name and, in m_bCloseOnDelete, that the object owns the handle; the
 * destructor and a repeated Open close an owned handle only. Failures outside Open go through
 * ThrowLastError, which pairs the system's error code with the stored name, while Abort ignores
 * them.
 */
#include "framework/Framework.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

constexpr UINT kAccessMask = 0x0003;
constexpr UINT kShareMask = 0x0070;

DWORD ShareModeOf(UINT flags)
{
    switch (flags & kShareMask) {
    case CFile::shareExclusive:
        return 0;
    case CFile::shareDenyWrite:
        return FILE_SHARE_READ;
    case CFile::shareDenyRead:
        return FILE_SHARE_WRITE;
    case CFile::shareDenyNone:
        return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    default:  // compatibility mode: others may read and write
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

DWORD AccessOf(UINT flags)
{
    // modeRead is 0 and has no bit to test, so it lands in the default, as does the undefined
    // combination 3.
    switch (flags & kAccessMask) {
    case CFile::modeWrite:
        return GENERIC_WRITE;
    case CFile::modeReadWrite:
        return GENERIC_READ | GENERIC_WRITE;
    default:
        return GENERIC_READ;
    }
}

DWORD CreationOf(UINT flags)
{
    // modeNoTruncate has an effect only together with modeCreate: both open an existing file with
    // its content or create a new one, while modeCreate alone empties an existing file.
    if (flags & CFile::modeCreate)
        return (flags & CFile::modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    return OPEN_EXISTING;
}

}  // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

CFile::CFile(HANDLE file) : m_hFile(file), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCSTR fileName, UINT openFlags) : CFile()
{
    CFileException error;
    // The local error object dies with this constructor, so its values are copied into a new heap
    // exception.
    if (!Open(fileName, openFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error)
{
    // A handle passed in from elsewhere is not closed here; it is merely replaced once the new
    // open succeeds.
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
    m_strFileName = fileName;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), nullptr, (openFlags & modeNoInherit) ? FALSE : TRUE};
    HANDLE file = CreateFileA(fileName, AccessOf(openFlags), ShareModeOf(openFlags), &attributes,
                              CreationOf(openFlags), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error) {
            // The code is fetched before other calls can overwrite the thread's last error.
            const LONG osError = static_cast<LONG>(GetLastError());
            error->Set(CFileException::OsErrorToException(osError), osError, fileName);
        }
        return FALSE;
    }
    m_hFile = file;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

// Unlike the destructor, this also closes a handle that was passed in from elsewhere.
void CFile::Close()
{
    BOOL ok = TRUE;
    if (m_hFile != hFileNull)
        ok = CloseHandle(m_hFile);
    // The handle is forgotten before a failure is thrown, so that the destructor does not close it
    // a second time.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    if (!ok)
        ThrowLastError();
}

void CFile::Abort()
{
    if (m_hFile != hFileNull)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (count == 0)
        return 0;
    DWORD read = 0;
    if (!ReadFile(m_hFile, buffer, count, &read, nullptr))
        ThrowLastError();
    return read;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, buffer, count, &written, nullptr))
        ThrowLastError();
    // A short write that the system reports as successful counts as a full disk; -1 stands in
    // because there is no system error code.
    if (written != count)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

void CFile::Flush()
{
    if (m_hFile != hFileNull && !FlushFileBuffers(m_hFile))
        ThrowLastError();
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(m_hFile, distance, &position, from))
        ThrowLastError();
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER zero = {};
    LARGE_INTEGER position;
    // Moving by zero from the current position reports it without changing it.
    if (!SetFilePointerEx(m_hFile, zero, &position, FILE_CURRENT))
        ThrowLastError();
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        ThrowLastError();
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG newLength)
{
    // SetEndOfFile cuts or extends at the current position, so the seek must come first.
    Seek(static_cast<LONGLONG>(newLength), begin);
    if (!SetEndOfFile(m_hFile))
        ThrowLastError();
}

CString CFile::GetFileName() const
{
    const int slash = std::max(m_strFileName.ReverseFind('\\'), m_strFileName.ReverseFind('/'));
    const int colon = m_strFileName.ReverseFind(':');
    // A separator that is not found gives -1. In "C:\data\a.txt" the last slash is at 7 and the
    // colon at 1, so the name starts at 8; in "C:a.txt" it starts at 2, and without separators at
    // 0.
    return m_strFileName.Mid(std::max(slash, colon) + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    // A dot at position 0 is part of the name: ".cfg" stays whole, while "a.tar.gz" gives "a.tar".
    return dot > 0 ? name.Left(dot) : name;
}

void CFile::Rename(LPCSTR oldName, LPCSTR newName)
{
    if (!MoveFileA(oldName, newName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), oldName);
}

void CFile::Remove(LPCSTR fileName)
{
    if (!DeleteFileA(fileName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
}

void CFile::ThrowLastError() const
{
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}
