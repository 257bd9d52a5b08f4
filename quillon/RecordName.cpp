/*
 * Builds the folder and file names of recordings by plain string work; the disk is consulted only
 * through the caller's exists callback.
 */
#include "quillon/RecordName.h"

#include <cstdio>
#include <cstring>

std::string RecordSubfolder(const char* recorderName, int channel)
{
    std::string name = recorderName ? recorderName : "";
    // strchr also finds the terminator of its list, hence the separate zero test.
    for (char& c : name)
        if (std::strchr("\"*/:<>?\\|", c) && c != '\0')
            c = '-';
    return name + "_CH" + std::to_string(channel);
}

std::string RecordFilePath(const std::string& folder, const std::tm& when, const char* extension,
                           const std::function<bool(const std::string&)>& exists)
{
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &when);
    const std::string base = folder + "\\" + stamp;
    std::string path = base + "." + extension;
    // Tries the plain name, then _1, _2 and so on until one is unused; without a callback the
    // plain name is returned unchecked.
    for (int n = 1; exists && exists(path); ++n)
        path = base + "_" + std::to_string(n) + "." + extension;
    return path;
}

std::string CaptionPathOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('\\');
    // A dot before the last backslash belongs to a folder, so "\a.b\clip" becomes "\a.b\clip.smi".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".smi";
    return path.substr(0, dot) + ".smi";
}

std::string RecordFolderText(const std::string& typed)
{
    const size_t first = typed.find_first_not_of(' ');
    if (first == std::string::npos)
        return "\\";
    const size_t last = typed.find_last_not_of(' ');
    const std::string trimmed = typed.substr(first, last - first + 1);
    std::string folder = "\\";
    // Starts at 1 because the backslash already stands for the first character: "\video" stays
    // "\video".
    for (size_t i = 1; i < trimmed.size(); ++i)
        if (!std::strchr("\"*/:<>?\\|", trimmed[i]))
            folder += trimmed[i];
    return folder;
}
