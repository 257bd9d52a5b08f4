#include "framework/Framework.h"

#include "vistrel/VistrelResources.h"

HINSTANCE VistrelResourceModule()
{
    // A data file: none of its code runs, it only lends its resources.
    static HINSTANCE module = ::LoadLibraryExA("Vistrel.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
}

std::wstring VistrelString(UINT id)
{
    HINSTANCE module = VistrelResourceModule();
    if (!module)
        return {};
    const wchar_t* text = nullptr;
    // With a zero length the call hands out the table's own text.
    const int n = ::LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    return n > 0 && text ? std::wstring(text, static_cast<size_t>(n)) : std::wstring();
}
