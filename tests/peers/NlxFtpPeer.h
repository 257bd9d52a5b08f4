// The registration server's FTP form for tests: starts the Python server
// tests/peers/nlx_ftp_server.py (pyftpdlib) on an ephemeral loopback port
// and stops it again. Every retrieval it answers leaves one line in its
// request log: "start=.. count=.. bits=.. model=.. body=.. kind=.. marks=..
// id=.. serial=.. mac=..".
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct tagNlxFtpPeerOptions {
    std::string user = "aa";
    std::string password = "kq";
    int total = 0;
    int emptyFrom = -1;           // answers from this start index carry no record
    int extra = 0;                // records beyond those asked for in every answer
    std::string mode = "normal";  // "stall": answer 150 and send nothing; "cut": half a record
    // The records' addresses: this prefix and two numbers from the index
    // ("10.1." gives 10.1.0.1, ...). Tests whose dialogs probe the results
    // give a loopback prefix.
    std::string addressPrefix = "10.1.";
};

class CNlxFtpPeer {
public:
    CNlxFtpPeer() = default;
    ~CNlxFtpPeer();

    bool Start(const tagNlxFtpPeerOptions& options);
    void Stop();
    int Port() const { return m_nPort; }
    std::vector<std::string> Requests() const;

private:
    pid_t m_pid = -1;
    int m_nPort = 0;
    std::string m_strFolder;
    std::string m_strLog;
};
