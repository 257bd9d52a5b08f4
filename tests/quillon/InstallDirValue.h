// The suite's "InstallDir" value, where the live program keeps its site,
// group and channel-name files: a test points it at a folder of its own
// and deletes it afterwards (null).
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/FormatSettings.h"

#include <cstring>

inline void SetInstallDir(const char* path)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    if (path)
        RegSetValueExA(key, "InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                       static_cast<DWORD>(std::strlen(path) + 1));
    else
        RegDeleteValueA(key, "InstallDir");
    RegCloseKey(key);
}
