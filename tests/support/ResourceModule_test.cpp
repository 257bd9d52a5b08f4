/*
 * Checks that a string id resolves through the handle of a DLL loaded as data, and not through the
 * running program's own handle.
 */
#include <winsock2.h>
#include <windows.h>

#include "support/Gtest.h"
#include "support/resources/SupportResource.h"

namespace {

TEST(ResourceModule, LoadsAsDataFileAndServesStrings)
{
    // Mapped as a data file, the DLL runs no entry point.
    HMODULE module = LoadLibraryExA("support_res.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    char text[64] = {};
    EXPECT_GT(LoadStringA(module, IDS_SUPPORT_PROBE, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "resource module loaded");
    // The program itself has no such string: numbers do not clash.
    char own[64] = {};
    EXPECT_EQ(LoadStringA(GetModuleHandleA(nullptr), IDS_SUPPORT_PROBE, own, sizeof(own)), 0);
    FreeLibrary(module);
}

}  // namespace
