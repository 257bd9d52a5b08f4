// The top-level window whose title is exactly a text: the receivers of the
// site-change notices are found by their programs' titles.
#pragma once

#include "framework/Framework.h"

// The first top-level window, in the order of EnumWindows, whose text
// equals title byte for byte (case counts); null when none.
HWND FindWindowByTitle(const char* title);

// The same among the windows of the suite's own frame class that belong to
// a program of this user's session: the receivers of a notice that
// carries anything of the operator's.
HWND FindSuiteWindowByTitle(const char* title);
