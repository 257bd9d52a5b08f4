// The lines the dial-up layer dials through. A line is one device of the
// device list; a dial hands it a call, and the line reports the call's
// states until the call is over.
#pragma once

#include "platform/ras/Ras.h"

#include <memory>
#include <string>
#include <vector>

// One dial, as its line sees it.
class CRasCall {
public:
    virtual ~CRasCall() = default;
    virtual const char* PhoneNumber() const = 0;
    virtual const char* UserName() const = 0;
    virtual const char* Password() const = 0;
    // A new state of the call; a non-zero error ends the dial as failed.
    virtual void Report(RASCONNSTATE state, DWORD error = 0) = 0;
    // Signalled when the call is hung up; the line then ends the call.
    virtual HANDLE HangUpEvent() const = 0;
};

class CRasLine {
public:
    virtual ~CRasLine() = default;
    virtual std::string DeviceType() const { return RASDT_Modem; }
    virtual std::string DeviceName() const = 0;
    // Carries the call on the dial's own thread and returns when it is
    // over: failed, hung up, or, after RASCS_Connected, dropped.
    virtual void Run(CRasCall& call) = 0;
};

// Replaces the device list. Until called, and after RasUseConfiguredLines,
// the devices are the command lines of the dial-up configuration file
// (see CommandLine.h); without one there is no device.
void RasSetLines(const std::vector<std::shared_ptr<CRasLine>>& lines);
void RasUseConfiguredLines();
