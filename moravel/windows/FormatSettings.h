// The operator's date and time formats from the registry.
#pragma once

#include "framework/Framework.h"

// The suite's settings key under HKEY_LOCAL_MACHINE.
extern const char kSuiteRegistryKey[];

// Reads "DateFormat" and "TimeFormat" (0 when absent or not a number) and
// selects them; values outside their tables take the first entry.
void ReadDateTimeFormats();
