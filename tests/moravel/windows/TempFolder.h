// A fresh folder under the Wine session's temporary folder, removed with
// its files when the test ends.
#pragma once

#include "framework/Framework.h"

#include <algorithm>
#include <string>
#include <vector>

class CTempFolder {
public:
    CTempFolder()
    {
        // Shared by all objects in the process, so two folders of one test run get different
        // numbers. The process id keeps parallel runs apart.
        static int s_nNext = 0;
        char base[MAX_PATH];
        GetTempPathA(sizeof(base), base);
        for (;;) {
            // GetTempPathA ends its result with a backslash, so none is added here.
            std::string name = std::string(base) + "mwt-" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(++s_nNext);
            // Fails when the name already exists, for example after a run that was cut off. The
            // next number is then tried, so a folder with old files is never reused.
            if (CreateDirectoryA(name.c_str(), nullptr)) {
                m_strPath = name;
                break;
            }
        }
    }
    ~CTempFolder()
    {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((m_strPath + "\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                // This also skips the "." and ".." entries.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA(File(found.cFileName).c_str());
            } while (FindNextFileA(find, &found));
            // An open search would keep the folder from being removed.
            FindClose(find);
        }
        RemoveDirectoryA(m_strPath.c_str());
    }
    const char* Path() const { return m_strPath.c_str(); }
    std::string File(const std::string& name) const { return m_strPath + "\\" + name; }
    // The names of the files in the folder, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((m_strPath + "\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    names.push_back(found.cFileName);
            } while (FindNextFileA(find, &found));
            FindClose(find);
        }
        // The order of a search depends on the file system, so sorting makes the result
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_strPath;
};
