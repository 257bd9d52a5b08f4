// CWaitCursor: the hourglass for the life of the object.
#pragma once

#include "framework/Win32.h"

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    // Shows the hourglass again after something (a message box) changed it.
    void Restore();

    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
