/*
 * Finds resources and strings by language: the requested one first, then English, then neutral,
 * then whatever the module holds. The first three tries go through FindExactly, which enumerates
 * the module's languages before asking the system for a match. Strings need one more step, because
 * a language's block may exist and still lack the string; StringInBlock settles that by walking
 * the block. The UI language is process-wide state in an atomic, filled on first use and replaced
 * by AfxSetUiLanguage.
 */
#include "framework/Framework.h"
#include "framework/data/Language.h"

#include <atomic>

namespace {

// 0 until the system was asked, or until a language was set.
std::atomic<LANGID> g_uiLanguage{0};

constexpr LANGID kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);

// A string table is stored in blocks of 16 strings.
LPCSTR StringBlockName(UINT nID)
{
    // Block names start at 1: string 37 lies in block (37 >> 4) + 1 = 3, at index 37 & 15 = 5.
    return MAKEINTRESOURCEA((nID >> 4) + 1);
}

// The string nID in one block resource of the module: counted UTF-16
// strings, checked against the block's size.
BOOL StringInBlock(HINSTANCE module, HRSRC found, UINT nID, LPCWSTR* text, int* length)
{
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const WCHAR* p = loaded ? static_cast<const WCHAR*>(::LockResource(loaded)) : nullptr;
    if (!p)
        return FALSE;
    const WCHAR* end = p + ::SizeofResource(module, found) / sizeof(WCHAR);
    // Each string is one count word followed by that many characters, and an absent string is a
    // lone zero count, so a step is 1 + count.
    for (UINT i = 0; i < (nID & 15); ++i) {
        if (p >= end)
            return FALSE;
        p += 1 + *p;
    }
    // An empty slot counts as not found, which lets the callers pass on to the next language. The
    // last test keeps the text within the block: end - p - 1 characters remain after the count
    // word.
    if (p >= end || *p == 0 || *p > end - p - 1)
        return FALSE;
    *text = p + 1;
    *length = *p;
    return TRUE;
}

struct LanguageSearch {
    LANGID wanted;
    BOOL found;
};

BOOL CALLBACK MatchLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param)
{
    auto* search = reinterpret_cast<LanguageSearch*>(param);
    if (language == search->wanted)
        search->found = TRUE;
    // FALSE ends an enumeration, so the search stops at the first hit; MatchName and MatchType
    // pass the same stop outwards through their own levels.
    return !search->found;
}

BOOL CALLBACK MatchName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param)
{
    ::EnumResourceLanguagesA(module, type, name, &MatchLanguage, param);
    return !reinterpret_cast<LanguageSearch*>(param)->found;
}

BOOL CALLBACK MatchType(HMODULE module, LPSTR type, LONG_PTR param)
{
    ::EnumResourceNamesA(module, type, &MatchName, param);
    return !reinterpret_cast<LanguageSearch*>(param)->found;
}

// The module's resource in exactly this language. FindResourceEx alone
// would hand out the language-neutral one in its stead.
HRSRC FindExactly(HINSTANCE module, LPCSTR name, LPCSTR type, LANGID language)
{
    LanguageSearch search = {language, FALSE};
    ::EnumResourceLanguagesA(module, type, name, &MatchLanguage, reinterpret_cast<LONG_PTR>(&search));
    return search.found ? ::FindResourceExA(module, type, name, language) : nullptr;
}

struct StringSearch {
    UINT id;
    LPCWSTR text;
    int length;
};

BOOL CALLBACK StringInAnyLanguage(HMODULE module, LPCSTR type, LPCSTR name, WORD language, LONG_PTR param)
{
    auto* search = reinterpret_cast<StringSearch*>(param);
    HRSRC found = ::FindResourceExA(module, type, name, language);
    // Goes on while the string is missing. The text is set only on success, so a null text
    // afterwards means that no language had it.
    return !StringInBlock(module, found, search->id, &search->text, &search->length);
}

}  // namespace

LANGID AfxGetUiLanguage()
{
    LANGID language = g_uiLanguage.load();
    // Zero marks the cache as unset, so setting the language to 0 makes the next call ask the
    // system again.
    if (!language) {
        language = ::GetUserDefaultUILanguage();
        g_uiLanguage = language;
    }
    return language;
}

void AfxSetUiLanguage(LANGID language)
{
    g_uiLanguage = language;
}

HRSRC AfxFindResourceInLanguage(HINSTANCE module, LPCSTR lpszName, LPCSTR lpszType, LANGID language)
{
    // FindResource would take a null module to mean the program's own file.
    if (!module)
        return nullptr;
    for (LANGID each : {language, kEnglishLanguage, kNeutral}) {
        if (HRSRC found = FindExactly(module, lpszName, lpszType, each))
            return found;
    }
    // Reached when none of the three preferred languages has the resource; the system then picks
    // by its own rules.
    return ::FindResourceA(module, lpszName, lpszType);
}

HRSRC AfxFindResource(HINSTANCE module, LPCSTR lpszName, LPCSTR lpszType)
{
    return AfxFindResourceInLanguage(module, lpszName, lpszType, AfxGetUiLanguage());
}

BOOL AfxFindStringInLanguage(HINSTANCE module, UINT nID, LANGID language, LPCWSTR* text, int* length)
{
    if (!module || !text || !length)
        return FALSE;
    const LPCSTR block = StringBlockName(nID);
    const LPCSTR type = reinterpret_cast<LPCSTR>(RT_STRING);
    for (LANGID each : {language, kEnglishLanguage, kNeutral}) {
        // A language without the block gives a null handle here, which StringInBlock answers with
        // FALSE.
        if (StringInBlock(module, FindExactly(module, block, type, each), nID, text, length))
            return TRUE;
    }
    StringSearch search = {nID, nullptr, 0};
    ::EnumResourceLanguagesA(module, type, block, &StringInAnyLanguage, reinterpret_cast<LONG_PTR>(&search));
    if (!search.text)
        return FALSE;
    *text = search.text;
    *length = search.length;
    return TRUE;
}

BOOL AfxModuleHasLanguage(HINSTANCE module, LANGID language)
{
    if (!module)
        return FALSE;
    LanguageSearch search = {language, FALSE};
    ::EnumResourceTypesA(module, &MatchType, reinterpret_cast<LONG_PTR>(&search));
    return search.found;
}

HINSTANCE AfxLoadLanguageModule(LPCSTR lpszFileName)
{
    // A data file: none of its code runs, it only lends its resources.
    HINSTANCE module = ::LoadLibraryExA(lpszFileName, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // The comparison covers the whole LANGID, sublanguage included: a module with only German
    // (Germany), 0x0407, is released when the UI language is German (Austria), 0x0C07.
    if (module && !AfxModuleHasLanguage(module, AfxGetUiLanguage())) {
        ::FreeLibrary(module);
        module = nullptr;
    }
    return module;
}
