// The site file through Win32 file calls, so that the installation
// folder's Windows paths work. The replacement of a whole file is a
// MoveFileEx over the old one, which the system does as one rename. The
// lock is a file beside the site file, opened without sharing: the system
// refuses a second open, from this program or another, until it closes.
#pragma once

#include "framework/Framework.h"

#include "orbisk/SiteStorage.h"

class CWin32SiteStorage : public CSiteStorage {
public:
    ReadResult ReadFile(const std::string& path, std::vector<uint8_t>& out) override;
    bool ReplaceFile(const std::string& path, const std::string& tempPath,
                     const std::vector<uint8_t>& bytes) override;
    bool WriteAt(const std::string& path, uint64_t offset, const void* data, size_t n) override;
    bool ReadAt(const std::string& path, uint64_t offset, void* data, size_t n) override;
    bool RemoveFile(const std::string& path) override;
    bool RenameFile(const std::string& from, const std::string& to) override;
    bool FileExists(const std::string& path) override;
    std::unique_ptr<CSiteStorageLock> Lock(const std::string& path, unsigned waitMs) override;
    tagSiteStamp Stamp(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
};

// The library's site-file set-up, done by the dialog that owns the trees:
// the Win32 storage, the operator's notices (a file put aside, a file of a
// later version),
// and the paths from "InstallDir" under "SOFTWARE\Pelmora\Velko Manager"
// (every tree kind gets the folder, kind 2 the folder and "\zdvr.info";
// without "InstallDir" no kind has a site file).
void SetUpSiteFiles();
// The same with a given installation folder ("" = not known).
void SetUpSiteFilesIn(const CString& installDir);
