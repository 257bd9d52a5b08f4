/*
 * Loads the settings from the suite's registry key under HKEY_LOCAL_MACHINE and writes single
 * numbers back. Each read checks type and size before it touches its target, so a missing or
 * malformed value leaves the caller's default in place.
 */
#include "framework/Framework.h"

#include "quillon/LiveSettings.h"

#include "moravel/windows/FormatSettings.h"
#include "moravel/windows/FrameTagSetting.h"

#include <cstring>

tagLiveSettings g_LiveSettings;
bool g_bLiveDiagnostics = false;

namespace {

// Asks for type and size first, then for the data, so that only a REG_DWORD of exactly four bytes
// reaches `value`.
bool ReadNumber(HKEY key, LPCSTR name, DWORD& value)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_DWORD ||
        size != sizeof(DWORD))
        return false;
    return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
}

void ReadNumber(HKEY key, LPCSTR name, int& value)
{
    DWORD read = 0;
    if (ReadNumber(key, name, read))
        value = static_cast<int>(read);
}

// The target is one byte longer than the local buffer and is zeroed before the copy, so even 128
// characters stored without a terminator end in a zero. The old text is cleared only after the
// read has succeeded.
void ReadText(HKEY key, LPCSTR name, char (&value)[129])
{
    char text[128] = {};
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return;
    size = sizeof(text);
    // A longer text does not fit the buffer and is not taken.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
        return;
    std::memset(value, 0, sizeof(value));
    std::memcpy(value, text, strnlen(text, sizeof(text)));
}

}  // namespace

void ReadLiveSettings(tagLiveSettings& settings)
{
    ReadDateTimeFormats();
    // Before any frame is checked: the recorders' tag constant.
    ReadFrameTagSetting();
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    ReadNumber(key, "DisplayMode", settings.displayMode);
    ReadNumber(key, "RecordDriver", settings.recordDriver);
    ReadNumber(key, "RecordType", settings.recordType);
    // The bits are ORed into the flags: a value of 5 turns on name and time, and leaves channel
    // and event as they were.
    DWORD caption = 0;
    if (ReadNumber(key, "Caption", caption)) {
        settings.captionName = settings.captionName || (caption & kCaptionName);
        settings.captionChannel = settings.captionChannel || (caption & kCaptionChannel);
        settings.captionTime = settings.captionTime || (caption & kCaptionTime);
        settings.captionEvent = settings.captionEvent || (caption & kCaptionEvent);
    }
    ReadText(key, "InstallDir", settings.installDir);
    ReadText(key, "RecordFolder", settings.recordFolder);
    RegCloseKey(key);
}

// Creates the key if it is not there yet, and asks for the right to set values only.
bool WriteLiveNumber(const char* name, DWORD value)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok =
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}
