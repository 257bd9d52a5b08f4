// The Remote Access Service functions the suite dials with, in their ANSI
// forms. Wine's own service is an empty stub, so this is our own small
// implementation: a phone book kept in a file in the user's data folder,
// and dials that a line (see RasLine.h) carries out. Connections belong to
// the process that dialled them.
//
// Include this header instead of the system's ras.h; the two declare the
// same names.
#pragma once

#include "framework/Win32.h"

#define __WINE_RAS_H
#define __WINE_RASERROR_H

// These lengths leave out the terminating null, so the records below declare each array one
// character longer: a device name of 128 characters fills szDeviceName[129] exactly.
#define RAS_MaxDeviceType 16
#define RAS_MaxDeviceName 128
#define RAS_MaxEntryName 256
#define RAS_MaxPhoneNumber 128
#define RAS_MaxCallbackNumber RAS_MaxPhoneNumber
#define RAS_MaxAreaCode 10
#define RAS_MaxPadType 32
#define RAS_MaxX25Address 200
#define RAS_MaxFacilities 200
#define RAS_MaxUserData 200
#define RAS_MaxDnsSuffix 256
#define RAS_UserNameLength 256
#define RAS_PasswordLength 256
// Far shorter than the name and password limits: szDomain has room for 15 characters and the null,
// so a longer domain name has to be cut or refused before it is copied in.
#define RAS_DomainLength 15

// CRasLine::DeviceType returns this by default. A line that overrides it has to stay within
// RAS_MaxDeviceType characters to fit the records.
#define RASDT_Modem "modem"

DECLARE_HANDLE(HRASCONN);
typedef HRASCONN* LPHRASCONN;

// The values are part of the interface: callers get them in the notifier and in RASCONNSTATUSA.
// Most are implicit, so a state inserted in the middle would renumber those after it. There are
// three runs: from 0, from 0x1000 and from 0x2000, which makes RASCS_Disconnected 0x2001.
typedef enum tagRASCONNSTATE {
    RASCS_OpenPort = 0,
    RASCS_PortOpened,
    RASCS_ConnectDevice,
    RASCS_DeviceConnected,
    RASCS_AllDevicesConnected,
    RASCS_Authenticate,
    RASCS_AuthNotify,
    RASCS_AuthRetry,
    RASCS_AuthCallback,
    RASCS_AuthChangePassword,
    RASCS_AuthProject,
    RASCS_AuthLinkSpeed,
    RASCS_AuthAck,
    RASCS_ReAuthenticate,
    RASCS_Authenticated,
    RASCS_PrepareForCallback,
    RASCS_WaitForModemReset,
    RASCS_WaitForCallback,
    RASCS_Projected,
    RASCS_StartAuthentication,
    RASCS_CallbackComplete,
    RASCS_LogonNetwork,
    RASCS_SubEntryConnected,
    RASCS_SubEntryDisconnected,
    RASCS_Interactive = 0x1000,
    RASCS_RetryAuthentication,
    RASCS_CallbackSetByCaller,
    RASCS_PasswordExpired,
    RASCS_Connected = 0x2000,
    RASCS_Disconnected
} RASCONNSTATE, *LPRASCONNSTATE;

typedef struct tagRASDEVINFOA {
    // In the RAS interface the caller sets dwSize to the size of the record before the call, which
    // tells the service the layout the caller was built with.
    DWORD dwSize;
    CHAR szDeviceType[RAS_MaxDeviceType + 1];
    CHAR szDeviceName[RAS_MaxDeviceName + 1];
} RASDEVINFOA, *LPRASDEVINFOA;
// 4 + 17 + 129 makes 150 bytes, and the DWORD alignment rounds that up to 152. The check stops a
// build in which packing or a changed length would alter the layout.
static_assert(sizeof(RASDEVINFOA) == 152, "device record");

// No fixed size is asserted here because HRASCONN is a handle: with default packing it starts at
// offset 4 in a 32-bit build and at offset 8 in a 64-bit one.
typedef struct tagRASCONNA {
    DWORD dwSize;
    HRASCONN hrasconn;
    CHAR szEntryName[RAS_MaxEntryName + 1];
    CHAR szDeviceType[RAS_MaxDeviceType + 1];
    CHAR szDeviceName[RAS_MaxDeviceName + 1];
    CHAR szPhonebook[MAX_PATH];
    DWORD dwSubEntry;
    GUID guidEntry;
} RASCONNA, *LPRASCONNA;

typedef struct tagRASCONNSTATUSA {
    DWORD dwSize;
    RASCONNSTATE rasconnstate;
    DWORD dwError;
    CHAR szDeviceType[RAS_MaxDeviceType + 1];
    CHAR szDeviceName[RAS_MaxDeviceName + 1];
    CHAR szPhoneNumber[RAS_MaxPhoneNumber + 1];
} RASCONNSTATUSA, *LPRASCONNSTATUSA;
// Three 4-byte fields and 17 + 129 + 129 characters make 287 bytes, rounded up to 288.
static_assert(sizeof(RASCONNSTATUSA) == 288, "connection status record");

