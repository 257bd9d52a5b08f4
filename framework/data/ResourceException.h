// CResourceException: a resource the program needs could not be had (a
// window class could not be registered, a resource could not be loaded).
// One static object serves every throw, as for running out of memory.
#pragma once

#include "framework/data/Exception.h"

class CResourceException : public CException {
    DECLARE_DYNAMIC(CResourceException)

public:
    CResourceException();
    explicit CResourceException(BOOL autoDelete);
    BOOL GetErrorMessage(LPSTR buffer, UINT maxLength, PUINT helpContext = nullptr) override;
};

[[noreturn]] void AfxThrowResourceException();
