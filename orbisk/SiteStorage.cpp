/*
 * Gives the site file its storage: plain file operations, a lock between programs and threads, and
 * the process-wide paths and hooks. CSiteStorage supplies defaults built on ReadFile, and
 * CStdioSiteStorage overrides them with stdio and POSIX calls. A whole-file save takes a
 * CSiteFileLock, gets a name from SiteTempPath and lets ReplaceFile rename the finished file into
 * place, after which SiteFileWritten tells the hook. Paths, storage and hooks are plain globals
 * without a lock, so set them before other threads use them.
 */
#include "orbisk/SiteStorage.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_sitePaths[kSiteTreeKinds];
// Null selects the built-in stdio storage. The pointer is not owned, so the object must outlive
// its use here.
CSiteStorage* g_pStorage = nullptr;
SiteFileNoticeFn g_pNotice = nullptr;
SiteFileWrittenFn g_pWritten = nullptr;

// Closes the file on each way out. ReplaceFile does without it because it needs the result of
// fclose.
struct FileCloser {
    FILE* f;
    ~FileCloser()
    {
        if (f)
            std::fclose(f);
    }
};

// The lock file of a stdio storage: an open descriptor holding flock().
// The file goes when the lock is released, while it is still held, so that
// the folder keeps only the site file; whoever waited on the removed file
// finds on taking it that it is no longer the lock file and starts again.
class CStdioLock : public CSiteStorageLock {
public:
    CStdioLock(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    ~CStdioLock() override
    {
        // Removing the name after the unlock could delete a lock file that another program has
        // just created and locked.
        unlink(m_path.c_str());
        flock(m_fd, LOCK_UN);
        close(m_fd);
    }

private:
    int m_fd;
    std::string m_path;
};

// Whether the descriptor is still the file at path.
bool StillThere(int fd, const std::string& path)
{
    struct stat held, named;
    // Device and inode identify the file, not its name. If A unlinks the lock file and unlocks, B
    // may get the lock on that nameless file while C creates and locks a new one; the differing
    // inodes tell B to start again.
    return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// The locks this process holds: per file, the thread holding it and how
// deep its nested holds go.
struct tagHeldLock {
    std::thread::id thread;
    int depth = 0;
    std::unique_ptr<CSiteStorageLock> lock;
};

std::mutex& HeldLocksMutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

// Touch only under HeldLocksMutex. The key is the exact path text, so nested holds must spell the
// path alike; another spelling of the same file would wait for this thread's own lock.
std::map<std::string, tagHeldLock>& HeldLocks()
{
    static auto* held = new std::map<std::string, tagHeldLock>;
    return *held;
}

uint64_t Checksum(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

std::unique_ptr<CSiteStorageLock> CSiteStorage::Lock(const std::string&, unsigned)
{
    // Excludes nobody, but is not null, so CSiteFileLock counts it as held.
    return std::unique_ptr<CSiteStorageLock>(new CSiteStorageLock);
}

tagSiteStamp CSiteStorage::Stamp(const std::string& path)
{
    tagSiteStamp stamp;
    std::vector<uint8_t> bytes;
    if (ReadFile(path, bytes) != kRead)
        return stamp;
    stamp.exists = true;
    stamp.size = bytes.size();
    // Here time is a checksum of the content, not a clock value: compare stamps for equality, not
    // for which is newer.
    stamp.time = Checksum(bytes);
    return stamp;
}

bool CSiteStorage::IsFolder(const std::string&)
{
    return false;
}

bool CSiteStorage::ReadAt(const std::string& path, uint64_t offset, void* data, size_t n)
{
    std::vector<uint8_t> bytes;
    // Tested in this order the subtraction cannot wrap, and offset + n is not formed, which could
    // overflow. With 100 bytes, offset 90 and n 20, 20 > 10 refuses the read.
    if (ReadFile(path, bytes) != kRead || offset > bytes.size() || n > bytes.size() - offset)
        return false;
    std::memcpy(data, bytes.data() + offset, n);
    return true;
}

CSiteStorage::ReadResult CStdioSiteStorage::ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    out.clear();
    if (path.empty())
        return kMissing;
    FileCloser file{std::fopen(path.c_str(), "rb")};
    if (!file.f)
        return kMissing;
    uint8_t chunk[8192];
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof chunk, file.f);
        out.insert(out.end(), chunk, chunk + n);
        // A short read means the end or an error, which ferror tells apart below. A file of
        // exactly 8192 bytes takes a second read that returns 0.
        if (n < sizeof chunk)
            break;
    }
    // A folder opens on some systems and then fails to read.
    return std::ferror(file.f) ? (out.empty() ? kMissing : kReadFailed) : kRead;
}

