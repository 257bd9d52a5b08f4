/*
 * Implements the exception base, the out-of-memory exception and the bookkeeping that decides when
 * a caught exception is freed. Handler scopes form a linked list per thread through
 * t_innermostScope; Delete consults it and leaves a held exception to its scope, whose destructor
 * calls Delete again. Scopes must therefore end in reverse order of their creation, as block-local
 * objects do.
 */
#include "framework/Framework.h"

#include <cstring>

namespace {

// The handler scopes of this thread, innermost first.
thread_local CExceptionHandlerScope* t_innermostScope = nullptr;

void CopyText(LPSTR buffer, UINT maxLength, LPCSTR text)
{
    if (!buffer || maxLength == 0)
        return;
    // Cuts the text to fit and terminates it: "Out of memory." with maxLength 4 becomes "Out".
    lstrcpynA(buffer, text, static_cast<int>(maxLength));
}

}  // namespace

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)

CException::CException(BOOL autoDelete) : m_bAutoDelete(autoDelete) {}

void CException::Delete()
{
    if (CExceptionHandlerScope::Holds(this))
        return;
    if (m_bAutoDelete)
        delete this;
}

BOOL CException::GetErrorMessage(LPSTR buffer, UINT maxLength, PUINT helpContext)
{
    if (helpContext)
        *helpContext = 0;
    CopyText(buffer, maxLength, "");
    return FALSE;
}

int CException::ReportError(UINT type, UINT messageId)
{
    char text[512] = {};
    if (!GetErrorMessage(text, sizeof(text))) {
        CString fallback;
        if (messageId == 0 || !fallback.LoadString(messageId))
            fallback = "An unsupported operation was attempted.";
        CopyText(text, sizeof(text), fallback);
    }
    return AfxMessageBox(text, type | MB_ICONEXCLAMATION);
}

CMemoryException::CMemoryException() : CException(TRUE) {}

CMemoryException::CMemoryException(BOOL autoDelete) : CException(autoDelete) {}

BOOL CMemoryException::GetErrorMessage(LPSTR buffer, UINT maxLength, PUINT helpContext)
{
    if (helpContext)
        *helpContext = 0;
    CopyText(buffer, maxLength, "Out of memory.");
    return TRUE;
}

void AfxThrowMemoryException()
{
    // No allocation when memory has run out.
    static CMemoryException outOfMemory(FALSE);
    throw &outOfMemory;
}

CExceptionHandlerScope::CExceptionHandlerScope(CException* exception)
    : m_pException(exception), m_pOuter(t_innermostScope)
{
    t_innermostScope = this;
}

CExceptionHandlerScope::~CExceptionHandlerScope()
{
    // The scope leaves the list before calling Delete; otherwise Holds would still find it and the
    // exception would never be freed.
    t_innermostScope = m_pOuter;
    if (!m_bKeep && m_pException)
        m_pException->Delete();
}

bool CExceptionHandlerScope::Holds(const CException* exception)
{
    for (const CExceptionHandlerScope* s = t_innermostScope; s; s = s->m_pOuter) {
        // A scope marked by Keep does not count, since its destructor will not free the exception.
        if (s->m_pException == exception && !s->m_bKeep)
            return true;
    }
    return false;
}
