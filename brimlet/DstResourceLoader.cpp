/*
 * Finds, loads and locks the rules resource, then passes it on with its real size so that a short
 * image is refused. If it cannot be found or locked, the time-zone table is left as it was.
 */
#include "framework/Framework.h"

#include "brimlet/DstResourceLoader.h"

#include "brimlet/DstResource.h"

int LoadDstResourceFromModule(HMODULE module)
{
    HRSRC found = FindResourceExA(module, kDstResourceType, MAKEINTRESOURCEA(kDstResourceId),
                                  kDstResourceLanguage);
    if (!found)
        return -1;
    HGLOBAL loaded = LoadResource(module, found);
    const void* image = loaded ? LockResource(loaded) : nullptr;
    if (!image)
        return -1;
    return LoadDstResource(image, SizeofResource(module, found));
}
