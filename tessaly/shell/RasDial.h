// A dial-up line: makes a phone-book entry named after the telephone
// number for the first modem, dials it, follows the connection every
// 300 ms and reports to its owner window with WM_RASDIAL_EVENT. The static
// operations list, test and hang up the dial-up connections.
#pragma once

#include "framework/Framework.h"

#include "platform/ras/Ras.h"

// wParam 0: the dial has ended (posted; it succeeded when lastError is 0),
// lParam points to statusText. 1: a new state text (sent every 300 ms
// while dialling), lParam points to statusText. 2: cancelled and hung up
// (posted, lParam 0). 3: no modem, nothing dialled (posted, lParam 0).
#define WM_RASDIAL_EVENT (WM_USER + 900)

enum {
    RASDIAL_EVENT_END = 0,
    RASDIAL_EVENT_STATUS = 1,
    RASDIAL_EVENT_CANCELLED = 2,
    RASDIAL_EVENT_NO_MODEM = 3,
};

const int kRasDialMaxConnections = 20;

// The string numbers of the state texts in the program's resources; a
// text missing there is taken in English.
struct tagRasDialTexts {
    UINT dialing;     // "Dialing"
    UINT verifying;   // "Verifying user name and password..."
    UINT authFailed;  // "Authentication failed."
    UINT logon;       // "Logging on to the network..."
    UINT connected;   // "Connection to remote server was successful. Please wait..."
    UINT closed;      // "Connection closed."
    UINT busy;        // "Dial-out line is busy."
};
extern const tagRasDialTexts kConfigDialTexts;  // the configuration program's numbers (the default)
extern const tagRasDialTexts kViewerDialTexts;  // the playback and live monitoring programs' numbers

// The first non-zero error, and its extended error, that the dial notifier
// saw since the last CRasDial::HangUpAll or Dial.
extern volatile LONG g_RasDialError;
extern volatile LONG g_RasDialExtError;

class CWnd;

class CRasDial {
public:
    explicit CRasDial(CWnd* owner);
    // A dial still running is cancelled (its line hung up) and its thread
    // has ended when the object goes: the thread works on the object.
    virtual ~CRasDial();
    CRasDial(const CRasDial&) = delete;
    CRasDial& operator=(const CRasDial&) = delete;

    // Chooses the program's string numbers; set once at start-up.
    static void SetTexts(const tagRasDialTexts& texts);

    static bool IsConnected();
    static bool EnumConnections(int* count, RASCONN out[kRasDialMaxConnections]);
    static bool HangUpAll();
    static bool HangUp(HRASCONN connection);
    // Hangs up the connections of one phone-book entry, leaving the others
    // up; false when the listing or a hang-up failed.
    static bool HangUpEntry(const char* entry);
    static int CountModems();
    // The system's text, or the "Undefined ..." text, of the last failure
    // of a static operation.
    static CString GetStaticErrorText();

    CString GetModemName();
    // With onThread, false when the dialling thread cannot start: nothing
    // is dialled and no event follows; lastError and statusText say why.
    // The events go to the owner's window as it is when the dial starts.
    bool Dial(const char* entry, const char* user, const char* password, bool onThread);
    // A dial runs on the object's thread.
    bool IsDialling() const;
    bool CreateEntry();
    bool CheckStatus();

    static VOID WINAPI Notifier(HRASCONN connection, UINT message, RASCONNSTATE state, DWORD error,
                                DWORD extendedError);

    CWnd* owner;
    char user[16];
    char password[16];
    char entry[32];
    volatile bool cancel;
    int lastError;
    char statusText[256];
    HRASCONN connection;
    RASCONNSTATUS status;

protected:
    // Starts the dialling thread on this object; null when it cannot start
    // (the thread's error then in GetLastError).
    virtual HANDLE StartDialThread();

private:
    bool DialProc();
    static DWORD WINAPI DialThread(LPVOID parameter);
    static CString LoadText(UINT id, LPCSTR fallback);
    HWND OwnerWindow() const;
    void PostEvent(WPARAM event, LPARAM text) const;
    // Cancels a dial in progress and waits until its thread has ended.
    void EndDialThread();

    HANDLE m_hThread = nullptr;      // the dialling thread, until it is waited for
    HWND volatile m_hOwner = nullptr;  // the window the running dial reports to
};
