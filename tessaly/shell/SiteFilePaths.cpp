#include "framework/Framework.h"

#include "tessaly/shell/SiteFilePaths.h"

#include "orbisk/SiteFileNotice.h"
#include "orbisk/SiteFileUpgrade.h"
#include "orbisk/SiteStorage.h"
#include "orbisk/Win32SiteStorage.h"

#include <cstring>
#include <string>

char g_SiteFilePaths[kDeviceListCount][kSitePathSize];
char g_InstallDir[kSitePathSize];

namespace {

constexpr uint32_t kConfigPort3Default = 80;

// The site files are Windows paths in the installation folder.
CWin32SiteStorage& InstallFolderStorage()
{
    static CWin32SiteStorage storage;
    return storage;
}

// The file half of the device lists opens its files by list number.
void PublishSiteFilePaths()
{
    SetSiteStorage(&InstallFolderStorage());
    SetSiteFileWrittenHook(AnnounceSiteFileWrite);
    for (int i = 0; i < kDeviceListCount; ++i)
        SetSiteFilePath(i, g_SiteFilePaths[i]);
}

}  // namespace

bool ReadSiteFilePaths()
{
    std::memset(g_SiteFilePaths, 0, sizeof(g_SiteFilePaths));
    std::memset(g_InstallDir, 0, sizeof(g_InstallDir));
    PublishSiteFilePaths();
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelmora\\Velko Manager", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return true;
    char folder[kSitePathSize] = {};
    DWORD size = sizeof(folder) - 1;
    DWORD type = 0;
    const LONG result =
        RegQueryValueExA(key, "InstallDir", nullptr, &type, reinterpret_cast<BYTE*>(folder), &size);
    RegCloseKey(key);
    // A folder too long for the paths is refused whole: cut, it would name
    // another folder.
    if (result == ERROR_MORE_DATA || (result == ERROR_SUCCESS && std::strlen(folder) > size_t(kInstallDirMax)))
        return false;
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        std::strcpy(g_SiteFilePaths[kRecorderList], "zdvr.info");
        PublishSiteFilePaths();
        return true;
    }
    for (int i = 0; i < kDeviceListCount; ++i)
        std::strcpy(g_SiteFilePaths[i], folder);
    std::strcpy(g_InstallDir, folder);
    std::strcat(g_SiteFilePaths[kRecorderList], "\\zdvr.info");
    PublishSiteFilePaths();
    return true;
}

int ConfigTreeFileUpgrade(int familyIndex)
{
    if (familyIndex != kRecorderList || !g_SiteFilePaths[kRecorderList][0])
        return 0;
    const std::string path = g_SiteFilePaths[kRecorderList];
    // A temporary file of this write's own beside the site file.
    const std::string temp = SiteTempPath(path);
    std::string keptAs;
    const int result = UpgradeSiteFile(InstallFolderStorage(), path, temp, kConfigPort3Default, &keptAs);
    if (!keptAs.empty())
        NotifySiteFile(SiteFileNotice::kKeptAside, keptAs);
    return result;
}