// The last field is as wide as a pointer, so the size depends on the build: with default packing
// 1060 bytes in 32 bits and 1064 in 64 bits. Use sizeof, not a number. The record also carries the
// password in plain text, so a copy should not outlive its use.
typedef struct tagRASDIALPARAMSA {
    DWORD dwSize;
    CHAR szEntryName[RAS_MaxEntryName + 1];
    CHAR szPhoneNumber[RAS_MaxPhoneNumber + 1];
    CHAR szCallbackNumber[RAS_MaxCallbackNumber + 1];
    CHAR szUserName[RAS_UserNameLength + 1];
    CHAR szPassword[RAS_PasswordLength + 1];
    CHAR szDomain[RAS_DomainLength + 1];
    DWORD dwSubEntry;
    ULONG_PTR dwCallbackId;
} RASDIALPARAMSA, *LPRASDIALPARAMSA;

typedef struct tagRASIPADDR {
    BYTE a, b, c, d;
} RASIPADDR;

typedef struct tagRASENTRYA {
    DWORD dwSize;
    DWORD dwfOptions;
    DWORD dwCountryID;
    DWORD dwCountryCode;
    CHAR szAreaCode[RAS_MaxAreaCode + 1];
    CHAR szLocalPhoneNumber[RAS_MaxPhoneNumber + 1];
    DWORD dwAlternateOffset;
    RASIPADDR ipaddr;
    RASIPADDR ipaddrDns;
    RASIPADDR ipaddrDnsAlt;
    RASIPADDR ipaddrWins;
    RASIPADDR ipaddrWinsAlt;
    DWORD dwFrameSize;
    DWORD dwfNetProtocols;
    DWORD dwFramingProtocol;
    CHAR szScript[MAX_PATH];
    CHAR szAutodialDll[MAX_PATH];
    CHAR szAutodialFunc[MAX_PATH];
    CHAR szDeviceType[RAS_MaxDeviceType + 1];
    CHAR szDeviceName[RAS_MaxDeviceName + 1];
    CHAR szX25PadType[RAS_MaxPadType + 1];
    CHAR szX25Address[RAS_MaxX25Address + 1];
    CHAR szX25Facilities[RAS_MaxFacilities + 1];
    CHAR szX25UserData[RAS_MaxUserData + 1];
    DWORD dwChannels;
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwSubEntries;
    DWORD dwDialMode;
    DWORD dwDialExtraPercent;
    DWORD dwDialExtraSampleSeconds;
    DWORD dwHangUpExtraPercent;
    DWORD dwHangUpExtraSampleSeconds;
    DWORD dwIdleDisconnectSeconds;
    DWORD dwType;
    DWORD dwEncryptionType;
    DWORD dwCustomAuthKey;
    GUID guidId;
    CHAR szCustomDialDll[MAX_PATH];
    DWORD dwVpnStrategy;
} RASENTRYA, *LPRASENTRYA;
// The character arrays from szScript to szX25UserData end at offset 1754, and two bytes of padding
// bring dwChannels to 1756. Every field has a fixed width, so the total of 2088 holds in 32-bit
// and 64-bit builds alike.
static_assert(sizeof(RASENTRYA) == 2088, "phone-book entry record");

typedef struct tagRASDIALEXTENSIONS {
    DWORD dwSize;
    DWORD dwfOptions;
    HWND hwndParent;
    ULONG_PTR reserved;
} RASDIALEXTENSIONS, *LPRASDIALEXTENSIONS;

// Notifier type 1: called on the dial's own thread at every state change.
typedef VOID(WINAPI* RASDIALFUNC1)(HRASCONN, UINT, RASCONNSTATE, DWORD, DWORD);

// The unsuffixed names stand for the ANSI records whether or not UNICODE is defined, as do the
// function macros at the end.
typedef RASDEVINFOA RASDEVINFO, *LPRASDEVINFO;
typedef RASCONNA RASCONN, *LPRASCONN;
typedef RASCONNSTATUSA RASCONNSTATUS, *LPRASCONNSTATUS;
typedef RASDIALPARAMSA RASDIALPARAMS, *LPRASDIALPARAMS;
typedef RASENTRYA RASENTRY, *LPRASENTRY;