bool CStdioSiteStorage::ReplaceFile(const std::string& path, const std::string& tempPath,
                                    const std::vector<uint8_t>& bytes)
{
    // Equal names would make the "wb" below empty the site file itself.
    if (path.empty() || tempPath.empty() || path == tempPath)
        return false;
    FILE* f = std::fopen(tempPath.c_str(), "wb");
    if (!f)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The call stands left of && so that it runs even after a failed write, and the file is closed
    // in any case. A full disk may show only at the flush or the close, so both results count.
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    // The rename swaps the files in one step: a reader opens either the old file or the whole new
    // one. On failure the site file is untouched and the temporary one is removed.
    if (ok && std::rename(tempPath.c_str(), path.c_str()) == 0)
        return true;
    std::remove(tempPath.c_str());
    return false;
}

bool CStdioSiteStorage::WriteAt(const std::string& path, uint64_t offset, const void* data, size_t n)
{
    if (path.empty())
        return false;
    // "r+b" neither creates nor empties the file. The bytes change in place, without the temporary
    // file that ReplaceFile uses.
    FileCloser file{std::fopen(path.c_str(), "r+b")};
    if (!file.f || std::fseek(file.f, long(offset), SEEK_SET) != 0)
        return false;
    if (std::fwrite(data, 1, n, file.f) != n)
        return false;
    // Flushed here because FileCloser drops the result of fclose, and a late write error would go
    // unnoticed.
    return std::fflush(file.f) == 0;
}

bool CStdioSiteStorage::ReadAt(const std::string& path, uint64_t offset, void* data, size_t n)
{
    if (path.empty())
        return false;
    FileCloser file{std::fopen(path.c_str(), "rb")};
    if (!file.f || std::fseek(file.f, long(offset), SEEK_SET) != 0)
        return false;
    // A short read fails, though data may be partly filled by then.
    return std::fread(data, 1, n, file.f) == n;
}

bool CStdioSiteStorage::RemoveFile(const std::string& path)
{
    return !path.empty() && std::remove(path.c_str()) == 0;
}

bool CStdioSiteStorage::RenameFile(const std::string& from, const std::string& to)
{
    // A POSIX rename silently replaces its target, so an existing one is refused first.
    if (from.empty() || to.empty() || FileExists(to))
        return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool CStdioSiteStorage::FileExists(const std::string& path)
{
    if (path.empty())
        return false;
    FileCloser file{std::fopen(path.c_str(), "rb")};
    return file.f != nullptr;
}

std::unique_ptr<CSiteStorageLock> CStdioSiteStorage::Lock(const std::string& path, unsigned waitMs)
{
    if (path.empty())
        return nullptr;
    const std::string lockPath = path + ".lock";
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return nullptr;
        // flock has no timeout of its own, so it is tried without blocking and repeated every 2 ms
        // until waitMs has passed. A wait of 0 still makes one try.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (StillThere(fd, lockPath))
                return std::unique_ptr<CSiteStorageLock>(new CStdioLock(fd, lockPath));
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            // Other errors would not pass by waiting, so give up at once.
            close(fd);
            return nullptr;
        }
        close(fd);
        if (std::chrono::steady_clock::now() >= until)
            return nullptr;
        usleep(2000);
    }
}

tagSiteStamp CStdioSiteStorage::Stamp(const std::string& path)
{
    tagSiteStamp stamp;
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.size = uint64_t(st.st_size);
    // Nanoseconds since the epoch: 1 s and 5 ns give 1000000005.
    stamp.time = uint64_t(st.st_mtim.tv_sec) * 1000000000ull + uint64_t(st.st_mtim.tv_nsec);
    return stamp;
}

