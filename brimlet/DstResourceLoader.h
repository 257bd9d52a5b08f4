// Finding the built-in daylight-saving rules in a module's resources.
#pragma once

#include "framework/Framework.h"

// Loads the MY_DST resource of the module (language 1042) into the
// time-zone table. 0 on success, -1 when the module has none or it is
// shorter than the table.
int LoadDstResourceFromModule(HMODULE module);
