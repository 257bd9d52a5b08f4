/*
 * Reads the DateFormat and TimeFormat numbers from the suite's machine-wide registry key and hands
 * both to SetDateTimeFormats.
 */
#include "framework/Framework.h"

#include "moravel/windows/FormatSettings.h"

#include "moravel/windows/DateTimeText.h"

namespace {

int ReadNumber(HKEY key, LPCSTR name)
{
    DWORD type = 0, value = 0, size = sizeof(value);
    // A missing value, another type or another size reads as 0, the same number used when the key
    // cannot be opened.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return 0;
    return static_cast<int>(value);
}

}  // namespace

void ReadDateTimeFormats()
{
    int dateFormat = 0, timeFormat = 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        dateFormat = ReadNumber(key, "DateFormat");
        timeFormat = ReadNumber(key, "TimeFormat");
        RegCloseKey(key);
    }
    SetDateTimeFormats(dateFormat, timeFormat);
}
