// CFile: a binary file over a Win32 file handle. Open reports failure by
// its result; the other operations throw CFileException* on failure.
#pragma once

#include "framework/data/FileException.h"

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)

public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,  // for CStdioFile
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = FILE_BEGIN, current = FILE_CURRENT, end = FILE_END };

    static const HANDLE hFileNull;

    CFile();
    explicit CFile(HANDLE file);  // takes a handle opened elsewhere; not closed by us
    CFile(LPCSTR fileName, UINT openFlags);  // throws CFileException* on failure
    ~CFile() override;  // closes what it opened, swallowing errors

    // FALSE when the file cannot be opened; error (if given) says why.
    virtual BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);
    virtual void Close();
    // Closes without throwing.
    virtual void Abort();

    // The bytes read; 0 at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    // Writes all count bytes or throws (a full disk included).
    virtual void Write(const void* buffer, UINT count);
    virtual void Flush();

    // The new position from the start.
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    // Cuts or extends the file and leaves the position at its new end.
    virtual void SetLength(ULONGLONG newLength);

    CString GetFileName() const;  // "name.ext"
    CString GetFileTitle() const;  // "name"
    CString GetFilePath() const { return m_strFileName; }

    static void Rename(LPCSTR oldName, LPCSTR newName);
    static void Remove(LPCSTR fileName);

    operator HANDLE() const { return m_hFile; }

    HANDLE m_hFile;

protected:
    [[noreturn]] void ThrowLastError() const;

    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};
