#include "framework/Framework.h"
#include "framework/data/Language.h"

#include "vistrel/VistrelResources.h"

HINSTANCE VistrelResourceModule()
{
    // A data file: none of its code runs, it only lends its resources.
    static HINSTANCE module = ::LoadLibraryExA("Vistrel.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
}

std::wstring VistrelString(UINT id)
{
    LPCWSTR text = nullptr;
    int n = 0;
    if (!AfxFindStringInLanguage(VistrelResourceModule(), id, AfxGetUiLanguage(), &text, &n))
        return {};
    return std::wstring(reinterpret_cast<const wchar_t*>(text), static_cast<size_t>(n));
}
