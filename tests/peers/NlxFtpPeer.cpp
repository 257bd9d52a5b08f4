/*
 * Runs the Python FTP server as a child process with a fresh temporary folder for its home and
 * log. Start turns the options into arguments, spawns the child and blocks until its first line of
 * output names the port. Stop ends the child and then removes the log and the folder, and Requests
 * reads the log back from disk.
 */
#include "tests/peers/NlxFtpPeer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#ifndef SUITE_PEERS_DIR
#error "SUITE_PEERS_DIR names the folder of the peer scripts"
#endif

extern char** environ;

CNlxFtpPeer::~CNlxFtpPeer() { Stop(); }

bool CNlxFtpPeer::Start(const tagNlxFtpPeerOptions& options)
{
    char folder[] = "/tmp/nlxftpXXXXXX";
    if (!mkdtemp(folder))
        return false;
    m_strFolder = folder;
    m_strLog = m_strFolder + "/requests.log";

    std::vector<std::string> args = {"/usr/bin/python3", std::string(SUITE_PEERS_DIR) + "/nlx_ftp_server.py",
                                     "--user", options.user, "--password", options.password,
                                     "--total", std::to_string(options.total), "--mode", options.mode,
                                     "--log", m_strLog, "--home", m_strFolder,
                                     "--address-prefix", options.addressPrefix};
    if (options.extra > 0) {
        args.push_back("--extra");
        args.push_back(std::to_string(options.extra));
    }
    if (options.emptyFrom >= 0) {
        args.push_back("--empty-from");
        args.push_back(std::to_string(options.emptyFrom));
    }
    // These pointers lead into the strings of args, which must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order matters: the pipe is first copied to the child's standard output, then the
    // descriptors from 3 up are closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, the read below sees the end of the pipe if
    // the child exits without printing a line.
    close(out[1]);
    if (rc != 0) {
        m_pid = -1;
        close(out[0]);
        return false;
    }
    // The server prints "PORT <n>" once it listens.
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    if (std::sscanf(line.c_str(), "PORT %d", &m_nPort) != 1) {
        Stop();
        return false;
    }
    return true;
}

void CNlxFtpPeer::Stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        // Waiting reaps the child and makes sure it has stopped writing before its log is removed.
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    if (!m_strFolder.empty()) {
        std::remove(m_strLog.c_str());
        rmdir(m_strFolder.c_str());
        m_strFolder.clear();
    }
}

std::vector<std::string> CNlxFtpPeer::Requests() const
{
    std::vector<std::string> lines;
    std::ifstream in(m_strLog);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}
