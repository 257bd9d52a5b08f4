/*
 * Translates Windows error codes into the smaller set of CFileException causes, and causes into
 * readable messages. A failing file operation hands its code to ThrowOsError, which looks up the
 * cause and passes both to AfxThrowFileException. The exception keeps the original code beside the
 * cause, because several codes share one cause, and the file name, which GetErrorMessage later
 * puts into the text.
 */
#include "framework/Framework.h"

#include <cstdio>

IMPLEMENT_DYNAMIC(CFileException, CException)

namespace {

struct CauseText {
    int cause;
    const char* text;  // %s stands for the file name
};

// GetErrorMessage uses these texts as printf formats, so a new one needs exactly one %s and no
// other bare percent sign. The genericException row must stay at the index equal to its enum
// value, because the fallback is read by index; the other rows are found by search and may stand
// in any order.
const CauseText kCauseTexts[] = {
    {CFileException::none, "No error occurred on %s."},
    {CFileException::genericException, "An unexpected error occurred while accessing %s."},
    {CFileException::fileNotFound, "%s was not found."},
    {CFileException::badPath, "%s contains an invalid path."},
    {CFileException::tooManyOpenFiles, "%s could not be opened because there are too many open files."},
    {CFileException::accessDenied, "Access to %s was denied."},
    {CFileException::invalidFile, "An invalid file handle was associated with %s."},
    {CFileException::removeCurrentDir, "%s could not be removed because it is the current directory."},
    {CFileException::directoryFull, "%s could not be created because the directory is full."},
    {CFileException::badSeek, "Seek failed on %s."},
    {CFileException::hardIO, "A hardware I/O error was reported while accessing %s."},
    {CFileException::sharingViolation, "A sharing violation occurred while accessing %s."},
    {CFileException::lockViolation, "A locking violation occurred while accessing %s."},
    {CFileException::diskFull, "Disk full while accessing %s."},
    {CFileException::endOfFile, "An attempt was made to access %s past its end."},
};

}  // namespace

CFileException::CFileException(int cause, LONG osError, LPCSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
{
}

void CFileException::Set(int cause, LONG osError, LPCSTR fileName)
{
    m_cause = cause;
    m_lOsError = osError;
    m_strFileName = fileName;
}

BOOL CFileException::GetErrorMessage(LPSTR buffer, UINT maxLength, PUINT helpContext)
{
    if (helpContext)
        *helpContext = 0;
    // Without a buffer the result is FALSE even though a text exists, but the help context has
    // already been set.
    if (!buffer || maxLength == 0)
        return FALSE;
    // Stays in use when no row matches m_cause.
    const char* format = kCauseTexts[genericException].text;
    for (const CauseText& entry : kCauseTexts) {
        if (entry.cause == m_cause)
            format = entry.text;
    }
    const char* name = m_strFileName.IsEmpty() ? "an unnamed file" : static_cast<LPCSTR>(m_strFileName);
    // The name is an argument and not part of the format, so a percent sign in it is printed as it
    // stands. A long message is cut to maxLength - 1 characters and terminated.
    snprintf(buffer, maxLength, format, name);
    return TRUE;
}

int CFileException::OsErrorToException(LONG osError)
{
    switch (osError) {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_FILENAME_EXCED_RANGE:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    // A name that is already taken counts as denied access: renaming onto an existing file raises
    // ERROR_ALREADY_EXISTS and ends here.
    case ERROR_ALREADY_EXISTS:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
        return removeCurrentDir;
    case ERROR_CANNOT_MAKE:
        return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
        return badSeek;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_LOCK_FAILED:
        return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
        return hardIO;
    // Codes not listed still give a usable exception, and m_lOsError tells them apart.
    default:
        return genericException;
    }
}

void CFileException::ThrowOsError(LONG osError, LPCSTR fileName)
{
    AfxThrowFileException(OsErrorToException(osError), osError, fileName);
}

void AfxThrowFileException(int cause, LONG osError, LPCSTR fileName)
{
    // Allocated with new, as the catcher's Delete() frees it.
    throw new CFileException(cause, osError, fileName);
}
