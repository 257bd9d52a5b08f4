/*
 * Dials a phone-book entry, follows the connection by polling and reports to a window. Dial copies
 * its arguments, hangs up an earlier connection of the same entry and runs DialProc on the
 * caller's thread or a new one. DialProc creates the entry if needed, starts the call, then
 * repeats CheckStatus, a status message and a sleep until the state is final or cancel is set.
 * Errors seen by the RAS callback arrive through process-wide variables, which all CRasDial
 * objects share. The thread works on the object's members, so EndDialThread has to finish before
 * the object goes.
 */
#include "framework/Framework.h"

#include "tessaly/shell/RasDial.h"

#include <vector>

const tagRasDialTexts kConfigDialTexts = {61823, 61829, 61832, 61830, 61828, 61831, 62009};
const tagRasDialTexts kViewerDialTexts = {61047, 61049, 61051, 61050, 61048, 61020, 61057};

volatile LONG g_RasDialError = 0;
volatile LONG g_RasDialExtError = 0;

namespace {

const DWORD kEntryOptions = 0x3DAD0308;  // see CreateEntry
const DWORD kPollMilliseconds = 300;

// CheckStatus reads this on the dialling thread without a lock, so it has to be set before a dial
// starts.
tagRasDialTexts g_texts = kConfigDialTexts;
CCriticalSection g_errorTextLock;
CString g_staticErrorText;

// The text is built before the lock is taken, so the lock covers only the assignment. A code 9999
// that RasGetErrorString does not know, with the hang-up format, is kept as "Undefined RAS HangUp
// Error (9999).".
void KeepStaticError(DWORD error, LPCSTR undefinedFormat)
{
    char text[256] = {};
    CString kept;
    if (RasGetErrorString(error, text, sizeof(text)) == 0)
        kept = text;
    else
        kept.Format(undefinedFormat, static_cast<long>(error));
    OutputDebugStringA(kept + "\n");
    CSingleLock lock(&g_errorTextLock, TRUE);
    g_staticErrorText = kept;
}

// Cuts text that does not fit and still ends it with a null; a null source gives an empty string.
// The room comes from the array type: 20 characters copied into user[16] leave the first 15.
template <size_t N>
void CopyTerminated(char (&to)[N], const char* from)
{
    lstrcpynA(to, from ? from : "", static_cast<int>(N));
}

// The device list, read with room for as many records as it has.
bool ReadDevices(std::vector<RASDEVINFO>* devices)
{
    DWORD bytes = 0, count = 0;
    // Asks only for the count and size, so ERROR_BUFFER_TOO_SMALL is the normal answer when there
    // are devices.
    DWORD result = RasEnumDevices(nullptr, &bytes, &count);
    if (result != 0 && result != ERROR_BUFFER_TOO_SMALL)
        return false;
    if (count == 0)
        return true;
    devices->assign(count, RASDEVINFO());
    (*devices)[0].dwSize = sizeof(RASDEVINFO);
    bytes = static_cast<DWORD>(count * sizeof(RASDEVINFO));
    if (RasEnumDevices(devices->data(), &bytes, &count) != 0)
        return false;
    // Fewer devices may be listed now than were counted before; the blank records at the end are
    // dropped.
    devices->resize(count);
    return true;
}

}  // namespace

CRasDial::CRasDial(CWnd* ownerWindow)
    : owner(ownerWindow), user(), password(), entry(), cancel(false), lastError(0), statusText(),
      connection(nullptr), status()
{
    status.dwSize = sizeof(RASCONNSTATUS);
}

CRasDial::~CRasDial()
{
    // The thread reads the password, so it has to end before the buffer is wiped.
    EndDialThread();
    SecureZeroMemory(password, sizeof(password));
}

bool CRasDial::IsDialling() const
{
    // The handle stays set after the thread has finished, so it is tested too: a zero wait times
    // out only while the thread still runs.
    return m_hThread && WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT;
}

