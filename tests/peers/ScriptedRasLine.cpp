/*
 * Plays a fixed list of dial-up states to a caller instead of dialling. Run does the whole call on
 * its caller's thread, blocking at held steps and while connected, as another thread steers it
 * through Release and Drop and follows it through the two Wait methods. Four events carry these
 * signals, and a mutex guards the call count, the hang-up flag and the last dialled values that
 * the getters copy out.
 */
#include "framework/Framework.h"

#include "tests/peers/ScriptedRasLine.h"

CScriptedRasLine::CScriptedRasLine(const std::string& name, const std::vector<tagScriptStep>& steps,
                                   const std::string& type)
    : m_name(name), m_type(type), m_steps(steps)
{
    m_release = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_drop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_heldOrEnded = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_ended = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CScriptedRasLine::~CScriptedRasLine()
{
    CloseHandle(m_release);
    CloseHandle(m_drop);
    CloseHandle(m_heldOrEnded);
    CloseHandle(m_ended);
}

void CScriptedRasLine::Run(CRasCall& call)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_calls;
        m_hungUp = false;
        m_phone = call.PhoneNumber();
        m_user = call.UserName();
        m_password = call.Password();
    }
    bool hungUp = false;
    bool connected = false;
    for (const tagScriptStep& step : m_steps) {
        call.Report(step.state, step.error);
        if (step.error != 0 || step.state == RASCS_Disconnected)
            break;
        connected = step.state == RASCS_Connected;
        if (step.hold) {
            SetEvent(m_heldOrEnded);
            HANDLE events[2] = {call.HangUpEvent(), m_release};
            // With both events set, the lower index is returned, so a hang-up wins over a release.
            if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) {
                hungUp = true;
                break;
            }
        }
    }
    // A script that ends in RASCS_Connected keeps the call up here until a hang-up or Drop.
    if (connected && !hungUp) {
        HANDLE events[2] = {call.HangUpEvent(), m_drop};
        hungUp = WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_hungUp = hungUp;
    }
    // Set last, after m_hungUp is stored, so a test woken by WaitEnded reads the final result.
    // Setting m_heldOrEnded here also wakes a waiter when no step held.
    SetEvent(m_heldOrEnded);
    SetEvent(m_ended);
}

bool CScriptedRasLine::WaitHeldOrEnded(DWORD timeout)
{
    return WaitForSingleObject(m_heldOrEnded, timeout) == WAIT_OBJECT_0;
}

void CScriptedRasLine::Release() { SetEvent(m_release); }
void CScriptedRasLine::Drop() { SetEvent(m_drop); }

bool CScriptedRasLine::WaitEnded(DWORD timeout)
{
    return WaitForSingleObject(m_ended, timeout) == WAIT_OBJECT_0;
}

int CScriptedRasLine::Calls()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
}

bool CScriptedRasLine::WasHungUp()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hungUp;
}

std::string CScriptedRasLine::LastPhone()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_phone;
}

std::string CScriptedRasLine::LastUser()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_user;
}

std::string CScriptedRasLine::LastPassword()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_password;
}
