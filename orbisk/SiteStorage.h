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
#include <memory>
#include <string>
#include <vector>

// The exclusive hold on one site file that a CSiteStorage hands out;
// released when the object goes.
class CSiteStorageLock {
public:
    virtual ~CSiteStorageLock() = default;
};

// When a site file last changed: its size and its modification time. Two
// programs replacing the file within one tick of the clock leave the same
// time, so a stamp says only that a file may have changed; the bytes say
// whether it did.
struct tagSiteStamp {
    bool exists = false;
    uint64_t size = 0;
    uint64_t time = 0;
    bool operator==(const tagSiteStamp& o) const { return exists == o.exists && size == o.size && time == o.time; }
    bool operator!=(const tagSiteStamp& o) const { return !(*this == o); }
};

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
    // The exclusive lock of the site file at path, honoured by every program
    // of the suite: a lock file beside it ("<path>.lock") that each of them
    // holds open while it reads the file or changes it, and that goes with
    // the last hold. Waits up to waitMs;
    // null when the lock was not had in time. This form locks nothing, for
    // storages that no other program shares; the file storages lock.
    virtual std::unique_ptr<CSiteStorageLock> Lock(const std::string& path, unsigned waitMs);
    // The file's stamp. This form reads the file and takes a checksum of
    // its bytes for the time; the file storages ask the system.
    virtual tagSiteStamp Stamp(const std::string& path);
    // Whether path names a folder (the paths of the tree kinds without a
    // site file name the installation folder itself).
    virtual bool IsFolder(const std::string& path);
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
    std::unique_ptr<CSiteStorageLock> Lock(const std::string& path, unsigned waitMs) override;
    tagSiteStamp Stamp(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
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

// How long an operation waits for another program's hold on the site
// file: every hold lasts one read or one write.
constexpr unsigned kSiteLockWaitMs = 3000;

// The site file's lock for a scope, through SiteStorage() unless a storage
// is given. A thread that holds a file's lock already holds it again at
// once, so that the steps of one change (an upgrade check inside a read,
// a search inside a write) nest; other threads and other programs wait.
// A path that is empty or names a folder is never held.
class CSiteFileLock {
public:
    explicit CSiteFileLock(const std::string& path, unsigned waitMs = kSiteLockWaitMs,
                           CSiteStorage* storage = nullptr);
    ~CSiteFileLock();
    CSiteFileLock(const CSiteFileLock&) = delete;
    CSiteFileLock& operator=(const CSiteFileLock&) = delete;
    bool Held() const { return m_bHeld; }

private:
    std::string m_path;
    bool m_bHeld = false;
};

// What the operator is told about a site file. The library's window layer
// shows it; tests record it.
enum class SiteFileNotice {
    kKeptAside,     // unknown version: kept under `path`, a new file started
    kLaterVersion,  // written by a later program: left alone, nothing saved to it
    kNoInstallFolder,  // no installation folder is set: the list is kept in no file
};
using SiteFileNoticeFn = void (*)(SiteFileNotice what, const std::string& path);

// Called after every write that reached a site file (a whole file or a
// record in its place), so that the other programs showing it hear of it.
using SiteFileWrittenFn = void (*)(const std::string& path);
void SetSiteFileWrittenHook(SiteFileWrittenFn hook);
void SiteFileWritten(const std::string& path);
void SetSiteFileNotice(SiteFileNoticeFn notice);
void NotifySiteFile(SiteFileNotice what, const std::string& path);