bool CStdioSiteStorage::IsFolder(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

CSiteFileLock::CSiteFileLock(const std::string& path, unsigned waitMs, CSiteStorage* storage) : m_path(path)
{
    CSiteStorage& store = storage ? *storage : SiteStorage();
    // Returns without the lock; callers must ask Held() before they touch the file.
    if (path.empty() || store.IsFolder(path))
        return;
    const std::thread::id self = std::this_thread::get_id();
    {
        // The mutex covers only the table lookup and is free again before the wait below. Held
        // through the wait, it would keep the thread that has the lock from releasing it.
        std::lock_guard<std::mutex> guard(HeldLocksMutex());
        auto held = HeldLocks().find(path);
        if (held != HeldLocks().end() && held->second.thread == self) {
            ++held->second.depth;
            m_bHeld = true;
            return;
        }
    }
    // Another thread of this program waits here as another program does:
    // the lock file refuses a second hold, whoever asks.
    std::unique_ptr<CSiteStorageLock> lock = store.Lock(path, waitMs);
    if (!lock)
        return;
    std::lock_guard<std::mutex> guard(HeldLocksMutex());
    tagHeldLock& held = HeldLocks()[path];
    held.thread = self;
    held.depth = 1;
    held.lock = std::move(lock);
    m_bHeld = true;
}

CSiteFileLock::~CSiteFileLock()
{
    if (!m_bHeld)
        return;
    // Declared outside the block so that the file lock goes after the mutex is free and the table
    // entry is gone. Released earlier, the next holder could enter itself in the table and have
    // its entry erased here.
    std::unique_ptr<CSiteStorageLock> release;
    {
        std::lock_guard<std::mutex> guard(HeldLocksMutex());
        auto held = HeldLocks().find(m_path);
        if (held == HeldLocks().end())
            return;
        // Nested holds only count down: with two, the first destructor leaves depth 1 and the
        // second reaches 0 and releases.
        if (--held->second.depth > 0)
            return;
        release = std::move(held->second.lock);
        HeldLocks().erase(held);
    }
}

void SetSiteFilePath(int treeKind, const std::string& path)
{
    if (treeKind >= 0 && treeKind < kSiteTreeKinds)
        g_sitePaths[treeKind] = path;
}

std::string GetSiteFilePath(int treeKind)
{
    // An unknown kind gives an empty path, which the stdio storage refuses or reports as missing.
    if (treeKind < 0 || treeKind >= kSiteTreeKinds)
        return std::string();
    return g_sitePaths[treeKind];
}

std::string SiteTempPath(const std::string& sitePath)
{
    // The three programs save the one site file, and a program may save
    // from two threads: each save writes a temporary file of its own, or
    // one would rename the other's half-written file over the site file.
    static std::atomic<unsigned> s_saves{0};
    // The process id separates programs and the counter separates saves: the second save of
    // process 4711 is "temp.info.4711.2".
    const std::string name =
        "temp.info." + std::to_string(static_cast<long>(getpid())) + "." + std::to_string(++s_saves);
    size_t slash = sitePath.find_last_of("\\/");
    if (slash == std::string::npos)
        return name;
    // Kept in the site file's own folder because rename does not work across file systems. Both
    // kinds of slash end a folder name.
    return sitePath.substr(0, slash + 1) + name;
}

std::string SiteKeepAsidePath(CSiteStorage& storage, const std::string& sitePath)
{
    std::string name = sitePath + ".bad";
    // Tries ".bad", ".bad2" and so on up to ".bad999". If all are taken the last is returned
    // anyway, and the stdio RenameFile then refuses it.
    for (int n = 2; storage.FileExists(name) && n < 1000; ++n)
        name = sitePath + ".bad" + std::to_string(n);
    return name;
}

CSiteStorage& SiteStorage()
{
    static CStdioSiteStorage stdioStorage;
    return g_pStorage ? *g_pStorage : stdioStorage;
}

void SetSiteStorage(CSiteStorage* storage)
{
    g_pStorage = storage;
}

void SetSiteFileNotice(SiteFileNoticeFn notice)
{
    g_pNotice = notice;
}

void SetSiteFileWrittenHook(SiteFileWrittenFn hook)
{
    g_pWritten = hook;
}

void SiteFileWritten(const std::string& path)
{
    // Runs on the writing thread. UpgradeSiteFile calls it with the file lock still held, so a
    // slow hook keeps other programs waiting.
    if (g_pWritten)
        g_pWritten(path);
}

void NotifySiteFile(SiteFileNotice what, const std::string& path)
{
    // Without a registered function the notice is dropped.
    if (g_pNotice)
        g_pNotice(what, path);
}
