// Where resources come from. Every loader of the framework (strings,
// dialogs, bitmaps, icons, menus, cursors, accelerators, custom types)
// looks in one order and takes the first module that holds the resource:
//   1. the module of the current thread's resource scope (CResourceScope),
//      which a library with a resource module of its own sets around each
//      public entry;
//   2. the process's resource handle: the language module (Kordim,
//      Pelgrum, Lindquar) when the program loaded one;
//   3. the program's own module.
#pragma once

#include "framework/Win32.h"

HINSTANCE AfxGetInstanceHandle();
void AfxSetInstanceHandle(HINSTANCE instance);

// The first module of the order above: the scope's module, else the
// process's resource handle, else the program.
HINSTANCE AfxGetResourceHandle();
// Sets the process's resource handle (step 2); null returns to the program.
void AfxSetResourceHandle(HINSTANCE resources);

// The modules of the lookup order on this thread, each once, first first.
// Returns how many (at most kMaxResourceModules).
constexpr int kMaxResourceModules = 3;
int AfxResourceSearchOrder(HINSTANCE modules[kMaxResourceModules]);

// The first module in the lookup order that holds the resource; when none
// does, the first module of the order (so that a load then fails there).
HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);

// A string of the string tables in the lookup order; 0 when no module has
// it (or it is empty). The text is cut to fit nBufferMax with its zero.
int AfxLoadString(UINT nID, LPSTR lpszBuffer, int nBufferMax);
