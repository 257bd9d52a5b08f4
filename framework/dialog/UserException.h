// CUserException: an operation stopped on purpose after the user was told
// why (a failed data exchange, for one); catchers have nothing to report.
#pragma once

#include "framework/data/Exception.h"

class CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
public:
    CUserException() = default;
};

[[noreturn]] void AfxThrowUserException();
