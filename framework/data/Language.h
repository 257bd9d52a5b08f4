// The language of every text the suite shows. One rule for every program
// and library: the user's UI language, and English where a module has no
// resources in it. Every loader of the framework finds its resources
// through this rule; so does every module that holds texts in several
// languages, and a program's language module is taken only when it is in
// the user's language.
#pragma once

#include "framework/Framework.h"

constexpr LANGID kEnglishLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// The user's UI language, read from the system once.
LANGID AfxGetUiLanguage();
// Shows this process's texts in another language from now on (0: the
// user's again). Modules already chosen stay as they are.
void AfxSetUiLanguage(LANGID language);

// The module's resource in the given language; else in English; else its
// language-neutral one (a picture, a layout without text); else in any
// language it has. Null when the module has none.
HRSRC AfxFindResourceInLanguage(HINSTANCE module, LPCSTR lpszName, LPCSTR lpszType, LANGID language);
// The same in the UI language.
HRSRC AfxFindResource(HINSTANCE module, LPCSTR lpszName, LPCSTR lpszType);

// A string of the module's tables, in the same order of languages (a
// language's table without this string passes on to the next). The text
// points into the module and is not zero-terminated. FALSE when no table
// has it, or it is empty.
BOOL AfxFindStringInLanguage(HINSTANCE module, UINT nID, LANGID language, LPCWSTR* text, int* length);

// Whether the module holds any resource in the language.
BOOL AfxModuleHasLanguage(HINSTANCE module, LANGID language);

// A string of one module's tables in the UI language; 0 when it has none
// (or it is empty). The text is cut to fit nBufferMax with its zero.
int AfxLoadStringFrom(HINSTANCE module, UINT nID, LPSTR lpszBuffer, int nBufferMax);

// A menu of the first module in the resource lookup order that holds it
// (framework/data/Resources.h), in the UI language; null when none does.
// The caller destroys it.
HMENU AfxLoadMenu(LPCSTR lpszMenuName);

// A program's language module, loaded by name as data: null when it is not
// there, or when it holds nothing in the UI language (the program's own
// English resources stay then).
HINSTANCE AfxLoadLanguageModule(LPCSTR lpszFileName);
