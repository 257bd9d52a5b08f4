/*
 * Gives each test a folder of its own under the Windows temporary folder and removes it again,
 * next to helpers that read, write and list files through Win32 alone. The constructor picks a
 * name, empties what an earlier run left there and then creates the folder; the destructor empties
 * it first because Windows removes only empty directories.
 */
#include "framework/Framework.h"

#include "WinSiteFolder.h"

#include <algorithm>

CWinSiteFolder::CWinSiteFolder()
{
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    // Counts within the process, so two folders alive at once differ in name even though they
    // share the process number.
    static int serial = 0;
    char name[MAX_PATH];
    wsprintfA(name, "%ssitefile-%lu-%d", temp, ::GetCurrentProcessId(), ++serial);
    m_path = name;
    // Process numbers repeat between sessions of one prefix: a folder left
    // by a test program that was killed is emptied, not reused as it is.
    Empty();
    ::CreateDirectoryA(name, nullptr);
}

CWinSiteFolder::~CWinSiteFolder()
{
    Empty();
    ::RemoveDirectoryA(m_path.c_str());
}

void CWinSiteFolder::Empty()
{
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA(Path("*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            // A subfolder is removed without being emptied, which works for the empty ones that
            // tests make.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                ::RemoveDirectoryA(Path(name).c_str());
            else
                ::DeleteFileA(Path(name).c_str());
        } while (::FindNextFileA(find, &found));
        ::FindClose(find);
    }
}

std::vector<uint8_t> WinReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened reads as no bytes, just like an empty one; WinExists tells the
    // two apart.
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    uint8_t chunk[4096];
    DWORD got;
    // At the end of the file ReadFile succeeds with zero bytes, which ends the loop.
    while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got)
        bytes.insert(bytes.end(), chunk, chunk + got);
    ::CloseHandle(file);
    return bytes;
}

void WinWriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (!bytes.empty())
        ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

bool WinExists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> WinFolderFiles(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    // The search order depends on the file system; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}
