/*
 * Runs a dial program as a child process and interprets its text. The free functions prepare the
 * arguments and map output lines to events, while CDialCommand owns the process and its output
 * pipe. Start spawns the child and hands over the input, ReadLine is then called until it returns
 * false, and Finish reaps the child. Stop may come from another thread in between, so the process
 * id and the stop flag are shared under m_lock; the read buffer has no lock and belongs to the
 * reading thread.
 */
#include "platform/ras/DialCommand.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

extern char** environ;

namespace {

// Finish counts this time in polls: at 50 ms each, a stopped program gets 60 of them before
// SIGKILL.
const int kGraceMilliseconds = 3000;
const int kPollMilliseconds = 50;

bool ContainsNoCase(const std::string& text, const std::string& part)
{
    if (part.empty())
        return false;
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

void ReplaceAll(std::string* text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // expanded again and cannot loop.
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
        text->replace(at, from.size(), to);
}

void SleepMilliseconds(int ms)
{
    timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

}  // namespace

// The first match wins, so the order is part of the result: with the default texts, "Connect:
// BUSY" is Busy and not Authenticating.
DialEvent ClassifyDialOutput(const std::string& line, const tagDialPatterns& patterns)
{
    // Failures first: a chat log line may echo the expected text too.
    if (ContainsNoCase(line, patterns.busy))
        return DialEvent::Busy;
    if (ContainsNoCase(line, patterns.noAnswer))
        return DialEvent::NoAnswer;
    if (ContainsNoCase(line, patterns.noCarrier))
        return DialEvent::NoCarrier;
    if (ContainsNoCase(line, patterns.noDialtone))
        return DialEvent::NoDialtone;
    if (ContainsNoCase(line, patterns.authFailed))
        return DialEvent::AuthFailed;
    if (ContainsNoCase(line, patterns.connected))
        return DialEvent::Connected;
    if (ContainsNoCase(line, patterns.authenticating))
        return DialEvent::Authenticating;
    return DialEvent::None;
}

// The text a "b c" "" gives three arguments: a, then b c, then an empty one. Quotes may also open
// inside a word, so x"y z" is the single argument xy z. On failure `out` is left as it was.
bool SplitDialArguments(const std::string& text, std::vector<std::string>* out)
{
    std::vector<std::string> result;
    std::string current;
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // A backslash before other characters, or outside quotes, is kept as an ordinary
            // character.
            if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\'))
                current += text[++i];
            else if (c == '"')
                quoted = false;
            else
                current += c;
        } else if (c == '"') {
            quoted = true;
            // Marks a word even if nothing follows before the closing quote, which is how ""
            // yields an empty argument.
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                result.push_back(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (quoted)
        return false;
    if (inWord)
        result.push_back(current);
    *out = result;
    return true;
}

bool IsDialString(const std::string& number)
{
    if (number.empty())
        return false;
    const std::string modifiers = "+*#,!@WwPpTt -.";
    for (char c : number) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && modifiers.find(c) == std::string::npos)
            return false;
    }
    return true;
}

bool IsDialUserName(const std::string& user)
{
    // An empty name passes, so a call without a user name can still be dialled.
    for (char c : user) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '@' && c != '-')
            return false;
    }
    return true;
}

bool ExpandDialArguments(const std::vector<std::string>& arguments, const std::string& phone,
                         const std::string& user, std::vector<std::string>* out)
{
    if (!IsDialString(phone) || !IsDialUserName(user))
        return false;
    // Works on a copy, so the configured arguments keep their placeholders for the next call.
    // Neither value can hold a brace, so inserting the number cannot create a new {user}.
    std::vector<std::string> result = arguments;
    for (auto& argument : result) {
        ReplaceAll(&argument, "{phone}", phone);
        ReplaceAll(&argument, "{user}", user);
    }
    *out = result;
    return true;
}

