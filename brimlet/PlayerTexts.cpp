/*
 * Finds window texts by number and language and formats frame times. ChooseLanguageOffset gives
 * the value for g_nLanguageOffset, which LoadPlayerText uses to pick between two blocks of string
 * ids. The texts are stored as UTF-16 and come out in the ANSI code page.
 */
#include "framework/Framework.h"
#include "framework/data/Language.h"

#include "brimlet/PlayerTexts.h"

#include "moravel/windows/DateTimeText.h"

#include <cstdio>

int g_nLanguageOffset = 1000;
CString g_strProgramTitle = "Brimlet";
CString g_strPendingPath;
int g_nDisplayDepth = 32;

namespace {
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

CString LoadStringForLanguage(HINSTANCE module, UINT id, LANGID language)
{
    // A text missing in the user's language comes from English, else from
    // another language.
    LPCWSTR text = nullptr;
    int chars = 0;
    if (!AfxFindStringInLanguage(module, id, language, &text, &chars))
        return CString();
    // The length is passed explicitly, so the byte count has no terminator in it; ReleaseBuffer
    // gets the same count.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return CString();
    CString out;
    char* buffer = out.GetBuffer(bytes);
    WideCharToMultiByte(CP_ACP, 0, text, chars, buffer, bytes, nullptr, nullptr);
    out.ReleaseBuffer(bytes);
    return out;
}

CString LoadPlayerText(int n)
{
    // Text 19 is string 60019 with offset 1000 and string 61019 with offset 0.
    return LoadStringForLanguage(GetModuleHandleA(nullptr), static_cast<UINT>(kTextBase + n - g_nLanguageOffset),
                                 AfxGetUiLanguage());
}

int PlayerMessageBox(HWND owner, LPCSTR text, UINT type)
{
    return ::MessageBoxA(owner, text, g_strProgramTitle, type);
}

void FormatTimeTextMs(char* out, int time, int milliseconds, short zoneMinutes, int dst)
{
    // The zone and DST shift is already in this value, so formatting it as UTC shows local time.
    const int64_t local = LocalSeconds(time, zoneMinutes, dst);
    if (local < 0) {
        std::snprintf(out, 128, "Time Error");
        return;
    }
    char date[64];
    FormatUtc(date, sizeof(date), "%Y/%m/%d %H:%M:%S", local);
    std::snprintf(out, 128, "%s.%03d%s", date, milliseconds, dst ? " DST " : "");
}
