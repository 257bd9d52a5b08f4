// Version check and upgrade of the site file. Older files (versions
// 0x1000000 to 0x1000002) are brought to the current layout in memory and
// written back through a temporary file and a rename, in one step, so an
// interrupted upgrade leaves the old file whole.
#pragma once

#include "orbisk/SiteFileFormat.h"

#include <string>
#include <vector>

class CSiteStorage;

// Results of TreeFileUpgrade.
constexpr int kSiteFileCurrent = 1;   // the file is now of the current version
constexpr int kSiteFileInvalid = 0;   // not usable: put aside, refused or not writable
constexpr int kSiteFileMissing = -1;  // no file, or an empty one (deleted)

enum class SiteBytesUpgrade {
    kCurrent,   // already of the current version; out is not touched
    kUpgraded,  // out holds the current layout
    kInvalid,   // unknown version or a header that cannot describe the file
    kNewer,     // written by a later program; left alone
};

// Brings the bytes of a whole site file to the current version.
// port3Default is what the 0x1000001 step gives port 3 of every recorder
// and the word at 160 of every registration-server record.
SiteBytesUpgrade UpgradeSiteBytes(const std::vector<uint8_t>& in, std::vector<uint8_t>& out,
                                  uint32_t port3Default = kDefaultPort3);

// Checks and upgrades the site file at path. A file of unknown version is
// kept aside (keptAs gets its new name) and a new empty file started; a
// file of a later version is left as it is (laterVersion set).
int UpgradeSiteFile(CSiteStorage& storage, const std::string& path, const std::string& tempPath,
                    uint32_t port3Default, std::string* keptAs, bool* laterVersion = nullptr);

// The library's entry: the site file of tree kind `treeKind`, through
// SiteStorage(). Tells the operator (NotifySiteFile) when a file was put
// aside, and once per file when it is of a later version.
int TreeFileUpgrade(int treeKind);
