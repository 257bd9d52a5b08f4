// A folder under the Windows temporary folder, with Win32 reads and
// writes of whole files, for the library's tests over Windows paths.
#pragma once

#include "framework/Framework.h"

#include "orbisk/Win32SiteStorage.h"

#include <string>
#include <vector>

class CWinSiteFolder {
public:
    CWinSiteFolder();
    ~CWinSiteFolder();
    std::string Path(const std::string& name) const { return m_path + "\\" + name; }
    const std::string& path() const { return m_path; }

private:
    void Empty();
    std::string m_path;
};

std::vector<uint8_t> WinReadBytes(const std::string& path);
void WinWriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WinExists(const std::string& path);
// The names of the files in a folder, sorted.
std::vector<std::string> WinFolderFiles(const std::string& folder);

// Patches that fail after the record was found, as a full disk would.
class CFailingPatchStorage : public CWin32SiteStorage {
public:
    bool WriteAt(const std::string&, uint64_t, const void*, size_t) override { return false; }
};
