// CArchive: the stream through which a document stores itself into a file
// or loads itself from one (CDocument::Serialize). It reads and writes the
// file's bytes as they come; what they mean is the document's.
#pragma once

#include "framework/data/File.h"

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    CArchive(CFile* pFile, UINT nMode);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return m_nMode == load; }
    BOOL IsStoring() const { return m_nMode == store; }
    CFile* GetFile() const { return m_pFile; }

    // The bytes read; fewer at the end of the file.
    UINT Read(void* lpBuf, UINT nMax);
    // Writes all bytes or throws CFileException*.
    void Write(const void* lpBuf, UINT nMax);
    void Flush();
    void Close();

private:
    CFile* m_pFile;
    UINT m_nMode;
};
