// CSyncObject: a waitable kernel object that a thread locks and unlocks.
#pragma once

#include "framework/data/Object.h"

class CSyncObject : public CObject {
    DECLARE_DYNAMIC(CSyncObject)

public:
    ~CSyncObject() override;

    // TRUE when the object was acquired within the time-out (in ms).
    virtual BOOL Lock(DWORD timeout = INFINITE);
    virtual BOOL Unlock() = 0;
    virtual BOOL Unlock(LONG count, LONG* previousCount = nullptr);

    operator HANDLE() const { return m_hObject; }

    HANDLE m_hObject = nullptr;

protected:
    CSyncObject() = default;
};
