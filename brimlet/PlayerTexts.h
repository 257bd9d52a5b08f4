// Program-wide values of the archive playback program, set once at start,
// and the look-up of its window texts by language.
#pragma once

#include "framework/Framework.h"

// 1000 for the English texts 60001..., 0 for the translated 61001...
extern int g_nLanguageOffset;
extern CString g_strProgramTitle;
// The archive named on the command line; the main view takes it once.
extern CString g_strPendingPath;
// Bits per pixel of the display at start.
extern int g_nDisplayDepth;

// 0 for the seven translated user languages (exact ids only), else 1000.
int ChooseLanguageOffset(LANGID language);

// String `id` of the module in the given language; English, then any
// language, when that language has none.
CString LoadStringForLanguage(HINSTANCE module, UINT id, LANGID language);

// Text number n of the window texts, in the user's language.
CString LoadPlayerText(int n);

// The program's message boxes: a warning captioned with the program title.
int PlayerMessageBox(HWND owner, LPCSTR text, UINT type = MB_OK | MB_ICONWARNING);

// Time text of a frame: "%Y/%m/%d %H:%M:%S.mmm" with the zone and DST
// applied, " DST " after it when dst is set, "Time Error" when negative.
// `out` holds at least 128 characters.
void FormatTimeTextMs(char* out, int time, int milliseconds, short zoneMinutes, int dst);
