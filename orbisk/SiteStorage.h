// Where the site file lives and how its bytes reach the disk.
//
// The site file is the operator's database, so a whole-file write never
// touches the file itself: the new content goes to a temporary file beside
// it, which then replaces the old one by a rename. A crash or a failed
// write leaves the previous file as it was.
//
// The site-file code works on a CSiteStorage: CStdioSiteStorage takes
// host paths; the library's Windows form (orbisk/Win32SiteStorage.h) takes
// the installation folder's Windows paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSiteStorage {
public:
    enum ReadResult { kRead, kMissing, kReadFailed };

    virtual ~CSiteStorage() = default;

    // The whole file; kMissing when it cannot be opened as an existing file.
    virtual ReadResult ReadFile(const std::string& path, std::vector<uint8_t>& out) = 0;
    // Writes bytes to tempPath, flushes it and renames it over path. On
    // failure the temporary file is removed and path is left as it was.
    virtual bool ReplaceFile(const std::string& path, const std::string& tempPath,
                             const std::vector<uint8_t>& bytes) = 0;
    // Overwrites n bytes at offset of an existing file; never creates,
    // never truncates.
    virtual bool WriteAt(const std::string& path, uint64_t offset, const void* data, size_t n) = 0;
    // Reads exactly n bytes at offset; false when the file is shorter or
    // cannot be read. This form reads the whole file; the file storages
    // read only the bytes asked for.
    virtual bool ReadAt(const std::string& path, uint64_t offset, void* data, size_t n);
    virtual bool RemoveFile(const std::string& path) = 0;
    // Renames a file to a name that is not in use; false if `to` exists.
    virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
    virtual bool FileExists(const std::string& path) = 0;
};

// Host paths through the C library.
class CStdioSiteStorage : public CSiteStorage {
public:
    ReadResult ReadFile(const std::string& path, std::vector<uint8_t>& out) override;
    bool ReplaceFile(const std::string& path, const std::string& tempPath,
                     const std::vector<uint8_t>& bytes) override;
    bool WriteAt(const std::string& path, uint64_t offset, const void* data, size_t n) override;
    bool ReadAt(const std::string& path, uint64_t offset, void* data, size_t n) override;
    bool RemoveFile(const std::string& path) override;
    bool RenameFile(const std::string& from, const std::string& to) override;
    bool FileExists(const std::string& path) override;
};

// The site-file paths, one per tree kind: the library's trees are kinds 0,
// 1 and 2, of which only kind 2 names a file; the configuration program's
// device lists are kinds 0 to 4, of which only kind 4 names one. The other
// paths hold the installation folder, so every open of them fails and
// reads as a missing file.
constexpr int kSiteTreeKinds = 5;
void SetSiteFilePath(int treeKind, const std::string& path);
std::string GetSiteFilePath(int treeKind);  // "" for an unknown kind
// The temporary file of one whole-file write (a save or the upgrade):
// "temp.info.<process>.<n>" in the site file's own folder, so the final
// rename never crosses a volume; every call gives a name of its own.
std::string SiteTempPath(const std::string& sitePath);
// The name an unreadable site file is kept under: "<path>.bad", or
// "<path>.bad2" ... when that is taken.
std::string SiteKeepAsidePath(CSiteStorage& storage, const std::string& sitePath);

// The storage all site-file operations use; CStdioSiteStorage unless one
// was installed. The caller keeps an installed storage alive.
CSiteStorage& SiteStorage();
void SetSiteStorage(CSiteStorage* storage);

// What the operator is told about a site file. The library's window layer
// shows it; tests record it.
enum class SiteFileNotice {
    kKeptAside,     // unknown version: kept under `path`, a new file started
    kLaterVersion,  // written by a later program: left alone, nothing saved to it
};
using SiteFileNoticeFn = void (*)(SiteFileNotice what, const std::string& path);
void SetSiteFileNotice(SiteFileNoticeFn notice);
void NotifySiteFile(SiteFileNotice what, const std::string& path);