void CRasDial::EndDialThread()
{
    if (!m_hThread)
        return;
    // No more events: the owner may be going too.
    m_hOwner = nullptr;
    // DialProc tests this once per round, so the wait below can last a poll interval and the
    // hang-up.
    cancel = true;
    // The thread may be inside a SendMessage to a window of this thread:
    // sent messages are taken while waiting, or neither would go on.
    for (;;) {
        // WAIT_OBJECT_0 + 1 means that a sent message is pending; the end of the thread, or a
        // failed wait, leaves the loop.
        const DWORD woke = MsgWaitForMultipleObjects(1, &m_hThread, FALSE, INFINITE, QS_SENDMESSAGE);
        if (woke != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        // Peeking is what delivers the sent messages; posted ones stay in the queue for the normal
        // message loop.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(m_hThread);
    m_hThread = nullptr;
}

void CRasDial::SetTexts(const tagRasDialTexts& texts) { g_texts = texts; }

CString CRasDial::LoadText(UINT id, LPCSTR fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}

// The dialling thread never reads the owner object, which its own thread
// may delete meanwhile: only the window taken when the dial started.
HWND CRasDial::OwnerWindow() const { return m_hOwner; }

void CRasDial::PostEvent(WPARAM event, LPARAM text) const
{
    // Read once into a local, since EndDialThread may clear m_hOwner between the test and the
    // post.
    HWND window = OwnerWindow();
    if (window)
        ::PostMessageA(window, WM_RASDIAL_EVENT, event, text);
}

bool CRasDial::IsConnected()
{
    int count = 0;
    RASCONN list[kRasDialMaxConnections];
    return EnumConnections(&count, list);
}

// True means at least one connection. An empty listing gives false as a failed one does, but only
// the failure leaves *count unset and keeps an error text.
bool CRasDial::EnumConnections(int* count, RASCONN out[kRasDialMaxConnections])
{
    ZeroMemory(out, sizeof(RASCONN) * kRasDialMaxConnections);
    out[0].dwSize = sizeof(RASCONN);
    DWORD bytes = sizeof(RASCONN) * kRasDialMaxConnections;
    DWORD listed = 0;
    DWORD result = RasEnumConnections(out, &bytes, &listed);
    if (result != 0) {
        KeepStaticError(result, "Undefined RAS Enum Connections error (%ld).");
        return false;
    }
    *count = static_cast<int>(listed);
    return listed > 0;
}

bool CRasDial::HangUpAll()
{
    InterlockedExchange(&g_RasDialError, 0);
    InterlockedExchange(&g_RasDialExtError, 0);
    RASCONN list[kRasDialMaxConnections] = {};
    list[0].dwSize = sizeof(RASCONN);
    DWORD bytes = sizeof(list);
    DWORD count = 0;
    DWORD result = RasEnumConnections(list, &bytes, &count);
    if (result != 0) {
        KeepStaticError(result, "Undefined RAS Enum Connections error (%ld).");
        return false;
    }
    bool all = true;
    // HangUp stands left of the && so that it runs for each connection, even after an earlier one
    // has failed.
    for (DWORD i = 0; i < count; ++i)
        all = HangUp(list[i].hrasconn) && all;
    return all;
}

// A null entry, or one with no open connection, gives true, because nothing failed. Names are
// compared with case.
bool CRasDial::HangUpEntry(const char* entry)
{
    RASCONN list[kRasDialMaxConnections] = {};
    list[0].dwSize = sizeof(RASCONN);
    DWORD bytes = sizeof(list);
    DWORD count = 0;
    DWORD result = RasEnumConnections(list, &bytes, &count);
    if (result != 0) {
        KeepStaticError(result, "Undefined RAS Enum Connections error (%ld).");
        return false;
    }
    bool all = true;
    for (DWORD i = 0; i < count && i < kRasDialMaxConnections; ++i)
        if (entry && lstrcmpA(list[i].szEntryName, entry) == 0)
            all = HangUp(list[i].hrasconn) && all;
    return all;
}

bool CRasDial::HangUp(HRASCONN handle)
{
    DWORD result = RasHangUp(handle);
    if (result != 0) {
        KeepStaticError(result, "Undefined RAS HangUp Error (%ld).");
        return false;
    }
    return true;
}

// A failed listing counts as no modem, so DialProc then reports RASDIAL_EVENT_NO_MODEM and dials
// nothing.
int CRasDial::CountModems()
{
    std::vector<RASDEVINFO> devices;
    if (!ReadDevices(&devices))
        return 0;
    int modems = 0;
    for (const RASDEVINFO& device : devices) {
        if (lstrcmpiA(device.szDeviceType, RASDT_Modem) == 0)
            ++modems;
    }
    return modems;
}

CString CRasDial::GetStaticErrorText()
{
    // The returned string is made before the lock is released, so another thread cannot replace
    // the text during the copy.
    CSingleLock lock(&g_errorTextLock, TRUE);
    return g_staticErrorText;
}

// Takes the first modem in the order RAS lists the devices; the name is empty when there is none
// or the listing fails.
CString CRasDial::GetModemName()
{
    std::vector<RASDEVINFO> devices;
    if (!ReadDevices(&devices))
        return CString();
    for (const RASDEVINFO& device : devices) {
        if (lstrcmpiA(device.szDeviceType, "MODEM") == 0)
            return CString(device.szDeviceName);
    }
    return CString();
}

// Without onThread the call returns when the dial has ended, with its outcome. With onThread, true
// says only that the thread has started; the outcome follows by event.
bool CRasDial::Dial(const char* dialEntry, const char* dialUser, const char* dialPassword, bool onThread)
{
    // Only this line's own earlier connection is hung up; other lines stay
    // (the dial-out dialog asks the operator before it frees the modem).
    InterlockedExchange(&g_RasDialError, 0);
    // CheckStatus ends a dial on any non-zero g_RasDialError, so an error left from an earlier
    // call would stop this one.
    InterlockedExchange(&g_RasDialExtError, 0);
    // One dial at a time: one still running ends first.
    if (m_hThread) {
        EndDialThread();
        // EndDialThread leaves the flag set, and DialProc would cancel the new dial in its first
        // round.
        cancel = false;
    }
    // These buffers are read by the dialling thread, so they change only after the earlier thread
    // has ended. The copies also let the caller's strings go while the new thread runs.
    CopyTerminated(user, dialUser);
    CopyTerminated(password, dialPassword);
    CopyTerminated(entry, dialEntry);
    // Set again for each dial because EndDialThread clears it; without an owner the dial runs and
    // posts no events.
    m_hOwner = owner ? owner->GetSafeHwnd() : nullptr;
    int count = 0;
    RASCONN list[kRasDialMaxConnections];
    if (EnumConnections(&count, list)) {
        for (int i = 0; i < count; ++i) {
            if (lstrcmpA(list[i].szEntryName, entry) == 0)
                HangUp(list[i].hrasconn);
        }
    }
    if (!onThread)
        return DialProc();
    HANDLE thread = StartDialThread();
    if (!thread) {
        const DWORD error = GetLastError();
        // Zero in lastError stands for success, so a failure without a system code is stored as
        // -1.
        lastError = error ? static_cast<int>(error) : -1;
        char text[256] = {};
        if (error && FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                    sizeof(text), nullptr)) {
            // System messages end with a line break: "Access is denied.\r\n" becomes "Access is
            // denied.".
            for (size_t n = lstrlenA(text); n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n'); --n)
                text[n - 1] = '\0';
            CopyTerminated(statusText, text);
        } else {
            wsprintfA(statusText, "Undefined RAS Dial Error (%ld).", static_cast<long>(lastError));
        }
        return false;
    }
    m_hThread = thread;
    return true;
}

HANDLE CRasDial::StartDialThread()
{
    return CreateThread(nullptr, 0, DialThread, this, 0, nullptr);
}

DWORD WINAPI CRasDial::DialThread(LPVOID parameter)
{
    // An exception leaving a thread procedure would end the whole program.
    try {
        return static_cast<CRasDial*>(parameter)->DialProc() ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

bool CRasDial::DialProc()
{
    if (CountModems() == 0) {
        PostEvent(RASDIAL_EVENT_NO_MODEM, 0);
        return false;
    }
    RASDIALPARAMS params = {};
    params.dwSize = sizeof(params);
    CopyTerminated(params.szEntryName, entry);
    CopyTerminated(params.szPhoneNumber, entry);
    CopyTerminated(params.szUserName, user);
    CopyTerminated(params.szPassword, password);
    CopyTerminated(params.szDomain, "*");
    // An entry that already exists keeps its stored settings and dial parameters; only one newly
    // made here gets the user and password of this dial.
    if (RasValidateEntryName(nullptr, entry) != ERROR_ALREADY_EXISTS && CreateEntry())
        RasSetEntryDialParams(nullptr, &params, FALSE);

    // RAS wants the handle null on entry.
    connection = nullptr;
    // With a notifier given, RasDial returns before the call is through: result covers only the
    // start, and later errors reach Notifier. The 1 selects the callback form with the five
    // parameters Notifier has.
    DWORD result = RasDial(nullptr, nullptr, &params, 1, reinterpret_cast<LPVOID>(&CRasDial::Notifier), &connection);
    SecureZeroMemory(params.szPassword, sizeof(params.szPassword));
    if (result != 0) {
        lastError = static_cast<int>(result);
        char text[256] = {};
        if (RasGetErrorString(result, text, sizeof(text)) == 0)
            CopyTerminated(statusText, text);
        else
            wsprintfA(statusText, "Undefined RAS Dial Error (%ld).", static_cast<long>(result));
        // RasDial can fail and still hand back a connection, which stays open until it is hung up.
        HangUp(connection);
        PostEvent(RASDIAL_EVENT_END, reinterpret_cast<LPARAM>(statusText));
        return false;
    }

    for (;;) {
        MSG message;
        // Without onThread this is the caller's thread, so its windows are served here, one posted
        // message a round, and a handler there can set cancel.
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (cancel) {
            // The line is freed even when nobody listens for the event.
            // Hanging up waits until the line has ended the call; after
            // that nothing of this object is touched, so a caller without
            // an owner window may delete it once the line is down.
            HWND window = OwnerWindow();
            HangUp(connection);
            if (window)
                ::PostMessageA(window, WM_RASDIAL_EVENT, RASDIAL_EVENT_CANCELLED, 0);
            return false;
        }
        bool inProgress = CheckStatus();
        HWND window = OwnerWindow();
        // Sent rather than posted, so the owner has handled statusText before the next CheckStatus
        // overwrites it.
        if (window)
            ::SendMessageA(window, WM_RASDIAL_EVENT, RASDIAL_EVENT_STATUS, reinterpret_cast<LPARAM>(statusText));
        // The pause also comes before the end event, so the final status text stands for about 300
        // ms.
        Sleep(kPollMilliseconds);
        if (!inProgress) {
            // Once event 0 is posted the owner may delete this object: read
            // the result first and touch nothing after.
            bool succeeded = lastError == 0;
            PostEvent(RASDIAL_EVENT_END, reinterpret_cast<LPARAM>(statusText));
            return succeeded;
        }
    }
}

// True only when a new entry was written; an existing one is left as it is and gives false.
bool CRasDial::CreateEntry()
{
    if (RasValidateEntryName(nullptr, entry) == ERROR_ALREADY_EXISTS)
        return false;
    RASENTRY properties = {};
    properties.dwSize = sizeof(properties);
    // IP header compression, modem lights, software compression, secure
    // local files, PAP, SPAP, CHAP, MS-CHAP, MS-CHAP v2, preview of the
    // number, shared numbers, preview of user and password, progress shown.
    properties.dwfOptions = kEntryOptions;
    CopyTerminated(properties.szLocalPhoneNumber, entry);
    properties.dwfNetProtocols = RASNP_Ip;
    properties.dwFramingProtocol = RASFP_Ppp;
    CopyTerminated(properties.szDeviceType, RASDT_Modem);
    CopyTerminated(properties.szDeviceName, GetModemName());
    properties.dwSubEntries = 1;
    properties.dwDialMode = RASEDM_DialAll;
    // RAS does not drop the line for being idle.
    properties.dwIdleDisconnectSeconds = RASIDS_Disabled;
    properties.dwType = RASET_Phone;
    properties.dwEncryptionType = ET_Optional;
    return RasSetEntryProperties(nullptr, entry, &properties, sizeof(properties), nullptr, 0) == 0;
}

// Turns the connection state into statusText and returns true while polling should go on. States
// without a case give an empty text and go on. RASCS_AuthNotify with dwError 691 gives the
// authentication failure text, sets lastError to -1 and returns false, so DialProc ends the dial
// as failed.
bool CRasDial::CheckStatus()
{
    // A failed read keeps the previous state.
    RasGetConnectStatus(connection, &status);
    CString text;
    bool inProgress = true;
    switch (status.rasconnstate) {
    case RASCS_ConnectDevice:
        text.Format("%s %s ...", static_cast<LPCSTR>(LoadText(g_texts.dialing, "Dialing")), entry);
        break;
    case RASCS_Authenticate:
        text = LoadText(g_texts.verifying, "Verifying user name and password...");
        break;
    case RASCS_AuthNotify:
        // This state is also reported without an error while authentication goes on, so only an
        // error code ends the dial.
        if (status.dwError != 0) {
            text = LoadText(g_texts.authFailed, "Authentication failed.");
            lastError = -1;
            inProgress = false;
        }
        break;
    case RASCS_LogonNetwork:
        text = LoadText(g_texts.logon, "Logging on to the network...");
        break;
    case RASCS_Connected:
        text = LoadText(g_texts.connected, "Connection to remote server was successful. Please wait...");
        inProgress = false;
        break;
    case RASCS_Disconnected:
        text = LoadText(g_texts.closed, "Connection closed.");
        lastError = -1;
        inProgress = false;
        break;
    default:
        break;
    }
    // The notifier's error counts only while the state is not final, so RASCS_Connected wins over
    // it. With RASCS_ConnectDevice and ERROR_LINE_BUSY, the busy text replaces "Dialing" and the
    // dial ends.
    if (inProgress) {
        LONG error = g_RasDialError;
        if (error == ERROR_LINE_BUSY) {
            text = LoadText(g_texts.busy, "Dial-out line is busy.");
            lastError = -1;
            inProgress = false;
        } else if (error != 0) {
            text = LoadText(g_texts.closed, "Connection closed.");
            lastError = -1;
            inProgress = false;
        }
    }
    CopyTerminated(statusText, text);
    return inProgress;
}

VOID WINAPI CRasDial::Notifier(HRASCONN, UINT, RASCONNSTATE, DWORD error, DWORD extendedError)
{
    // Only the first error is stored, since the exchange succeeds only while the variable is 0:
    // after 676 and then 668, 676 stays with its own extended error.
    if (error != 0 && InterlockedCompareExchange(&g_RasDialError, static_cast<LONG>(error), 0) == 0)
        InterlockedExchange(&g_RasDialExtError, static_cast<LONG>(extendedError));
}
