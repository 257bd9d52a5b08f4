/*
 * Does the site file's reading, writing, renaming and locking with Win32 calls, and connects the
 * site-file code to them at set-up. SetUpSiteFiles looks up the installation folder in the
 * registry and passes it to SetUpSiteFilesIn, which installs the storage object, the two hooks and
 * the paths. The storage keeps no state between calls: a handle opened in a call is closed before
 * it returns, except the one from Lock, which lives in the object handed out. No method takes the
 * lock itself, so callers hold it around steps that belong together.
 */
#include "framework/Framework.h"

#include "orbisk/Win32SiteStorage.h"

#include "orbisk/SiteFileNotice.h"

namespace {

class CHandle {
public:
    explicit CHandle(HANDLE handle) : m_handle(handle) {}
    ~CHandle()
    {
        if (valid())
            CloseHandle(m_handle);
    }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    // Hands the handle over unclosed; the destructor then finds the empty mark and leaves it
    // alone, so the taker must close it.
    HANDLE release()
    {
        HANDLE h = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return h;
    }

private:
    HANDLE m_handle;
};

// Writes from the file's current position in pieces of at most 0x100000 bytes: 0x280000 bytes go
// out as two full pieces and one of 0x80000. A short write counts as a failure, and the pieces
// before it stay in the file. With n at 0 it succeeds without touching data.
bool WriteAll(HANDLE file, const uint8_t* data, size_t n)
{
    while (n > 0) {
        DWORD chunk = n > 0x100000 ? 0x100000 : DWORD(n);
        DWORD written = 0;
        if (!::WriteFile(file, data, chunk, &written, nullptr) || written != chunk)
            return false;
        data += written;
        n -= written;
    }
    return true;
}

// Blocks the calling thread until the operator closes the box. The last branch takes whatever
// value the first two do not, so a new notice needs a branch of its own.
void ShowSiteFileNotice(SiteFileNotice what, const std::string& path)
{
    CString text;
    if (what == SiteFileNotice::kNoInstallFolder)
        text = "No installation folder (\"InstallDir\") is set for Velko Manager.\n"
               "The list of recorders is not saved to a site file.";
    else if (what == SiteFileNotice::kKeptAside)
        text.Format("The site file could not be read by this version and was kept as \"%s\".\n"
                    "A new, empty site file was started.",
                    path.c_str());
    else
        text.Format("The site file \"%s\" was written by a later version of the program.\n"
                    "It is left as it is; changes made here are not saved to it.",
                    path.c_str());
    ::MessageBoxA(nullptr, text, "zdvr.info", MB_OK | MB_ICONWARNING);
}

CWin32SiteStorage g_storage;

// Reading and writing share everything: a program that reads the file, or
// holds it open for a moment, must never make another's replace fail.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A replace that meets a file open without delete sharing (a reader of
// another kind) is tried again for this long.
constexpr DWORD kReplaceRetryMs = 1000;

class CWin32Lock : public CSiteStorageLock {
public:
    explicit CWin32Lock(HANDLE file) : m_file(file) {}
    ~CWin32Lock() override { ::CloseHandle(m_file); }

private:
    HANDLE m_file;
};

}  // namespace

// A failure before the first byte arrives gives kMissing; a later one gives kReadFailed, with out
// cut to the bytes that came. An empty file is kRead with out empty.
CSiteStorage::ReadResult CWin32SiteStorage::ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    out.clear();
    if (path.empty())
        return kMissing;
    CHandle file(::CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
    if (!file.valid())
        return kMissing;
    // The whole file in one read: its size first, then the bytes.
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.get(), &size))
        return kMissing;
    out.resize(size_t(size.QuadPart));
    size_t got = 0;
    while (got < out.size()) {
        DWORD chunk = 0;
        DWORD want = out.size() - got > 0x40000000 ? 0x40000000 : DWORD(out.size() - got);
        if (!::ReadFile(file.get(), out.data() + got, want, &chunk, nullptr)) {
            out.resize(got);
            return got == 0 ? kMissing : kReadFailed;
        }
        if (chunk == 0)
            break;  // the file shrank meanwhile
        got += chunk;
    }
    // If the size said 1000 bytes but the file ended at 600, out keeps those 600 and the result is
    // still kRead.
    out.resize(got);
    return kRead;
}

