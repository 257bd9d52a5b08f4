// The program that carries a real dial-up call (for example pppd with a
// chat script), run as a child process of its own: no shell, an argument
// vector from the dial-up configuration, the password on its standard
// input, and its output read line by line to follow the call's progress.
// Includes no Windows header: the suite runs as a Linux process, and the
// child is a Linux program.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

// What a line of the program's output tells about the call.
enum class DialEvent {
    None,
    Authenticating,
    Connected,
    Busy,
    NoAnswer,
    NoCarrier,
    NoDialtone,
    AuthFailed,
};

// Texts that mark each event in the program's output; a line holding the
// text (compared without regard to case) is that event. Empty never matches.
struct tagDialPatterns {
    std::string authenticating = "Connect:";
    std::string connected = "local  IP address";
    std::string busy = "BUSY";
    std::string noAnswer = "NO ANSWER";
    std::string noCarrier = "NO CARRIER";
    std::string noDialtone = "NO DIALTONE";
    std::string authFailed = "authentication failed";
};

DialEvent ClassifyDialOutput(const std::string& line, const tagDialPatterns& patterns);

// Splits a configured argument text: blanks separate arguments, double
// quotes group, and inside quotes a backslash escapes a quote or a
// backslash. False on an unclosed quote.
bool SplitDialArguments(const std::string& text, std::vector<std::string>* out);

// Digits and the modem's dial modifiers only: the number may reach a
// modem command or a script line.
bool IsDialString(const std::string& number);
// Letters, digits and . _ @ - only.
bool IsDialUserName(const std::string& user);

// Replaces "{phone}" and "{user}" wherever they appear. False (out
// untouched) when the number or the user name holds other characters.
bool ExpandDialArguments(const std::vector<std::string>& arguments, const std::string& phone,
                         const std::string& user, std::vector<std::string>* out);

class CDialCommand {
public:
    CDialCommand() = default;
    CDialCommand(const CDialCommand&) = delete;
    CDialCommand& operator=(const CDialCommand&) = delete;
    ~CDialCommand();  // stops the program if it still runs, and reaps it

    // Starts `program` (an absolute path) with `arguments` (without the
    // program name), writes `input` to its standard input and closes it.
    // Standard output and error are read through ReadLine.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& input);
    // The next line of output without its line end; false at the end.
    bool ReadLine(std::string* line);
    // Asks the program to end (SIGTERM); safe from any thread.
    void Stop();
    // Waits for the program to end and returns its exit code (-1 when it
    // ended by a signal or never started). After Stop, a program that has
    // not ended within the grace time is killed.
    int Finish();

private:
    std::mutex m_lock;  // guards m_pid against Stop racing Finish
    pid_t m_pid = -1;
    bool m_stopped = false;
    int m_output = -1;
    std::string m_pending;
    bool m_outputEnded = false;
};
