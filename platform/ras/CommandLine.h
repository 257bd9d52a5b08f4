// A line that carries each call by running a configured program (for
// example pppd with a chat script), see DialCommand.h.
//
// The configuration is the file "dialup.ini" in the suite's folder of the
// user's application data, one section per device:
//
//   [Modem]
//   Name=Modem on ttyS0
//   Program=/usr/sbin/pppd
//   Arguments=/dev/ttyS0 115200 nodetach noauth user {user} connect "/usr/sbin/chat -s -v -T {phone} -f /etc/chatscripts/dialout" plugin passwordfd.so passwordfd 0
//
// and optionally the texts that mark the progress in the program's output:
// Authenticating, Connected, Busy, NoAnswer, NoCarrier, NoDialtone,
// AuthFailed (defaults in tagDialPatterns). The program gets the password
// on its standard input; {phone} and {user} are replaced by the dialled
// number and the user name, which must be plain dial characters and a
// plain name.
#pragma once

#include "platform/ras/DialCommand.h"
#include "platform/ras/RasLine.h"

struct tagCommandLineSetup {
    std::string name;
    std::string program;
    std::vector<std::string> arguments;
    tagDialPatterns patterns;
};

class CCommandLine : public CRasLine {
public:
    explicit CCommandLine(const tagCommandLineSetup& setup) : m_setup(setup) {}
    std::string DeviceName() const override { return m_setup.name; }
    void Run(CRasCall& call) override;

private:
    tagCommandLineSetup m_setup;
};

// The folder of the suite's files in the user's application data
// (created when missing), with a trailing backslash.
std::string RasDataFolder();
// Reads the devices of "dialup.ini"; a section without Name or Program,
// or with unbalanced quotes in Arguments, is skipped.
std::vector<std::shared_ptr<CRasLine>> RasLoadConfiguredLines(const std::string& path);