bool CWin32SiteStorage::ReplaceFile(const std::string& path, const std::string& tempPath,
                                    const std::vector<uint8_t>& bytes)
{
    // With equal names, CREATE_ALWAYS below would empty the site file itself.
    if (path.empty() || tempPath.empty() || path == tempPath)
        return false;
    CHandle temp(::CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
    if (!temp.valid())
        return false;
    bool ok = WriteAll(temp.get(), bytes.data(), bytes.size());
    // The calls stand before "&& ok" so that they run even after a failed write. The close has to
    // come before the rename, because this handle shares nothing and would block the move.
    ok = ::FlushFileBuffers(temp.get()) && ok;
    ok = ::CloseHandle(temp.release()) && ok;
    const DWORD start = ::GetTickCount();
    while (ok) {
        if (::MoveFileExA(tempPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = ::GetLastError();
        // Only these two errors can pass once another program closes the file; others end the loop
        // at once. The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00
        // to 0x100 is 0x200, or 512 ms.
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
            ::GetTickCount() - start > kReplaceRetryMs)
            break;
        ::Sleep(10);
    }
    ::DeleteFileA(tempPath.c_str());
    return false;
}

// Changes the file in place, with no temporary copy, so a failure partway can leave some of the
// bytes changed.
bool CWin32SiteStorage::WriteAt(const std::string& path, uint64_t offset, const void* data, size_t n)
{
    if (path.empty())
        return false;
    CHandle file(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return false;
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(offset);
    if (!::SetFilePointerEx(file.get(), to, nullptr, FILE_BEGIN))
        return false;
    return WriteAll(file.get(), static_cast<const uint8_t*>(data), n) && ::FlushFileBuffers(file.get());
}

bool CWin32SiteStorage::ReadAt(const std::string& path, uint64_t offset, void* data, size_t n)
{
    if (path.empty())
        return false;
    CHandle file(::CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
    if (!file.valid())
        return false;
    LARGE_INTEGER from;
    from.QuadPart = LONGLONG(offset);
    if (!::SetFilePointerEx(file.get(), from, nullptr, FILE_BEGIN))
        return false;
    auto* bytes = static_cast<uint8_t*>(data);
    size_t got = 0;
    while (got < n) {
        DWORD chunk = 0;
        // No bytes means the file ended before n were read; data may then be partly filled.
        if (!::ReadFile(file.get(), bytes + got, DWORD(n - got), &chunk, nullptr) || chunk == 0)
            return false;
        got += chunk;
    }
    return true;
}

bool CWin32SiteStorage::RemoveFile(const std::string& path)
{
    return !path.empty() && ::DeleteFileA(path.c_str());
}

bool CWin32SiteStorage::RenameFile(const std::string& from, const std::string& to)
{
    // Without the replace flag the move fails when the target exists, which keeps the promise
    // never to overwrite.
    return !from.empty() && !to.empty() && ::MoveFileExA(from.c_str(), to.c_str(), 0);
}

bool CWin32SiteStorage::FileExists(const std::string& path)
{
    return !path.empty() && ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The first try comes before the time check, so a waitMs of 0 still makes one attempt. Errors
// other than the two retried ones, such as a missing folder, return null without waiting.
std::unique_ptr<CSiteStorageLock> CWin32SiteStorage::Lock(const std::string& path, unsigned waitMs)
{
    if (path.empty())
        return nullptr;
    const std::string lockPath = path + ".lock";
    const DWORD start = ::GetTickCount();
    for (;;) {
        // Never shared, and gone when closed: one holder at a time, and
        // the folder keeps only the site file.
        HANDLE file = ::CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return std::unique_ptr<CSiteStorageLock>(new CWin32Lock(file));
        const DWORD error = ::GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || ::GetTickCount() - start >= waitMs)
            return nullptr;
        ::Sleep(2);
    }
}

// A missing file and a folder both give the default stamp, so two such stamps compare equal.
tagSiteStamp CWin32SiteStorage::Stamp(const std::string& path)
{
    tagSiteStamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || !::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return stamp;
    stamp.exists = true;
    // The halves join into 64 bits: high 1 and low 5 give 0x100000005.
    stamp.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.time = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return stamp;
}

bool CWin32SiteStorage::IsFolder(const std::string& path)
{
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so the folder bit alone would make a missing path
    // look like a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void SetUpSiteFilesIn(const CString& installDir)
{
    SetSiteStorage(&g_storage);
    SetSiteFileNotice(ShowSiteFileNotice);
    SetSiteFileWrittenHook(AnnounceSiteFileWrite);
    if (installDir.IsEmpty()) {
        // Never a site file in whatever folder the program was started
        // from: without an installation folder the list has no file (the
        // tree says so when it would be saved).
        SetSiteFilePath(0, "");
        SetSiteFilePath(1, "");
        SetSiteFilePath(2, "");
        return;
    }
    std::string folder(installDir.GetString());
    SetSiteFilePath(0, folder);
    SetSiteFilePath(1, folder);
    // For "C:\Velko", kinds 0 and 1 get that folder and kind 2 gets "C:\Velko\zdvr.info".
    SetSiteFilePath(2, folder + "\\zdvr.info");
}

void SetUpSiteFiles()
{
    CString installDir;
    HKEY key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelmora\\Velko Manager", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char value[MAX_PATH] = {};
        // The registry may hold a string without its closing zero; the byte held back from the
        // zeroed buffer supplies one. A value too long for the buffer fails the query and leaves
        // the folder unknown.
        DWORD size = sizeof value - 1;
        DWORD type = 0;
        if (::RegQueryValueExA(key, "InstallDir", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ)
            installDir = value;
        ::RegCloseKey(key);
    }
    SetUpSiteFilesIn(installDir);
}