CDialCommand::~CDialCommand()
{
    if (m_pid > 0) {
        Stop();
        Finish();
    }
    if (m_output >= 0)
        close(m_output);
}

bool CDialCommand::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input)
{
    // posix_spawn does not search PATH, and the leading slash keeps the choice of program
    // independent of the current folder.
    if (m_pid > 0 || program.empty() || program[0] != '/')
        return false;
    int output[2];
    // Close-on-exec keeps these descriptors out of other children. The dup2 copies made for this
    // child on 0, 1 and 2 do not carry the flag.
    if (pipe2(output, O_CLOEXEC) != 0)
        return false;
    // A socket for the input, so that writing to a program that has already
    // gone fails with an error instead of a SIGPIPE.
    int inputPair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputPair) != 0) {
        close(output[0]);
        close(output[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputPair[1], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    // Runs after the dup2 actions, so the child starts with just its three standard descriptors,
    // even if the parent holds others without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The vector must end with a null pointer. The other pointers refer to the caller's strings,
    // which outlive the spawn call.
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its copy of the write end, or ReadLine would never see the end of the
    // output.
    close(output[1]);
    close(inputPair[1]);
    if (rc != 0) {
        close(output[0]);
        close(inputPair[0]);
        return false;
    }
    size_t sent = 0;
    // One call may take only part of the input, so the loop goes on from `sent`. A child that
    // closes its input early ends the loop without making Start fail.
    while (sent < input.size()) {
        // sendmsg rather than send: in a Winelib program, send is Winsock's.
        iovec part = {const_cast<char*>(input.data()) + sent, input.size() - sent};
        msghdr message = {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        ssize_t n = sendmsg(inputPair[0], &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    // Closing the socket gives the child end of file after the input.
    close(inputPair[0]);
    std::lock_guard<std::mutex> guard(m_lock);
    m_pid = pid;
    m_output = output[0];
    m_stopped = false;
    m_outputEnded = false;
    m_pending.clear();
    return true;
}

// Reads in blocks and keeps the surplus in m_pending. The output "AB\r\nCD" gives "AB", then "CD"
// once the output has ended, then false.
bool CDialCommand::ReadLine(std::string* line)
{
    for (;;) {
        size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            *line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            return true;
        }
        if (m_outputEnded || m_output < 0) {
            if (m_pending.empty())
                return false;
            *line = m_pending;
            m_pending.clear();
            return true;
        }
        char buffer[512];
        ssize_t n = read(m_output, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        // A read error counts as the end of the output, just like a read of 0 bytes.
        if (n <= 0)
            m_outputEnded = true;
        else
            m_pending.append(buffer, static_cast<size_t>(n));
    }
}

void CDialCommand::Stop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The signal goes out once, however often Stop is called, and not at all before Start or after
    // Finish.
    if (m_pid > 0 && !m_stopped) {
        m_stopped = true;
        kill(m_pid, SIGTERM);
    }
}

int CDialCommand::Finish()
{
    pid_t pid;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        pid = m_pid;
    }
    if (pid <= 0)
        return -1;
    int status = 0;
    pid_t done = 0;
    int waited = 0;
    // Polls instead of blocking, so that a Stop arriving during the wait is noticed. The lock is
    // taken only briefly, since Stop needs it too.
    for (;;) {
        done = waitpid(pid, &status, WNOHANG);
        if (done != 0 && !(done < 0 && errno == EINTR))
            break;
        bool stopped;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            stopped = m_stopped;
        }
        // `waited` grows only in rounds that saw the stop flag, so without Stop the program may
        // run for any length of time.
        if (stopped && waited >= kGraceMilliseconds) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught or ignored, so this wait may block.
            do {
                done = waitpid(pid, &status, 0);
            } while (done < 0 && errno == EINTR);
            break;
        }
        SleepMilliseconds(kPollMilliseconds);
        if (stopped)
            waited += kPollMilliseconds;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pid = -1;  // reaped: Stop must not signal a reused id
    }
    if (done != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
