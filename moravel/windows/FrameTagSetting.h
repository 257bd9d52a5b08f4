// The constant of the frame integrity tag is a setting of the deployment:
// it must equal the one the site's recorders stamp their frames with.
// Every program that checks tags reads it at start-up from one place, the
// value "FrameTagConstant" (a DWORD) under the suite's key in
// HKEY_LOCAL_MACHINE; without the value the built-in default holds.
#pragma once

#include "framework/Framework.h"

#include <cstdint>

extern const char kFrameTagConstantValue[];

// Reads the value and makes it the tag constant (the default when it is
// absent or not a DWORD); returns the constant now in use.
uint32_t ReadFrameTagSetting();
