// Runs a Unix command line from a test (a Winelib program is a Unix
// process too): its output, standard error included, and its exit status.
// For independent tools that read what the suite wrote (ffprobe, xclip).
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <string>

inline std::string RunUnixCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) {
        if (status)
            *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    const int rc = pclose(p);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}
