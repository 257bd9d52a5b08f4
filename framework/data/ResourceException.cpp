/*
 * Implements the exception thrown when a resource cannot be had: a fixed message that needs no
 * string table, and a throw helper that hands out a pointer to one static object.
 */
#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(CResourceException, CException)

CResourceException::CResourceException() : CException(TRUE) {}

CResourceException::CResourceException(BOOL autoDelete) : CException(autoDelete) {}

BOOL CResourceException::GetErrorMessage(LPSTR buffer, UINT maxLength, PUINT helpContext)
{
    if (helpContext)
        *helpContext = 0;
    // The copy is cut to maxLength including its zero, so a short buffer still ends properly.
    if (buffer && maxLength)
        lstrcpynA(buffer, "A required resource was unavailable.", static_cast<int>(maxLength));
    return TRUE;
}

void AfxThrowResourceException()
{
    // Resources that cannot be had may include memory: no allocation here.
    static CResourceException unavailable(FALSE);
    throw &unavailable;
}
