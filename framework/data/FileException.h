// CFileException: a file operation failed; m_cause says how in portable
// terms, m_lOsError holds the system's own error code.
#pragma once

#include "framework/data/Exception.h"
#include "framework/data/String.h"

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)

public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none, LONG osError = -1, LPCSTR fileName = nullptr);

    // Sets cause, system error and file name at once.
    void Set(int cause, LONG osError, LPCSTR fileName);

    BOOL GetErrorMessage(LPSTR buffer, UINT maxLength, PUINT helpContext = nullptr) override;

    // The cause that a system error code stands for.
    static int OsErrorToException(LONG osError);
    [[noreturn]] static void ThrowOsError(LONG osError, LPCSTR fileName = nullptr);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCSTR fileName = nullptr);
