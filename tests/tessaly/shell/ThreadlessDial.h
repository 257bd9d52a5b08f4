// A dial-up line whose dialling thread cannot start, as when the process
// has no room for another thread.
#pragma once

#include "framework/Framework.h"

#include "tessaly/shell/RasDial.h"

class CThreadlessDial : public CRasDial {
public:
    using CRasDial::CRasDial;

protected:
    HANDLE StartDialThread() override
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
};
