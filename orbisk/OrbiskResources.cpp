/*
 * Loads the resource module once, on first use, and keeps the result, a failed load included; the
 * loaders then open a COrbiskScope so that lookups start in that module.
 */
#include "framework/Framework.h"
#include "framework/data/Language.h"

#include "orbisk/OrbiskResources.h"

namespace {

constexpr const char* kModuleName = "Orbisk.dll";

}  // namespace

HINSTANCE OrbiskResourceModule()
{
    // A data file: none of its code runs, it only lends its resources.
    static HINSTANCE module = ::LoadLibraryExA(kModuleName, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
}

CString OrbiskString(UINT id)
{
    COrbiskScope scope;
    CString text;
    text.LoadString(id);
    return text;
}

HMENU OrbiskLoadMenu(UINT id)
{
    COrbiskScope scope;
    return AfxLoadMenu(MAKEINTRESOURCEA(id));
}

HIMAGELIST OrbiskLoadImageList(UINT bitmapId, int cx, COLORREF mask)
{
    COrbiskScope scope;
    // ImageList_LoadImageA needs the module itself, so the scope is asked which one holds the
    // bitmap.
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(bitmapId), reinterpret_cast<LPCSTR>(RT_BITMAP));
    if (!module)
        return nullptr;
    return ::ImageList_LoadImageA(module, MAKEINTRESOURCEA(bitmapId), cx, 1, mask, IMAGE_BITMAP,
                                  LR_CREATEDIBSECTION);
}
