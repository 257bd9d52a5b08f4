#include "framework/Framework.h"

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
    CString text;
    if (HINSTANCE module = OrbiskResourceModule())
        text.LoadString(module, id);
    return text;
}

HMENU OrbiskLoadMenu(UINT id)
{
    HINSTANCE module = OrbiskResourceModule();
    return module ? ::LoadMenuA(module, MAKEINTRESOURCEA(id)) : nullptr;
}

HIMAGELIST OrbiskLoadImageList(UINT bitmapId, int cx, COLORREF mask)
{
    HINSTANCE module = OrbiskResourceModule();
    if (!module)
        return nullptr;
    return ::ImageList_LoadImageA(module, MAKEINTRESOURCEA(bitmapId), cx, 1, mask, IMAGE_BITMAP,
                                  LR_CREATEDIBSECTION);
}
