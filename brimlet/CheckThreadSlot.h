// The control panel's hold on its authenticity check: one check thread at
// a time; asking again brings the running check's window forward.
#pragma once

#include "framework/Framework.h"

#include "brimlet/HDDManageCtrl.h"

#include <memory>

namespace brimlet {

class CCheckThreadSlot {
public:
    CCheckThreadSlot() = default;
    CCheckThreadSlot(const CCheckThreadSlot&) = delete;
    CCheckThreadSlot& operator=(const CCheckThreadSlot&) = delete;
    // Ends a running check thread and waits a bounded time for it.
    ~CCheckThreadSlot();

    // Restores the running check's window, or starts a check thread on the
    // source. True when a thread was started.
    bool Open(const tagCheckSource& source);
    bool Running();
    // The running check's window, or null.
    HWND DialogWindow();

    static constexpr DWORD kEndWaitMs = 10000;

private:
    std::shared_ptr<tagJobLink> m_link;
    HANDLE m_hThread = nullptr;  // our own handle, valid after the thread object is gone
};

}  // namespace brimlet
