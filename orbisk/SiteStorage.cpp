#include "orbisk/SiteStorage.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

std::string g_sitePaths[kSiteTreeKinds];
CSiteStorage* g_pStorage = nullptr;
SiteFileNoticeFn g_pNotice = nullptr;

struct FileCloser {
    FILE* f;
    ~FileCloser()
    {
        if (f)
            std::fclose(f);
    }
};

}  // namespace

bool CSiteStorage::ReadAt(const std::string& path, uint64_t offset, void* data, size_t n)
{
    std::vector<uint8_t> bytes;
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
        if (n < sizeof chunk)
            break;
    }
    // A folder opens on some systems and then fails to read.
    return std::ferror(file.f) ? (out.empty() ? kMissing : kReadFailed) : kRead;
}

bool CStdioSiteStorage::ReplaceFile(const std::string& path, const std::string& tempPath,
                                    const std::vector<uint8_t>& bytes)
{
    if (path.empty() || tempPath.empty() || path == tempPath)
        return false;
    FILE* f = std::fopen(tempPath.c_str(), "wb");
    if (!f)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (ok && std::rename(tempPath.c_str(), path.c_str()) == 0)
        return true;
    std::remove(tempPath.c_str());
    return false;
}

bool CStdioSiteStorage::WriteAt(const std::string& path, uint64_t offset, const void* data, size_t n)
{
    if (path.empty())
        return false;
    FileCloser file{std::fopen(path.c_str(), "r+b")};
    if (!file.f || std::fseek(file.f, long(offset), SEEK_SET) != 0)
        return false;
    if (std::fwrite(data, 1, n, file.f) != n)
        return false;
    return std::fflush(file.f) == 0;
}

bool CStdioSiteStorage::ReadAt(const std::string& path, uint64_t offset, void* data, size_t n)
{
    if (path.empty())
        return false;
    FileCloser file{std::fopen(path.c_str(), "rb")};
    if (!file.f || std::fseek(file.f, long(offset), SEEK_SET) != 0)
        return false;
    return std::fread(data, 1, n, file.f) == n;
}

bool CStdioSiteStorage::RemoveFile(const std::string& path)
{
    return !path.empty() && std::remove(path.c_str()) == 0;
}

bool CStdioSiteStorage::RenameFile(const std::string& from, const std::string& to)
{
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

void SetSiteFilePath(int treeKind, const std::string& path)
{
    if (treeKind >= 0 && treeKind < kSiteTreeKinds)
        g_sitePaths[treeKind] = path;
}

std::string GetSiteFilePath(int treeKind)
{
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
    const std::string name =
        "temp.info." + std::to_string(static_cast<long>(getpid())) + "." + std::to_string(++s_saves);
    size_t slash = sitePath.find_last_of("\\/");
    if (slash == std::string::npos)
        return name;
    return sitePath.substr(0, slash + 1) + name;
}

std::string SiteKeepAsidePath(CSiteStorage& storage, const std::string& sitePath)
{
    std::string name = sitePath + ".bad";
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

void NotifySiteFile(SiteFileNotice what, const std::string& path)
{
    if (g_pNotice)
        g_pNotice(what, path);
}
