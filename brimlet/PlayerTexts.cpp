#include "framework/Framework.h"

#include "brimlet/PlayerTexts.h"

#include "moravel/windows/DateTimeText.h"

#include <cstdio>

int g_nLanguageOffset = 1000;
CString g_strProgramTitle = "Brimlet";
CString g_strPendingPath;
int g_nDisplayDepth = 32;

namespace {
constexpr LANGID kEnglishUs = 0x0409;
constexpr int kTextBase = 61000;
}  // namespace

int ChooseLanguageOffset(LANGID language)
{
    switch (language) {
    case 1031: case 1034: case 1036: case 1040: case 1043: case 2052: case 2070:
        return 0;
    default:
        return 1000;
    }
}

static bool FindStringIn(HINSTANCE module, UINT id, LANGID language, CString& out)
{
    // Strings live in blocks of 16: block id/16 + 1, entries as counted
    // UTF-16 strings.
    HRSRC found = FindResourceExA(module, reinterpret_cast<LPCSTR>(RT_STRING),
                                  MAKEINTRESOURCEA((id >> 4) + 1), language);
    if (!found)
        return false;
    HGLOBAL loaded = LoadResource(module, found);
    const WCHAR* p = loaded ? static_cast<const WCHAR*>(LockResource(loaded)) : nullptr;
    DWORD size = SizeofResource(module, found) / sizeof(WCHAR);
    if (!p)
        return false;
    const WCHAR* end = p + size;
    for (UINT i = 0; i < (id & 15); ++i) {
        if (p >= end)
            return false;
        p += 1 + *p;
    }
    if (p >= end || *p == 0 || p + 1 + *p > end)
        return false;
    int chars = *p;
    int bytes = WideCharToMultiByte(CP_ACP, 0, p + 1, chars, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    CString text;
    char* buffer = text.GetBuffer(bytes);
    WideCharToMultiByte(CP_ACP, 0, p + 1, chars, buffer, bytes, nullptr, nullptr);
    text.ReleaseBuffer(bytes);
    out = text;
    return true;
}

CString LoadStringForLanguage(HINSTANCE module, UINT id, LANGID language)
{
    CString text;
    if (FindStringIn(module, id, language, text))
        return text;
    // A text missing in the user's language comes from another one.
    static const LANGID kOthers[] = {kEnglishUs, 1034, 1036, 1040, 1043, 2070, 1031, 2052};
    for (LANGID other : kOthers)
        if (FindStringIn(module, id, other, text))
            return text;
    return CString();
}

CString LoadPlayerText(int n)
{
    return LoadStringForLanguage(GetModuleHandleA(nullptr), static_cast<UINT>(kTextBase + n - g_nLanguageOffset),
                                 GetUserDefaultLangID());
}

int PlayerMessageBox(HWND owner, LPCSTR text, UINT type)
{
    return ::MessageBoxA(owner, text, g_strProgramTitle, type);
}

void FormatTimeTextMs(char* out, int time, int milliseconds, short zoneMinutes, int dst)
{
    const int64_t local = LocalSeconds(time, zoneMinutes, dst);
    if (local < 0) {
        std::snprintf(out, 128, "Time Error");
        return;
    }
    char date[64];
    FormatUtc(date, sizeof(date), "%Y/%m/%d %H:%M:%S", local);
    std::snprintf(out, 128, "%s.%03d%s", date, milliseconds, dst ? " DST " : "");
}
