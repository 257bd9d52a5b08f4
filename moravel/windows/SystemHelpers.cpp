/*
 * Wraps Win32 file, resolver and clock calls in plain functions. The two writers share one chunked
 * loop and count a failed close as a failed write, but one truncates the target in place while the
 * other swaps in a finished file. ResolveHost reduces LookUpHost's three answers to an address or
 * 0, and both clock functions split the same microsecond count.
 */
#include "framework/Framework.h"

#include "moravel/windows/SystemHelpers.h"

#include <algorithm>

namespace {

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr uint64_t kEpochDifference = 116444736000000000ull;

uint64_t UnixMicroseconds()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    uint64_t ticks = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return (ticks - kEpochDifference) / 10;
}

// Writes in pieces of at most 1 MiB, so a size_t length always fits WriteFile's DWORD. A short
// write counts as a failure, and size 0 succeeds without writing.
bool WriteAll(HANDLE file, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, p, want, &written, nullptr) || written != want)
            return false;
        p += written;
        size -= written;
    }
    return true;
}

}  // namespace

bool ReadFileBytes(LPCSTR path, std::vector<uint8_t>& out, size_t maxBytes)
{
    out.clear();
    // The configuration program keeps its "config.pid" open while it runs.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    uint8_t chunk[4096];
    while (out.size() < maxBytes) {
        // The last request shrinks to what the limit leaves: with maxBytes 5000 the loop asks for
        // 4096 bytes, then 904.
        DWORD want = static_cast<DWORD>(std::min(sizeof(chunk), maxBytes - out.size()));
        DWORD got = 0;
        if (!ReadFile(file, chunk, want, &got, nullptr)) {
            ok = false;
            break;
        }
        // A successful read of zero bytes is the end of the file.
        if (got == 0)
            break;
        out.insert(out.end(), chunk, chunk + got);
    }
    CloseHandle(file);
    // A read that fails midway gives no bytes, not the part read so far.
    if (!ok)
        out.clear();
    return ok;
}

bool WriteFileBytes(LPCSTR path, const void* data, size_t size)
{
    // Share mode 0 keeps others from opening the file until it is closed.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = WriteAll(file, data, size);
    if (!CloseHandle(file))
        ok = false;
    return ok;
}

bool ReplaceFileBytes(LPCSTR path, const void* data, size_t size)
{
    // A name of this write's own: two programs, or two threads of one,
    // saving at once never share a temporary file.
    static LONG s_writes = 0;
    CString temp;
    // The process id separates programs and the interlocked counter separates threads: the first
    // write of process 812 to "a.cfg" goes to "a.cfg.812-1.new".
    temp.Format("%s.%lu-%ld.new", path, static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<long>(InterlockedIncrement(&s_writes)));
    HANDLE file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = WriteAll(file, data, size);
    // The call stands before "&& ok" so that it runs even after a failed write; in the next line
    // this keeps the handle from leaking.
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
    // The temporary name extends path, so both lie in one folder and the move is a rename.
    if (ok && MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileA(temp);
    return false;
}

bool FileExists(LPCSTR path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

CString JoinPath(LPCSTR folder, LPCSTR name)
{
    CString path;
    path.Format("%s\\%s", folder, name);
    return path;
}

HostAnswer LookUpHost(LPCSTR name, uint32_t& address)
{
    address = 0;
    if (name == nullptr || name[0] == '\0')
        return HostAnswer::kNoSuchHost;
    addrinfo hints;
    ZeroMemory(&hints, sizeof(hints));
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    int error = getaddrinfo(name, nullptr, &hints, &result);
    if (error != 0) {
        // Only the resolver's own "no such name" (or "no address of this
        // kind") is an answer; a resolver that cannot be reached, or fails,
        // says nothing about the name.
        return error == WSAHOST_NOT_FOUND || error == WSANO_DATA ? HostAnswer::kNoSuchHost : HostAnswer::kNoAnswer;
    }
    for (addrinfo* p = result; p != nullptr; p = p->ai_next) {
        if (p->ai_family == AF_INET && p->ai_addr != nullptr) {
            address = ntohl(reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
            break;
        }
    }
    freeaddrinfo(result);
    return address != 0 ? HostAnswer::kAddress : HostAnswer::kNoSuchHost;
}

uint32_t ResolveHost(LPCSTR name)
{
    uint32_t address = 0;
    LookUpHost(name, address);
    return address;
}

double GetClockSeconds()
{
    uint64_t us = UnixMicroseconds();
    return double(us / 1000000) + double(us % 1000000) * 0.000001;
}

int GetUnixSeconds(long out[2])
{
    uint64_t us = UnixMicroseconds();
    out[0] = static_cast<long>(us / 1000000);
    // Cuts the fraction to whole milliseconds: 123456 becomes 123000.
    out[1] = static_cast<long>((us % 1000000) / 1000 * 1000);
    return 0;
}
