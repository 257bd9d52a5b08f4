// CResourceScope: for as long as it lives, the calling thread's resources
// are looked up in the given module first (see Resources.h). A library with
// a resource module of its own puts one at the top of each public entry:
//     CResourceScope scope(OrbiskResources());
// Scopes nest; each restores the one it replaced. Other threads are not
// affected. A window remembers the scope it was created in and its messages
// are handled in it again; a thread started inside a scope starts in it.
#pragma once

#include "framework/Win32.h"

class CResourceScope {
public:
    // A null module means no scope: the language module, then the program.
    explicit CResourceScope(HINSTANCE module);
    ~CResourceScope();
    CResourceScope(const CResourceScope&) = delete;
    CResourceScope& operator=(const CResourceScope&) = delete;

private:
    HINSTANCE m_previous;
};

// The module of the calling thread's innermost scope; null when none.
HINSTANCE AfxGetResourceScope();
