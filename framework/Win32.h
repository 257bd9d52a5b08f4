// The Windows headers in the one order that works: winsock2.h must come
// before windows.h (and before any C library header), ws2tcpip.h after it.
// Every framework header includes this one, so each stands on its own.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <mmsystem.h>
#include <ws2tcpip.h>

// ws2tcpip.h defines socklen_t as a macro, which breaks the C library's
// own typedef in any header included later; Winsock calls take int.
#undef socklen_t
