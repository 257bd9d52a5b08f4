/*
 * Carries a dial-up call by running a configured program and turning its output into RAS states.
 * Run checks the number, fills in the arguments, starts a CDialCommand and classifies each output
 * line until the output ends, reporting progress and failures to the call. Meanwhile a second
 * thread waits for the hang-up event and stops the program, which ends the output and so the read
 * loop. RasLoadConfiguredLines builds one CCommandLine for each usable section of the
 * configuration file.
 */
#include "framework/Framework.h"

#include "platform/ras/CommandLine.h"

#include <shlobj.h>

namespace {

const char kConfigurationFile[] = "dialup.ini";
const char kSuiteFolder[] = "Velko Manager";

// Stops the program when the call is hung up while the line waits for
// its output.
struct tagHangUpWatch {
    HANDLE hangUp;
    HANDLE done;
    CDialCommand* command;
};

// If both events are set, the wait returns the lower index, so a hang-up wins. Stop is then
// harmless even after Finish, which has reset the process id.
DWORD WINAPI WatchHangUp(LPVOID parameter)
{
    auto* watch = static_cast<tagHangUpWatch*>(parameter);
    HANDLE events[2] = {watch->hangUp, watch->done};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0)
        watch->command->Stop();
    return 0;
}

std::string ReadValue(const std::string& path, const char* section, const char* key, const char* fallback)
{
    char value[2048] = {};
    GetPrivateProfileStringA(section, key, fallback, value, sizeof(value), path.c_str());
    return value;
}

}  // namespace

void CCommandLine::Run(CRasCall& call)
{
    if (!IsDialString(call.PhoneNumber())) {
        call.Report(RASCS_OpenPort, ERROR_BAD_PHONE_NUMBER);
        return;
    }
    std::vector<std::string> arguments;
    // The number has passed the same test above, so a failure here means the user name holds a
    // character that is not allowed.
    if (!ExpandDialArguments(m_setup.arguments, call.PhoneNumber(), call.UserName(), &arguments)) {
        call.Report(RASCS_OpenPort, ERROR_INVALID_PARAMETER);
        return;
    }
    CDialCommand command;
    if (!command.Start(m_setup.program, arguments, call.Password())) {
        call.Report(RASCS_OpenPort, ERROR_DEVICE_DOES_NOT_EXIST);
        return;
    }
    // Both `watch` and `command` live on this stack while the watcher uses them, so each path out
    // of Run after the thread has started must wait for it.
    tagHangUpWatch watch = {call.HangUpEvent(), CreateEventA(nullptr, TRUE, FALSE, nullptr), &command};
    HANDLE watcher = watch.done ? CreateThread(nullptr, 0, WatchHangUp, &watch, 0, nullptr) : nullptr;
    if (!watcher) {
        command.Stop();
        command.Finish();
        if (watch.done)
            CloseHandle(watch.done);
        call.Report(RASCS_OpenPort, ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    call.Report(RASCS_PortOpened);
    call.Report(RASCS_ConnectDevice);
    bool ended = false;
    bool connected = false;
    std::string line;
    // A hang-up does not break this loop directly: the stopped program closes its output, and
    // ReadLine then returns false.
    while (command.ReadLine(&line)) {
        // Once connected, the call lasts as long as the program; before,
        // a failure ends it. Either way the output is read to its end.
        if (ended || connected)
            continue;
        DWORD error = 0;
        RASCONNSTATE state = RASCS_ConnectDevice;
        // In this switch `continue` goes on to the next output line, while `break` leads to the
        // failure report below.
        switch (ClassifyDialOutput(line, m_setup.patterns)) {
        case DialEvent::None:
            continue;
        case DialEvent::Authenticating:
            call.Report(RASCS_Authenticate);
            continue;
        case DialEvent::Connected:
            call.Report(RASCS_Connected);
            connected = true;
            continue;
        case DialEvent::Busy:
            error = ERROR_LINE_BUSY;
            break;
        case DialEvent::NoAnswer:
            error = ERROR_NO_ANSWER;
            break;
        case DialEvent::NoCarrier:
            error = ERROR_NO_CARRIER;
            break;
        case DialEvent::NoDialtone:
            error = ERROR_NO_DIALTONE;
            break;
        case DialEvent::AuthFailed:
            state = RASCS_AuthNotify;
            error = ERROR_AUTHENTICATION_FAILURE;
            break;
        }
        call.Report(state, error);
        command.Stop();  // the call has failed: free the modem
        ended = true;
    }
    command.Finish();
    // Set only after Finish, so that a hang-up can still stop a program that has closed its output
    // but not ended.
    SetEvent(watch.done);
    WaitForSingleObject(watcher, INFINITE);
    CloseHandle(watcher);
    CloseHandle(watch.done);
}

std::string RasDataFolder()
{
    char base[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base)))
        return std::string();
    std::string folder = std::string(base) + "\\" + kSuiteFolder;
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\";
}

std::vector<std::shared_ptr<CRasLine>> RasLoadConfiguredLines(const std::string& path)
{
    std::vector<std::shared_ptr<CRasLine>> lines;
    std::string file = path.empty() ? RasDataFolder() + kConfigurationFile : path;
    if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        return lines;
    char sections[4096] = {};
    DWORD length = GetPrivateProfileSectionNamesA(sections, sizeof(sections), file.c_str());
    // The names lie one after another, each with its own terminator: for "Modem" and "ISDN", `at`
    // goes 0, 6, 11 and stops at the empty name.
    for (DWORD at = 0; at < length && sections[at]; at += static_cast<DWORD>(strlen(sections + at)) + 1) {
        const char* section = sections + at;
        tagCommandLineSetup setup;
        setup.name = ReadValue(file, section, "Name", "");
        setup.program = ReadValue(file, section, "Program", "");
        if (setup.name.empty() || setup.program.empty())
            continue;
        if (!SplitDialArguments(ReadValue(file, section, "Arguments", ""), &setup.arguments))
            continue;
        tagDialPatterns& p = setup.patterns;
        // The built-in text is the fallback, so an absent key keeps it, while a key with an empty
        // value switches that event off.
        p.authenticating = ReadValue(file, section, "Authenticating", p.authenticating.c_str());
        p.connected = ReadValue(file, section, "Connected", p.connected.c_str());
        p.busy = ReadValue(file, section, "Busy", p.busy.c_str());
        p.noAnswer = ReadValue(file, section, "NoAnswer", p.noAnswer.c_str());
        p.noCarrier = ReadValue(file, section, "NoCarrier", p.noCarrier.c_str());
        p.noDialtone = ReadValue(file, section, "NoDialtone", p.noDialtone.c_str());
        p.authFailed = ReadValue(file, section, "AuthFailed", p.authFailed.c_str());
        lines.push_back(std::make_shared<CCommandLine>(setup));
    }
    return lines;
}
