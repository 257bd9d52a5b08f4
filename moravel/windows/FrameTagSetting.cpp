/*
 * Looks up one registry DWORD at start-up, falls back to the built-in default on any failure, and
 * hands the result to both the tag code and the caller.
 */
#include "framework/Framework.h"

#include "moravel/windows/FrameTagSetting.h"

#include "moravel/media/FrameTag.h"
#include "moravel/windows/FormatSettings.h"

const char kFrameTagConstantValue[] = "FrameTagConstant";

uint32_t ReadFrameTagSetting()
{
    uint32_t constant = kDefaultFrameTagConstant;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, value = 0, size = sizeof(value);
        // A value of another type or size is passed over, which leaves the default standing.
        if (RegQueryValueExA(key, kFrameTagConstantValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof(value))
            constant = value;
        RegCloseKey(key);
    }
    SetFrameTagConstant(constant);
    return constant;
}
