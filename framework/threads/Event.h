// CEvent: a signal that threads wait for; auto-reset unless asked for
// manual reset.
#pragma once

#include "framework/threads/SyncObject.h"

class CEvent : public CSyncObject {
    DECLARE_DYNAMIC(CEvent)

public:
    explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, LPCSTR name = nullptr,
                    LPSECURITY_ATTRIBUTES attributes = nullptr);

    BOOL SetEvent();
    BOOL ResetEvent();
    BOOL PulseEvent();
    BOOL Unlock() override;
    using CSyncObject::Unlock;
};
