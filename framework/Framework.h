// The application framework's umbrella header. Every source file that is
// not portable includes it first. Keep it a plain list of includes, one
// topic per block.
#pragma once

#include "framework/Win32.h"

// Data: strings, collections, files, time, exceptions, run-time classes.
#include "framework/data/Resources.h"
#include "framework/data/String.h"
