// A stand-in for the system's "arp" that writes down its arguments, one
// line per start. The program starts it in place of the system folder's
// arp (CConfigView::SetArpProgram) while the stand-in lives. Made the
// current folder as well, so a start that looked for "arp" on the search
// path would find it there, before Wine's own.
#pragma once

#include "framework/Framework.h"

#include "support/UnixCommand.h"
#include "tessaly/shell/ConfigView.h"

#include <algorithm>
#include <string>

class CArpStandIn {
public:
    // asSystemArp false: only lies in the current folder (nothing should
    // start it).
    explicit CArpStandIn(bool asSystemArp = true)
    {
        m_folder = RunUnixCommand("mktemp -d /tmp/arp.XXXXXX");
        m_folder.erase(m_folder.find_last_not_of("\n") + 1);
        RunUnixCommand("printf '#!/bin/sh\\necho \"$*\" >> " + m_folder + "/calls\\n' > " + m_folder +
                       "/arp.exe && chmod +x " + m_folder + "/arp.exe");
        char current[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof(current), current);
        m_savedFolder = current;
        std::string windowsFolder = "Z:" + m_folder;
        std::replace(windowsFolder.begin(), windowsFolder.end(), '/', '\\');
        SetCurrentDirectoryA(windowsFolder.c_str());
        if (asSystemArp)
            CConfigView::SetArpProgram((windowsFolder + "\\arp.exe").c_str());
    }
    ~CArpStandIn()
    {
        CConfigView::SetArpProgram(nullptr);
        SetCurrentDirectoryA(m_savedFolder.c_str());
        RunUnixCommand("rm -rf " + m_folder);
    }
    CArpStandIn(const CArpStandIn&) = delete;
    CArpStandIn& operator=(const CArpStandIn&) = delete;
    std::string Calls() { return RunUnixCommand("test -f " + m_folder + "/calls && cat " + m_folder + "/calls"); }

private:
    std::string m_folder;
    std::string m_savedFolder;
};
