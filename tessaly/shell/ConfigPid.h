// The single-instance file "config.pid": the running configuration
// program holds it open with a share mode that lets others only read, so
// a held file marks a running instance, and keeps its main window's title
// in it for the second start and the other programs to read.
//
// The handle is held from the first successful open to the end of the
// process: the title is rewritten through it, never by closing and
// reopening the file, so no second start can slip in between.
#pragma once

#include "framework/Framework.h"

constexpr char kConfigPidName[] = "config.pid";
constexpr int kConfigPidMaxTitle = 255;  // bytes of the title a reader takes

// The held handle; INVALID_HANDLE_VALUE while none is held.
extern HANDLE g_ConfigPidHandle;

// Creates the file, or opens one left by an earlier run, holds it and
// writes the title. False when another instance holds it (or the folder
// allows neither), and then nothing is written.
bool AcquireConfigPid(LPCSTR title, LPCSTR path = kConfigPidName);

// Rewrites the held file with the title (truncated to it, no terminator).
// False when no file is held or the write failed; the file then keeps
// what it held.
bool WriteConfigPid(LPCSTR title);

// The title held in the file (at most 255 bytes), read with full sharing;
// empty when the file cannot be read.
CString ReadConfigPidTitle(LPCSTR path = kConfigPidName);

// The second start's part: finds the top-level window named in the file
// and sends it "OPEN_CONFIG". True when a window was found.
bool HandOverToRunningInstance(LPCSTR path = kConfigPidName);

// Lets go of the file (tests; the program holds it to its end).
void ReleaseConfigPid();