// Each option is a single bit of RASENTRYA::dwfOptions, so they are combined with OR and tested
// with AND.
#define RASEO_IpHeaderCompression 0x00000008
#define RASEO_ModemLights 0x00000100
#define RASEO_SwCompression 0x00000200
#define RASEO_SecureLocalFiles 0x00010000
#define RASEO_PreviewPhoneNumber 0x00200000
#define RASEO_SharedPhoneNumbers 0x00800000
#define RASEO_PreviewUserPw 0x01000000
#define RASEO_ShowDialingProgress 0x04000000
#define RASEO_RequirePAP 0x00040000
#define RASEO_RequireSPAP 0x00080000
#define RASEO_RequireCHAP 0x08000000
#define RASEO_RequireMsCHAP 0x10000000
#define RASEO_RequireMsCHAP2 0x20000000
#define RASNP_Ip 0x00000004
#define RASFP_Ppp 0x00000001
#define RASEDM_DialAll 1
// All bits set, not a count: test dwIdleDisconnectSeconds for this value before using it as a
// time.
#define RASIDS_Disabled 0xFFFFFFFF
#define RASET_Phone 1
#define ET_Optional 3

// The codes start at 600, apart from the general Win32 errors of similar meaning:
// ERROR_BUFFER_TOO_SMALL is 603, whereas ERROR_INSUFFICIENT_BUFFER is 122.
#define RASBASE 600
#define ERROR_BUFFER_TOO_SMALL (RASBASE + 3)
#define ERROR_DEVICE_DOES_NOT_EXIST (RASBASE + 8)
#define ERROR_PORT_DISCONNECTED (RASBASE + 19)
#define ERROR_CANNOT_OPEN_PHONEBOOK (RASBASE + 21)
#define ERROR_CANNOT_FIND_PHONEBOOK_ENTRY (RASBASE + 23)
#define ERROR_CANNOT_WRITE_PHONEBOOK (RASBASE + 24)
#define ERROR_HARDWARE_FAILURE (RASBASE + 30)
#define ERROR_INVALID_SIZE (RASBASE + 32)
#define ERROR_PORT_NOT_AVAILABLE (RASBASE + 33)
#define ERROR_LINE_BUSY (RASBASE + 76)
#define ERROR_NO_ANSWER (RASBASE + 78)
#define ERROR_NO_CARRIER (RASBASE + 79)
#define ERROR_NO_DIALTONE (RASBASE + 80)
#define ERROR_AUTHENTICATION_FAILURE (RASBASE + 91)
#define ERROR_BAD_PHONE_NUMBER (RASBASE + 149)

// In the RAS interface bytes goes both ways, which is why it is a pointer: the size of the buffer
// on entry, the size needed on return.
DWORD RasEnumDevicesA(LPRASDEVINFOA devices, LPDWORD bytes, LPDWORD count);
DWORD RasEnumConnectionsA(LPRASCONNA connections, LPDWORD bytes, LPDWORD count);
DWORD RasGetConnectStatusA(HRASCONN connection, LPRASCONNSTATUSA status);
// A line learns of this through CRasCall::HangUpEvent (see RasLine.h) and then ends the call
// itself, on the dial's own thread.
DWORD RasHangUpA(HRASCONN connection);
DWORD RasValidateEntryNameA(LPCSTR phonebook, LPCSTR entry);
DWORD RasSetEntryPropertiesA(LPCSTR phonebook, LPCSTR entry, LPRASENTRYA properties, DWORD bytes,
                             LPBYTE deviceInfo, DWORD deviceInfoBytes);
DWORD RasGetEntryPropertiesA(LPCSTR phonebook, LPCSTR entry, LPRASENTRYA properties, LPDWORD bytes,
                             LPBYTE deviceInfo, LPDWORD deviceInfoBytes);
DWORD RasDeleteEntryA(LPCSTR phonebook, LPCSTR entry);
// The password is never written to the phone book file: it stays in this
// process's memory until the entry is deleted or the process ends.
DWORD RasSetEntryDialParamsA(LPCSTR phonebook, LPRASDIALPARAMSA params, BOOL removePassword);
// Since passwords are kept in memory only, an entry saved by an earlier process comes back without
// one; havePassword tells the caller to ask for it.
DWORD RasGetEntryDialParamsA(LPCSTR phonebook, LPRASDIALPARAMSA params, LPBOOL havePassword);
// Only notifier type 1 is supported; the notifier may be null.
DWORD RasDialA(LPRASDIALEXTENSIONS extensions, LPCSTR phonebook, LPRASDIALPARAMSA params,
               DWORD notifierType, LPVOID notifier, LPHRASCONN connection);
DWORD RasGetErrorStringA(UINT error, LPSTR text, DWORD size);

// Being macros, these replace the bare word wherever it appears after this header, so a method
// named RasDial would be renamed as well.
#define RasEnumDevices RasEnumDevicesA
#define RasEnumConnections RasEnumConnectionsA
#define RasGetConnectStatus RasGetConnectStatusA
#define RasHangUp RasHangUpA
#define RasValidateEntryName RasValidateEntryNameA
#define RasSetEntryProperties RasSetEntryPropertiesA
#define RasGetEntryProperties RasGetEntryPropertiesA
#define RasDeleteEntry RasDeleteEntryA
#define RasSetEntryDialParams RasSetEntryDialParamsA
#define RasGetEntryDialParams RasGetEntryDialParamsA
#define RasDial RasDialA
#define RasGetErrorString RasGetErrorStringA
