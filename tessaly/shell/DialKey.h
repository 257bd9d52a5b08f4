// The dial-out lock marks under "Software\Pelmora\Velko Manager\Dial Key"
// (HKEY_LOCAL_MACHINE): one subkey per dial-out line held by a process,
// named "<process id>_<telephone number>". The configuration program
// only reads and cleans them; it creates none.
#pragma once

#include "framework/Framework.h"

#define DIAL_KEY_PATH "Software\\Pelmora\\Velko Manager\\Dial Key"

// Removes the marks of processes that no longer run and the mark of this
// process for `phone`; true when no running process holds the line of
// `phone`. The configuration view's
// CheckDialKey calls it with the session's telephone number.
bool CheckDialKey(LPCSTR phone);
