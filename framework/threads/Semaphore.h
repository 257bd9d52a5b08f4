// CSemaphore: a counted lock; each Lock takes one count, Unlock gives
// counts back.
#pragma once

#include "framework/threads/SyncObject.h"

class CSemaphore : public CSyncObject {
    DECLARE_DYNAMIC(CSemaphore)

public:
    explicit CSemaphore(LONG initialCount = 1, LONG maxCount = 1, LPCSTR name = nullptr,
                        LPSECURITY_ATTRIBUTES attributes = nullptr);

    BOOL Unlock() override;
    BOOL Unlock(LONG count, LONG* previousCount = nullptr) override;
};
