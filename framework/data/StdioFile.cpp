/*
 * Adds line handling on top of CFile's byte access. Open settles text or binary mode, which the
 * string methods then consult. Both readers fetch a block, look for "\n" and seek back over what
 * they read too far, so the file must be seekable and calls to Read can be mixed with them.
 */
#include "framework/Framework.h"

#include <cstring>
#include <string>

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {

constexpr UINT kReadChunk = 512;

}  // namespace

CStdioFile::CStdioFile(LPCSTR fileName, UINT openFlags)
{
    // A constructor cannot return failure, so the error details collected by Open are thrown as a
    // new exception.
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

BOOL CStdioFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error)
{
    // Text mode holds unless typeBinary is given. Both flags are then removed, so CFile sees
    // neither of them.
    m_bText = (openFlags & typeBinary) == 0;
    return CFile::Open(fileName, openFlags & ~(typeText | typeBinary), error);
}

BOOL CStdioFile::ReadString(CString& line)
{
    // Read ahead in chunks and give back what lies past the line's end,
    // so that the file position always follows the lines handed out.
    std::string text;
    char chunk[kReadChunk];
    bool ended = false;
    // Tells an empty line, which is a success, from the end of the file. A last line without "\n"
    // also counts as a line; the call after it returns FALSE.
    bool any = false;
    while (!ended) {
        const UINT n = Read(chunk, sizeof(chunk));
        if (n == 0)
            break;
        any = true;
        const char* newline = static_cast<const char*>(memchr(chunk, '\n', n));
        // The newline is taken along. If it is at index 9 of a full chunk, take is 10 and the
        // position moves back by 502.
        const UINT take = newline ? static_cast<UINT>(newline - chunk) + 1 : n;
        text.append(chunk, take);
        if (newline) {
            ended = true;
            if (take < n)
                Seek(-static_cast<LONGLONG>(n - take), current);
        }
    }
    if (!any) {
        line.Empty();
        return FALSE;
    }
    if (ended)
        text.pop_back();
    // This must follow the removal of "\n", which would otherwise hide the "\r". Binary mode keeps
    // the "\r".
    if (m_bText && !text.empty() && text.back() == '\r')
        text.pop_back();
    // A line holding a zero byte ends there, as every C string does.
    line = text.c_str();
    return TRUE;
}

LPSTR CStdioFile::ReadString(LPSTR buffer, UINT maxLength)
{
    if (!buffer || maxLength == 0)
        return nullptr;
    // One byte is kept back for the closing zero.
    const UINT room = maxLength - 1;
    UINT filled = 0;
    while (filled < room) {
        const UINT n = Read(buffer + filled, room - filled);
        if (n == 0)
            break;
        char* newline = static_cast<char*>(memchr(buffer + filled, '\n', n));
        if (newline) {
            const UINT take = static_cast<UINT>(newline - (buffer + filled)) + 1;
            if (take < n)
                Seek(-static_cast<LONGLONG>(n - take), current);
            filled += take;
            break;
        }
        filled += n;
    }
    if (filled == 0) {
        buffer[0] = '\0';
        return nullptr;
    }
    // Folds the pair into one character: "ab\r\n" becomes "ab\n" and filled drops from 4 to 3.
    if (m_bText && filled >= 2 && buffer[filled - 1] == '\n' && buffer[filled - 2] == '\r') {
        buffer[filled - 2] = '\n';
        --filled;
    } else if (m_bText && buffer[filled - 1] == '\r') {
        // The buffer filled up on the "\r" of a "\r\n": take the pair as
        // the line end it is.
        char next = '\0';
        // With maxLength 4 the same line stops at "ab\r". Reading one byte more finds the "\n", so
        // the buffer holds "ab\n" and the next call starts on the next line. Any other byte is
        // given back.
        if (Read(&next, 1) == 1) {
            if (next == '\n')
                buffer[filled - 1] = '\n';
            else
                Seek(-1, current);
        }
    }
    buffer[filled] = '\0';
    return buffer;
}

void CStdioFile::WriteString(LPCSTR text)
{
    if (!text)
        return;
    if (!m_bText) {
        Write(text, static_cast<UINT>(strlen(text)));
        return;
    }
    // The expanded text is collected first, so it goes out in a single Write.
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            out += '\r';
        out += *p;
    }
    Write(out.data(), static_cast<UINT>(out.size()));
}
