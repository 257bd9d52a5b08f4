/*
 * Checks the player's table texts and its frame time text by plain calls, without a window.
 * Choosing a language and reading a text belong together: ChooseLanguageOffset gives 0 or 1000,
 * and the tests take that offset off the string id before they hand it to LoadStringForLanguage.
 * The time text is compared as the whole string written into the caller's buffer.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "brimlet/PlayerTexts.h"
#include "brimlet/VideoDlg.h"

#include <cstring>
#include <string>

namespace {

TEST(PlayerTexts, TranslatedTablesOnlyForTheSevenExactLanguages)
{
    const struct {
        LANGID language;
        int offset;
    } cases[] = {
        {1031, 0}, {1034, 0}, {1036, 0}, {1040, 0}, {1043, 0}, {2052, 0}, {2070, 0},
        {1033, 1000}, {3079, 1000}, {2055, 1000}, {1042, 1000}, {2057, 1000}, {0, 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseLanguageOffset(c.language), c.offset) << c.language;
}

TEST(PlayerTexts, TextsComeFromTheTableOfTheLanguage)
{
    HINSTANCE self = GetModuleHandleA(nullptr);
    const struct {
        LANGID language;
        int n;
        const char* text;
    } cases[] = {
        {1033, 2, "Login fail."},
        {1031, 2, "Anmeldung fehlgeschlagen."},
        {1036, 11, "Canal"},
        {1043, 29, "Beweging"},
        {3079, 2, "Login fail."},  // Austrian German reads the English table
    };
    // Text 2 is read from id 61002 for German (offset 0), but from id 60002 for 1033 and 3079
    // (offset 1000).
    for (const auto& c : cases) {
        int offset = ChooseLanguageOffset(c.language);
        CString text = LoadStringForLanguage(self, static_cast<UINT>(61000 + c.n - offset), c.language);
        EXPECT_STREQ(static_cast<LPCSTR>(text), c.text) << c.language << " " << c.n;
    }
    // German has no text 10: another language's stands in, never nothing.
    CString printing = LoadStringForLanguage(self, 61010, 1031);
    EXPECT_FALSE(printing.IsEmpty());
    // The title and the sockets text exist in every language.
    EXPECT_STREQ(static_cast<LPCSTR>(LoadStringForLanguage(self, 57344, 2052)), "Brimlet");
    EXPECT_STREQ(static_cast<LPCSTR>(LoadStringForLanguage(self, 104, 1040)), "Windows sockets initialization failed.");
}

TEST(PlayerTexts, FrameTimeTextAppliesZoneAndDaylightSaving)
{
    // A zone of -60 minutes and the hour of daylight saving cancel out, so the clock stays at
    // 22:13:20. 100 seconds with -10 minutes gives -500, a time before 1970.
    char out[128];
    FormatTimeTextMs(out, 1700000000, 7, 0, 0);
    EXPECT_STREQ(out, "2023/11/14 22:13:20.007");
    FormatTimeTextMs(out, 1700000000, 250, -60, 1);
    EXPECT_STREQ(out, "2023/11/14 22:13:20.250 DST ");
    FormatTimeTextMs(out, 100, 0, -10, 0);
    EXPECT_STREQ(out, "Time Error");
}

}  // namespace
