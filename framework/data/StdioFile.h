// CStdioFile: a file of text lines. In text mode (the default) a line
// ends with "\r\n" on disk and with "\n" in memory; with typeBinary lines
// are read and written as they are. Read and Write pass bytes unchanged.
#pragma once

#include "framework/data/File.h"

class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)

public:
    CStdioFile() = default;
    CStdioFile(LPCSTR fileName, UINT openFlags);  // throws CFileException*

    BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr) override;

    // The next line without its line end; FALSE at the end of the file.
    virtual BOOL ReadString(CString& line);
    // Like fgets: at most maxLength - 1 characters, the "\n" kept; null at
    // the end of the file.
    virtual LPSTR ReadString(LPSTR buffer, UINT maxLength);
    // Writes the text; each "\n" becomes "\r\n" in text mode.
    virtual void WriteString(LPCSTR text);

private:
    BOOL m_bText = TRUE;
};
