// A dial-up line that plays a script of connection states instead of
// dialling, for tests of the dial-up layer and of everything that dials.
#pragma once

#include "platform/ras/RasLine.h"

#include <mutex>

struct tagScriptStep {
    RASCONNSTATE state;
    DWORD error;
    bool hold;  // stay at this step until Release or hang-up
};

class CScriptedRasLine : public CRasLine {
public:
    CScriptedRasLine(const std::string& name, const std::vector<tagScriptStep>& steps,
                     const std::string& type = RASDT_Modem);
    ~CScriptedRasLine() override;

    std::string DeviceType() const override { return m_type; }
    std::string DeviceName() const override { return m_name; }
    void Run(CRasCall& call) override;

    // Waits until a call holds at a step or has ended; false after timeout.
    bool WaitHeldOrEnded(DWORD timeout);
    // Lets a held call go on.
    void Release();
    // The remote side ends a connected call.
    void Drop();
    // Waits until a call has ended (hung up, failed, dropped or done).
    bool WaitEnded(DWORD timeout);

    int Calls();
    bool WasHungUp();
    std::string LastPhone();
    std::string LastUser();
    std::string LastPassword();

private:
    std::string m_name;
    std::string m_type;
    std::vector<tagScriptStep> m_steps;
    HANDLE m_release;  // auto-reset
    HANDLE m_drop;     // auto-reset
    HANDLE m_heldOrEnded;  // auto-reset
    HANDLE m_ended;        // auto-reset
    std::mutex m_lock;
    int m_calls = 0;
    bool m_hungUp = false;
    std::string m_phone;
    std::string m_user;
    std::string m_password;
};
