// What the configuration program takes from the suite's settings at
// start-up.
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "moravel/media/FrameTag.h"
#include "moravel/windows/FormatSettings.h"
#include "moravel/windows/FrameTagSetting.h"
#include "tessaly/shell/ConfigApp.h"

namespace {

// The recorders of a site stamp their frames with a tag constant of the
// site's setting: the camera page's video window checks live frames with
// it, so the program takes it at start-up.
TEST(ConfigStartUp, TheSettingsBringTheSitesTagConstantToTheCheck)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const DWORD site = 0x1234ABCD;
    RegSetValueExA(key, kFrameTagConstantValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&site), sizeof(site));
    CConfigApp::ReadSettings();
    const uint32_t read = GetFrameTagConstant();
    RegDeleteValueA(key, kFrameTagConstantValue);
    RegCloseKey(key);
    CConfigApp::ReadSettings();
    EXPECT_EQ(read, site);
    EXPECT_EQ(GetFrameTagConstant(), kDefaultFrameTagConstant) << "without the value the built-in constant";
}

}  // namespace
