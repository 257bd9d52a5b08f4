// Where the program's resources come from. The application object sets
// these at start; a library with a resource module of its own switches the
// resource handle while it loads from it.
#pragma once

#include "framework/Win32.h"

HINSTANCE AfxGetInstanceHandle();
void AfxSetInstanceHandle(HINSTANCE instance);

// Until set, the resource handle is the instance handle, and that is the
// program's own module until the application sets another.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resources);
