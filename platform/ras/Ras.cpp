/*
 * Implements the ANSI RAS functions on top of CRasLine objects, with phone book entries kept in a
 * profile file. RasDialA fills a tagConnection, picks a line, enters the connection in a table and
 * starts a thread for it. On that thread RunConnection calls the line's Run, whose progress comes
 * back through Report, which stores the state and calls the notifier. RasHangUpA takes the
 * connection out of the table, signals its event and waits for the thread. A failed or dropped
 * dial stays in the table until then, so its status can still be read.
 */
#include "framework/Framework.h"

#include "platform/ras/Ras.h"

#include "platform/ras/CommandLine.h"
#include "platform/ras/RasLine.h"

#include <map>
#include <string>

namespace {

const char kPhonebookFile[] = "rasphone.pbk";
const UINT kRasDialEvent = 0xCCCD;  // the notifier's message number

// Everything below is guarded by this one lock; it is never held while a
// notifier or a line runs.
class CLayerLock {
public:
    CLayerLock() { InitializeCriticalSection(&m_section); }
    void Enter() { EnterCriticalSection(&m_section); }
    void Leave() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};

CLayerLock& Lock()
{
    // Built on first use, so it is ready even for code that runs during static initialisation.
    static CLayerLock lock;
    return lock;
}

class CLocked {
public:
    CLocked() { Lock().Enter(); }
    ~CLocked() { Lock().Leave(); }
    CLocked(const CLocked&) = delete;
    CLocked& operator=(const CLocked&) = delete;
};

// The phone book file is shared by every program of the user: each read
// or write of it holds this named mutex, so that two programs writing at
// once do not lose each other's entries.
class CPhonebookLock {
public:
    // Where both locks are needed, CLocked is taken first and this one second. Keep that order:
    // two threads taking them in opposite orders could block each other for good.
    CPhonebookLock() : m_mutex(CreateMutexA(nullptr, FALSE, "VelkoManager.RasPhonebook"))
    {
        if (m_mutex)
            WaitForSingleObject(m_mutex, INFINITE);  // an abandoned mutex is ours as well
    }
    ~CPhonebookLock()
    {
        if (m_mutex) {
            ReleaseMutex(m_mutex);
            CloseHandle(m_mutex);
        }
    }
    CPhonebookLock(const CPhonebookLock&) = delete;
    CPhonebookLock& operator=(const CPhonebookLock&) = delete;

private:
    HANDLE m_mutex;
};

// Tells an empty list given to RasSetLines, which means no devices, from no list at all, which
// means the configuration file.
bool g_linesSet = false;
std::vector<std::shared_ptr<CRasLine>> g_lines;

// Passwords by phone book and entry: kept in memory, never in the file.
std::map<std::string, std::string>& Passwords()
{
    static std::map<std::string, std::string> passwords;
    return passwords;
}

// Overwrites the characters before clearing, because clear() leaves them in the buffer.
// SecureZeroMemory is used since the compiler may not drop it as a dead store.
void Wipe(std::string* secret)
{
    SecureZeroMemory(&(*secret)[0], secret->size());
    secret->clear();
}

// The array size is deduced from the target. Longer text is cut to N - 1 characters, and the
// result is terminated in either case.
template <size_t N>
void CopyText(char (&to)[N], const std::string& from)
{
    lstrcpynA(to, from.c_str(), N);
}

std::string Lower(std::string text)
{
    CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

std::string PhonebookPath(LPCSTR phonebook)
{
    if (phonebook && *phonebook)
        return phonebook;
    return RasDataFolder() + kPhonebookFile;
}

std::string PasswordKey(const std::string& path, const std::string& entry)
{
    // The path is lowered because Windows file names ignore case. The line feed cannot occur in a
    // valid entry name, so it separates the two parts clearly.
    return Lower(path) + '\n' + entry;
}

// Names become section names of the phone book file.
bool IsValidEntryName(LPCSTR entry)
{
    if (!entry || !*entry || entry[0] == '.' || strlen(entry) > RAS_MaxEntryName)
        return false;
    for (const char* c = entry; *c; ++c) {
        // A bracket or a line break would damage the [name] line of the section.
        if (static_cast<unsigned char>(*c) < 0x20 || *c == '[' || *c == ']')
            return false;
    }
    return true;
}

// Only a non-zero length matters, so a small buffer is enough: a longer section is cut but still
// counts. A section without any keys counts as missing.
bool EntryExists(const std::string& path, LPCSTR entry)
{
    char section[16];
    return GetPrivateProfileSectionA(entry, section, sizeof(section), path.c_str()) > 0;
}

std::string ReadString(const std::string& path, LPCSTR entry, LPCSTR key)
{
    // A missing key and an empty value both give an empty string; a value beyond 1023 characters
    // is cut.
    char value[1024] = {};
    GetPrivateProfileStringA(entry, key, "", value, sizeof(value), path.c_str());
    return value;
}

DWORD ReadNumber(const std::string& path, LPCSTR entry, LPCSTR key)
{
    // Base 0 accepts both forms WriteNumber produces: "0x00000010" and "16" both give 16. A
    // missing key gives 0.
    return static_cast<DWORD>(strtoul(ReadString(path, entry, key).c_str(), nullptr, 0));
}

bool WriteString(const std::string& path, LPCSTR entry, LPCSTR key, const std::string& value)
{
    return WritePrivateProfileStringA(entry, key, value.c_str(), path.c_str()) != FALSE;
}

bool WriteNumber(const std::string& path, LPCSTR entry, LPCSTR key, DWORD value, bool hex = false)
{
    // Either form needs at most 10 characters, as in "4294967295" or "0xFFFFFFFF", plus the
    // terminator.
    char text[16];
    wsprintfA(text, hex ? "0x%08X" : "%u", value);
    return WriteString(path, entry, key, text);
}

// The list is copied under the lock, so callers can walk it without holding the lock. The
// configuration file is read after the lock is released.
std::vector<std::shared_ptr<CRasLine>> CurrentLines()
{
    {
        CLocked locked;
        if (g_linesSet)
            return g_lines;
    }
    return RasLoadConfiguredLines(std::string());
}

struct tagConnection;
void RunConnection(const std::shared_ptr<tagConnection>& connection);

// One dial, from RasDial until RasHangUp.
struct tagConnection : public CRasCall {
    // The handle given to callers is this number and not a pointer, so a handle used after the
    // hang-up is simply not found in the table.
    ULONG_PTR id = 0;
    std::string entry;
    std::string phonebook;
    std::string phone;
    std::string user;
    std::string password;
    std::shared_ptr<CRasLine> line;
    RASDIALFUNC1 notifier = nullptr;
    // The two events are created as manual-reset, so once set they stay set for a waiter that
    // arrives later.
    HANDLE hangUpEvent = nullptr;
    HANDLE endEvent = nullptr;  // the dial has connected or failed
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    // Guarded by the layer lock:
    RASCONNSTATE state = RASCS_OpenPort;
    DWORD error = 0;
    bool connected = false;
    bool hungUp = false;
    bool finished = false;  // the line has returned

    // Runs when the last reference goes, on whichever thread holds it. The thread handle is not
    // closed here; RasHangUpA does that.
    ~tagConnection() override
    {
        Wipe(&password);
        if (hangUpEvent)
            CloseHandle(hangUpEvent);
        if (endEvent)
            CloseHandle(endEvent);
    }
    const char* PhoneNumber() const override { return phone.c_str(); }
    const char* UserName() const override { return user.c_str(); }
    const char* Password() const override { return password.c_str(); }
    HANDLE HangUpEvent() const override { return hangUpEvent; }
    // The first error is final: after it, or after a hang-up, or once the line has returned,
    // further reports change nothing and reach no notifier. After ERROR_LINE_BUSY, for example, a
    // late RASCS_Connected is dropped.
    void Report(RASCONNSTATE newState, DWORD newError) override
    {
        {
            CLocked locked;
            if (hungUp || finished || error != 0)
                return;
            state = newState;
            error = newError;
            if (newState == RASCS_Connected)
                connected = true;
            // Wakes a synchronous RasDialA. Intermediate states such as RASCS_Authenticate do not,
            // because the dial is still undecided.
            if (newError != 0 || newState == RASCS_Connected || newState == RASCS_Disconnected)
                SetEvent(endEvent);
        }
        // Called after the lock is released, so the notifier may itself call functions such as
        // RasGetConnectStatusA or RasHangUpA without holding up other threads.
        if (notifier)
            notifier(reinterpret_cast<HRASCONN>(id), kRasDialEvent, newState, newError, 0);
    }
    // Listed by RasEnumConnections while dialling or connected.
    bool IsActive() const { return !hungUp && !finished && error == 0 && state != RASCS_Disconnected; }
};

// Starts at 1 because 0 would be a null handle, the value RasDialA stores for a dial that did not
// start.
ULONG_PTR g_nextConnection = 1;

std::map<ULONG_PTR, std::shared_ptr<tagConnection>>& Connections()
{
    static std::map<ULONG_PTR, std::shared_ptr<tagConnection>> connections;
    return connections;
}

// The caller must hold the layer lock. The returned reference keeps the connection alive even
// after it is erased from the table.
std::shared_ptr<tagConnection> FindConnection(HRASCONN handle)
{
    auto& table = Connections();
    auto it = table.find(reinterpret_cast<ULONG_PTR>(handle));
    return it == table.end() ? nullptr : it->second;
}

struct tagDialStart {
    std::shared_ptr<tagConnection> connection;
};

DWORD WINAPI DialThread(LPVOID parameter)
{
    auto* start = static_cast<tagDialStart*>(parameter);
    // The thread takes a reference of its own, so the connection outlives a RasHangUpA that is
    // called from its notifier and does not wait for the thread.
    std::shared_ptr<tagConnection> connection = start->connection;
    delete start;
    RunConnection(connection);
    return 0;
}

// Runs the line to its end, then decides whether that end still has to be reported. However the
// line returns, `finished` and endEvent are both set at the end.
void RunConnection(const std::shared_ptr<tagConnection>& connection)
{
    connection->Report(RASCS_OpenPort, 0);
    // An exception leaving a thread function would end the whole process, so it becomes an error
    // of this call instead.
    try {
        connection->line->Run(*connection);
    } catch (...) {
        connection->Report(RASCS_OpenPort, ERROR_HARDWARE_FAILURE);
    }
    RASCONNSTATE state;
    DWORD error = 0;
    {
        CLocked locked;
        // The outcome is already known here, for example a busy line that was reported or a
        // hang-up by the user, so no second report follows.
        if (connection->hungUp || connection->error != 0 || connection->state == RASCS_Disconnected) {
            connection->finished = true;
            SetEvent(connection->endEvent);
            return;
        }
        // The line is gone on its own: dropped after connecting, or ended
        // before it got anywhere.
        state = connection->connected ? RASCS_Disconnected : connection->state;
        // A call dropped after connecting is reported as RASCS_Disconnected with error 0. One that
        // ended in RASCS_ConnectDevice, say, keeps that state and gets ERROR_PORT_DISCONNECTED.
        error = connection->connected ? 0 : ERROR_PORT_DISCONNECTED;
    }
    // Must come before `finished` is set, since Report ignores a finished connection, and outside
    // the lock, since it calls the notifier.
    connection->Report(state, error);
    CLocked locked;
    connection->finished = true;
    SetEvent(connection->endEvent);
}

struct tagErrorText {
    DWORD code;
    const char* text;
};

// RasGetErrorStringA knows only the codes listed here, so a new error code needs a row to have a
// text.
const tagErrorText kErrorTexts[] = {
    {ERROR_BUFFER_TOO_SMALL, "The buffer is too small."},
    {ERROR_DEVICE_DOES_NOT_EXIST, "The device does not exist."},
    {ERROR_PORT_DISCONNECTED, "The port was disconnected."},
    {ERROR_CANNOT_OPEN_PHONEBOOK, "The phone book file could not be opened."},
    {ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, "The phone book entry could not be found."},
    {ERROR_CANNOT_WRITE_PHONEBOOK, "The phone book file could not be written."},
    {ERROR_INVALID_SIZE, "The size of a structure is not correct."},
    {ERROR_PORT_NOT_AVAILABLE, "The modem is already in use."},
    {ERROR_LINE_BUSY, "The phone line is busy."},
    {ERROR_NO_ANSWER, "The remote computer did not answer."},
    {ERROR_NO_CARRIER, "There is no carrier."},
    {ERROR_NO_DIALTONE, "There is no dial tone."},
    {ERROR_AUTHENTICATION_FAILURE, "The user name or password was refused."},
    {ERROR_BAD_PHONE_NUMBER, "The phone number holds characters a modem cannot dial."},
};

}  // namespace

void RasSetLines(const std::vector<std::shared_ptr<CRasLine>>& lines)
{
    // Connections keep their own reference to a line, so replacing the list does not disturb a
    // call in progress.
    CLocked locked;
    g_lines = lines;
    g_linesSet = true;
}

void RasUseConfiguredLines()
{
    CLocked locked;
    g_lines.clear();
    g_linesSet = false;
}

// Follows the usual two-step pattern: a call with a null or short buffer gets the needed size and
// ERROR_BUFFER_TOO_SMALL, and a second call gets the data. The caller sets dwSize in the first
// element as a version check.
DWORD RasEnumDevicesA(LPRASDEVINFOA devices, LPDWORD bytes, LPDWORD count)
{
    if (!bytes || !count)
        return ERROR_INVALID_PARAMETER;
    if (devices && devices->dwSize != sizeof(RASDEVINFOA))
        return ERROR_INVALID_SIZE;
    // A single snapshot serves the size, the count and the copy, so the three agree even if the
    // list is changed meanwhile.
    std::vector<std::shared_ptr<CRasLine>> lines = CurrentLines();
    DWORD needed = static_cast<DWORD>(lines.size() * sizeof(RASDEVINFOA));
    if (!devices || *bytes < needed) {
        *bytes = needed;
        *count = static_cast<DWORD>(lines.size());
        return ERROR_BUFFER_TOO_SMALL;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        RASDEVINFOA& device = devices[i];
        ZeroMemory(&device, sizeof(device));
        device.dwSize = sizeof(device);
        CopyText(device.szDeviceType, lines[i]->DeviceType());
        CopyText(device.szDeviceName, lines[i]->DeviceName());
    }
    *bytes = needed;
    *count = static_cast<DWORD>(lines.size());
    return 0;
}

DWORD RasEnumConnectionsA(LPRASCONNA connections, LPDWORD bytes, LPDWORD count)
{
    if (!bytes || !count)
        return ERROR_INVALID_PARAMETER;
    if (connections && connections->dwSize != sizeof(RASCONNA))
        return ERROR_INVALID_SIZE;
    CLocked locked;
    // Plain pointers are enough, because an entry can leave the table only under the lock that is
    // held until return.
    std::vector<tagConnection*> active;
    for (auto& item : Connections()) {
        if (item.second->IsActive())
            active.push_back(item.second.get());
    }
    DWORD needed = static_cast<DWORD>(active.size() * sizeof(RASCONNA));
    // With no active connection a null buffer is fine: `needed` is 0 and the call succeeds with a
    // count of 0. With one active connection it gets the size of one RASCONNA instead.
    if ((!connections && !active.empty()) || *bytes < needed) {
        *bytes = needed;
        *count = static_cast<DWORD>(active.size());
        return ERROR_BUFFER_TOO_SMALL;
    }
    for (size_t i = 0; i < active.size(); ++i) {
        RASCONNA& out = connections[i];
        ZeroMemory(&out, sizeof(out));
        out.dwSize = sizeof(out);
        out.hrasconn = reinterpret_cast<HRASCONN>(active[i]->id);
        // A dial made by number alone has no entry name, so the number stands in for it.
        CopyText(out.szEntryName, active[i]->entry.empty() ? active[i]->phone : active[i]->entry);
        CopyText(out.szDeviceType, active[i]->line->DeviceType());
        CopyText(out.szDeviceName, active[i]->line->DeviceName());
        CopyText(out.szPhonebook, active[i]->phonebook);
        out.dwSubEntry = 1;
    }
    *bytes = needed;
    *count = static_cast<DWORD>(active.size());
    return 0;
}

DWORD RasGetConnectStatusA(HRASCONN handle, LPRASCONNSTATUSA status)
{
    if (!status || status->dwSize != sizeof(RASCONNSTATUSA))
        return ERROR_INVALID_SIZE;
    CLocked locked;
    std::shared_ptr<tagConnection> connection = FindConnection(handle);
    if (!connection)
        return ERROR_INVALID_HANDLE;
    // The return value tells only whether the handle was found. The outcome of the dial is in
    // dwError, which stays readable after a failure until the hang-up.
    status->rasconnstate = connection->state;
    status->dwError = connection->error;
    CopyText(status->szDeviceType, connection->line->DeviceType());
    CopyText(status->szDeviceName, connection->line->DeviceName());
    CopyText(status->szPhoneNumber, connection->phone);
    return 0;
}

DWORD RasHangUpA(HRASCONN handle)
{
    std::shared_ptr<tagConnection> connection;
    {
        CLocked locked;
        connection = FindConnection(handle);
        if (!connection)
            return ERROR_INVALID_HANDLE;
        // Done together under the lock: from here on Report drops everything, and a second hang-up
        // with the same handle gets ERROR_INVALID_HANDLE.
        connection->hungUp = true;
        SetEvent(connection->hangUpEvent);
        Connections().erase(connection->id);
    }
    // The line ends the call before the modem counts as free again, unless
    // the hang-up comes from the dial's own thread (its notifier).
    if (connection->thread && GetCurrentThreadId() != connection->threadId)
        WaitForSingleObject(connection->thread, INFINITE);
    // Closing the handle does not end the thread, so this also holds for a hang-up from the
    // notifier, where the thread is still running.
    if (connection->thread)
        CloseHandle(connection->thread);
    connection->thread = nullptr;
    return 0;
}

DWORD RasValidateEntryNameA(LPCSTR phonebook, LPCSTR entry)
{
    if (!IsValidEntryName(entry))
        return ERROR_INVALID_NAME;
    CLocked locked;
    CPhonebookLock phonebookLock;
    // Success means the name is valid and still free, so ERROR_ALREADY_EXISTS is the expected
    // answer for an existing entry.
    return EntryExists(PhonebookPath(phonebook), entry) ? ERROR_ALREADY_EXISTS : 0;
}

DWORD RasSetEntryPropertiesA(LPCSTR phonebook, LPCSTR entry, LPRASENTRYA properties, DWORD bytes, LPBYTE, DWORD)
{
    if (!properties || properties->dwSize != sizeof(RASENTRYA) || bytes < sizeof(RASENTRYA))
        return ERROR_INVALID_SIZE;
    if (!IsValidEntryName(entry))
        return ERROR_INVALID_NAME;
    CLocked locked;
    CPhonebookLock phonebookLock;
    std::string path = PhonebookPath(phonebook);
    const RASENTRYA& e = *properties;
    // The chain stops at the first write that fails, and keys written before it stay in the file.
    // A key added here needs its counterpart in RasGetEntryPropertiesA.
    bool written = WriteNumber(path, entry, "Options", e.dwfOptions, true) &&
                   WriteString(path, entry, "PhoneNumber", e.szLocalPhoneNumber) &&
                   WriteString(path, entry, "AreaCode", e.szAreaCode) &&
                   WriteNumber(path, entry, "CountryCode", e.dwCountryCode) &&
                   WriteNumber(path, entry, "NetProtocols", e.dwfNetProtocols) &&
                   WriteNumber(path, entry, "FramingProtocol", e.dwFramingProtocol) &&
                   WriteString(path, entry, "DeviceType", e.szDeviceType) &&
                   WriteString(path, entry, "DeviceName", e.szDeviceName) &&
                   WriteNumber(path, entry, "SubEntries", e.dwSubEntries) &&
                   WriteNumber(path, entry, "DialMode", e.dwDialMode) &&
                   WriteNumber(path, entry, "IdleDisconnectSeconds", e.dwIdleDisconnectSeconds, true) &&
                   WriteNumber(path, entry, "Type", e.dwType) &&
                   WriteNumber(path, entry, "EncryptionType", e.dwEncryptionType);
    return written ? 0 : ERROR_CANNOT_WRITE_PHONEBOOK;
}

DWORD RasGetEntryPropertiesA(LPCSTR phonebook, LPCSTR entry, LPRASENTRYA properties, LPDWORD bytes, LPBYTE,
                             LPDWORD deviceInfoBytes)
{
    if (!bytes)
        return ERROR_INVALID_PARAMETER;
    // No device-specific data is kept, so its size is reported as 0, even when the call fails
    // further on.
    if (deviceInfoBytes)
        *deviceInfoBytes = 0;
    // Tested before dwSize is read, so a null pointer serves as a size query.
    if (!properties || *bytes < sizeof(RASENTRYA)) {
        *bytes = sizeof(RASENTRYA);
        return ERROR_BUFFER_TOO_SMALL;
    }
    if (properties->dwSize != sizeof(RASENTRYA))
        return ERROR_INVALID_SIZE;
    if (!IsValidEntryName(entry))
        return ERROR_INVALID_NAME;
    CLocked locked;
    CPhonebookLock phonebookLock;
    std::string path = PhonebookPath(phonebook);
    if (!EntryExists(path, entry))
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    RASENTRYA& e = *properties;
    // Clears the caller's dwSize too, hence the assignment after it. Fields that are not stored in
    // the file come back as zero.
    ZeroMemory(&e, sizeof(e));
    e.dwSize = sizeof(e);
    e.dwfOptions = ReadNumber(path, entry, "Options");
    CopyText(e.szLocalPhoneNumber, ReadString(path, entry, "PhoneNumber"));
    CopyText(e.szAreaCode, ReadString(path, entry, "AreaCode"));
    e.dwCountryCode = ReadNumber(path, entry, "CountryCode");
    e.dwfNetProtocols = ReadNumber(path, entry, "NetProtocols");
    e.dwFramingProtocol = ReadNumber(path, entry, "FramingProtocol");
    CopyText(e.szDeviceType, ReadString(path, entry, "DeviceType"));
    CopyText(e.szDeviceName, ReadString(path, entry, "DeviceName"));
    e.dwSubEntries = ReadNumber(path, entry, "SubEntries");
    e.dwDialMode = ReadNumber(path, entry, "DialMode");
    e.dwIdleDisconnectSeconds = ReadNumber(path, entry, "IdleDisconnectSeconds");
    e.dwType = ReadNumber(path, entry, "Type");
    e.dwEncryptionType = ReadNumber(path, entry, "EncryptionType");
    *bytes = sizeof(RASENTRYA);
    return 0;
}

DWORD RasDeleteEntryA(LPCSTR phonebook, LPCSTR entry)
{
    if (!IsValidEntryName(entry))
        return ERROR_INVALID_NAME;
    CLocked locked;
    CPhonebookLock phonebookLock;
    std::string path = PhonebookPath(phonebook);
    if (!EntryExists(path, entry))
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    auto& passwords = Passwords();
    auto it = passwords.find(PasswordKey(path, entry));
    if (it != passwords.end()) {
        // Wiped first, because erasing the item would free its memory with the characters still in
        // it.
        Wipe(&it->second);
        passwords.erase(it);
    }
    // A null key makes the profile function delete the whole section.
    return WritePrivateProfileStringA(entry, nullptr, nullptr, path.c_str()) ? 0 : ERROR_CANNOT_WRITE_PHONEBOOK;
}

DWORD RasSetEntryDialParamsA(LPCSTR phonebook, LPRASDIALPARAMSA params, BOOL removePassword)
{
    if (!params || params->dwSize != sizeof(RASDIALPARAMSA))
        return ERROR_INVALID_SIZE;
    if (!IsValidEntryName(params->szEntryName))
        return ERROR_INVALID_NAME;
    CLocked locked;
    CPhonebookLock phonebookLock;
    std::string path = PhonebookPath(phonebook);
    if (!EntryExists(path, params->szEntryName))
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    auto& passwords = Passwords();
    std::string key = PasswordKey(path, params->szEntryName);
    auto it = passwords.find(key);
    // The old password goes in either case, so a replaced one does not linger in memory.
    if (it != passwords.end()) {
        Wipe(&it->second);
        passwords.erase(it);
    }
    // An empty password is stored as well, so RasGetEntryDialParamsA then reports that there is
    // one. Only `removePassword` leaves the entry without any.
    if (!removePassword)
        passwords[key] = params->szPassword;
    bool written = WriteString(path, params->szEntryName, "UserName", params->szUserName) &&
                   WriteString(path, params->szEntryName, "Domain", params->szDomain);
    return written ? 0 : ERROR_CANNOT_WRITE_PHONEBOOK;
}

// The entry name in `params` is the input; the user name, domain and password are filled in. Other
// fields, such as the phone number, stay as the caller set them.
DWORD RasGetEntryDialParamsA(LPCSTR phonebook, LPRASDIALPARAMSA params, LPBOOL havePassword)
{
    if (!params || params->dwSize != sizeof(RASDIALPARAMSA))
        return ERROR_INVALID_SIZE;
    if (!havePassword)
        return ERROR_INVALID_PARAMETER;
    if (!IsValidEntryName(params->szEntryName))
        return ERROR_INVALID_NAME;
    CLocked locked;
    CPhonebookLock phonebookLock;
    std::string path = PhonebookPath(phonebook);
    if (!EntryExists(path, params->szEntryName))
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    CopyText(params->szUserName, ReadString(path, params->szEntryName, "UserName"));
    CopyText(params->szDomain, ReadString(path, params->szEntryName, "Domain"));
    auto& passwords = Passwords();
    auto it = passwords.find(PasswordKey(path, params->szEntryName));
    *havePassword = it != passwords.end();
    CopyText(params->szPassword, *havePassword ? it->second : std::string());
    return 0;
}

// Checks the request, chooses number and line, then starts the dial on a thread of its own. With a
// notifier it returns at once, and 0 means only that the dial has started. Without one it waits
// for the outcome. Once `handle` is set, the caller has to release it with RasHangUpA, even if the
// dial fails.
DWORD RasDialA(LPRASDIALEXTENSIONS, LPCSTR phonebook, LPRASDIALPARAMSA params, DWORD notifierType,
               LPVOID notifier, LPHRASCONN handle)
{
    if (!params || !handle)
        return ERROR_INVALID_PARAMETER;
    if (params->dwSize != sizeof(RASDIALPARAMSA))
        return ERROR_INVALID_SIZE;
    // Type 1 is the RASDIALFUNC1 signature, the only one Report can call.
    if (notifier && notifierType != 1)
        return ERROR_INVALID_PARAMETER;
    *handle = nullptr;
    auto connection = std::make_shared<tagConnection>();
    std::string deviceName;
    connection->phonebook = PhonebookPath(phonebook);
    connection->entry = params->szEntryName;
    connection->phone = params->szPhoneNumber;
    if (!connection->entry.empty()) {
        if (!IsValidEntryName(params->szEntryName))
            return ERROR_INVALID_NAME;
        CLocked locked;
        CPhonebookLock phonebookLock;
        if (!EntryExists(connection->phonebook, params->szEntryName))
            return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
        // A number given by the caller takes precedence over the stored one.
        if (connection->phone.empty())
            connection->phone = ReadString(connection->phonebook, params->szEntryName, "PhoneNumber");
        deviceName = ReadString(connection->phonebook, params->szEntryName, "DeviceName");
    }
    if (connection->phone.empty())
        return ERROR_BAD_PHONE_NUMBER;
    // Stored dial parameters are not looked up here. A caller who wants them must fetch them with
    // RasGetEntryDialParamsA first.
    connection->user = params->szUserName;
    connection->password = params->szPassword;
    connection->notifier = reinterpret_cast<RASDIALFUNC1>(notifier);
    for (const auto& line : CurrentLines()) {
        bool modem = lstrcmpiA(line->DeviceType().c_str(), RASDT_Modem) == 0;
        // A named device is matched by name alone, whatever its type. Without a name, the first
        // line of type modem is taken. Case is ignored in both comparisons.
        if (deviceName.empty() ? modem : lstrcmpiA(line->DeviceName().c_str(), deviceName.c_str()) == 0) {
            connection->line = line;
            break;
        }
    }
    if (!connection->line)
        return ERROR_DEVICE_DOES_NOT_EXIST;
    connection->hangUpEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    connection->endEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // An event that was created is closed by the destructor when the last reference goes on
    // return.
    if (!connection->hangUpEvent || !connection->endEvent)
        return ERROR_NOT_ENOUGH_MEMORY;
    {
        CLocked locked;
        for (auto& item : Connections()) {
            if (item.second->line == connection->line && !item.second->finished && !item.second->hungUp)
                return ERROR_PORT_NOT_AVAILABLE;
        }
        connection->id = g_nextConnection++;
        auto* start = new tagDialStart{connection};
        // Started suspended, so that the thread handle, the table entry and the caller's `handle`
        // are all in place before the first report can reach the notifier.
        connection->thread = CreateThread(nullptr, 0, DialThread, start, CREATE_SUSPENDED, &connection->threadId);
        if (!connection->thread) {
            // No thread exists to take it over, so it is freed here; otherwise DialThread deletes
            // it.
            delete start;
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        Connections()[connection->id] = connection;
    }
    *handle = reinterpret_cast<HRASCONN>(connection->id);
    HANDLE endEvent = connection->endEvent;
    ResumeThread(connection->thread);
    if (notifier)
        return 0;
    // Without a notifier the dial is synchronous.
    WaitForSingleObject(endEvent, INFINITE);
    CLocked locked;
    if (connection->error != 0)
        return connection->error;
    // Neither connected nor failed means that another thread hung up during the dial.
    return connection->connected ? 0 : ERROR_PORT_DISCONNECTED;
}

DWORD RasGetErrorStringA(UINT error, LPSTR text, DWORD size)
{
    if (!text || size == 0)
        return ERROR_INVALID_PARAMETER;
    for (const auto& item : kErrorTexts) {
        if (item.code == error) {
            // The terminator counts too: a text of 24 characters needs a size of 25. A short
            // buffer is refused instead of getting a cut text.
            if (strlen(item.text) + 1 > size)
                return ERROR_INSUFFICIENT_BUFFER;
            lstrcpynA(text, item.text, static_cast<int>(size));
            return 0;
        }
    }
    return ERROR_INVALID_PARAMETER;
}
