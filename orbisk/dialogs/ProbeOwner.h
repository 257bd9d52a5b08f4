// What the probe dialog CNewIvrel needs of the window that owns the
// discovery socket (the site picker): a unicast discovery request, and the
// address being probed (0 once the probe gave up).
#pragma once

#include "framework/Framework.h"

class IProbeOwner {
public:
    virtual bool ReqUniQuestMsg(const CString& address) = 0;
    virtual void SetProbeAddr(DWORD address) = 0;

protected:
    ~IProbeOwner() = default;
};
