/*
 * Tests the pieces that turn a configured command line into a running dial program. The text
 * functions are checked with tables: splitting arguments, validating and inserting the phone
 * number and user name, and classifying output lines. The process tests write small shell scripts
 * to a temporary folder and run them through CDialCommand: Start, then ReadLine, optionally Stop,
 * and Finish for the exit code.
 */
#include "support/Gtest.h"

#include "platform/ras/DialCommand.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// A shell script in a fresh temporary folder, removed with the fixture.
class ScriptFolder {
public:
    ScriptFolder()
    {
        char pattern[] = "/tmp/dialcmd-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array. If
        // it fails, the folder name stays empty and the destructor removes nothing.
        m_dir = mkdtemp(pattern) ? pattern : "";
    }
    ~ScriptFolder()
    {
        if (!m_dir.empty())
            system(("rm -rf '" + m_dir + "'").c_str());
    }
    std::string Write(const std::string& name, const std::string& body)
    {
        std::string path = m_dir + "/" + name;
        // The temporary stream is closed at the end of this statement, so the script is complete
        // and no longer open for writing when it is started.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0700);
        return path;
    }
    std::string Read(const std::string& name)
    {
        // A file that does not exist reads as empty text, so a missing trace fails the comparison
        // in the test.
        std::ifstream in(m_dir + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir;
};

struct SplitCase {
    const char* text;
    bool ok;
    std::vector<std::string> words;
};

TEST(DialCommand, SplitsConfiguredArguments)
{
    const SplitCase cases[] = {
        {"", true, {}},
        {"  /dev/ttyS0   115200 ", true, {"/dev/ttyS0", "115200"}},
        {"connect \"chat -v -T {phone}\" nodetach", true, {"connect", "chat -v -T {phone}", "nodetach"}},
        {"a\"b c\"d", true, {"ab cd"}},
        {"\"\"", true, {""}},
        {"\"say \\\"hi\\\" \\\\ now\"", true, {"say \"hi\" \\ now"}},
        {"open \"quote", false, {}},
    };
    for (const auto& c : cases) {
        // The preset word shows two things: success replaces earlier contents instead of
        // appending, and failure leaves them alone.
        std::vector<std::string> words = {"untouched"};
        EXPECT_EQ(SplitDialArguments(c.text, &words), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(words, c.words) << c.text;
        else
            EXPECT_EQ(words, std::vector<std::string>{"untouched"}) << c.text;
    }
}

TEST(DialCommand, AcceptsOnlyDialCharactersAndPlainNames)
{
    // The two checks differ on the empty text, which is refused as a number but accepted as a user
    // name. Spaces and shell characters are refused by both.
    const struct {
        const char* text;
        bool dial;
        bool user;
    } cases[] = {
        {"0123456789", true, true},
        {"+49 (30) 1234", false, false},
        {"9,W0221-555.1*#", true, false},
        {"555;ATH", false, false},
        {"555`reboot`", false, false},
        {"555$(id)", false, false},
        {"", false, true},
        {"admin@site_1.x-y", false, true},
        {"a b", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDialString(c.text), c.dial) << c.text;
        EXPECT_EQ(IsDialUserName(c.text), c.user) << c.text;
    }
}

TEST(DialCommand, ExpandsPlaceholdersOrRefusesUnfitValues)
{
    // A placeholder is replaced wherever it occurs, even twice in one word, and the word stays a
    // single argument. An unknown one such as {other} is kept as it stands.
    std::vector<std::string> in = {"user", "{user}", "chat -T {phone} {phone}", "{other}"};
    std::vector<std::string> out;
    ASSERT_TRUE(ExpandDialArguments(in, "5551234", "admin", &out));
    EXPECT_EQ(out, (std::vector<std::string>{"user", "admin", "chat -T 5551234 5551234", "{other}"}));

    std::vector<std::string> kept = {"kept"};
    // One unfit value refuses the whole expansion, and the output keeps its old contents.
    EXPECT_FALSE(ExpandDialArguments(in, "555;rm -rf /", "admin", &kept));
    EXPECT_FALSE(ExpandDialArguments(in, "5551234", "ad min", &kept));
    EXPECT_EQ(kept, std::vector<std::string>{"kept"});
}

TEST(DialCommand, ClassifiesProgramOutput)
{
    tagDialPatterns patterns;
    // The modem's CONNECT line gives no event, while the "Connect:" line naming ppp0 means
    // authentication has begun. Busy or failure texts count within a longer line too, and "no
    // carrier" matches in lower case.
    const struct {
        const char* line;
        DialEvent event;
    } cases[] = {
        {"send (ATDT5551234^M)", DialEvent::None},
        {"CONNECT 33600", DialEvent::None},
        {"Connect: ppp0 <--> /dev/ttyS0", DialEvent::Authenticating},
        {"local  IP address 10.64.64.64", DialEvent::Connected},
        {"BUSY", DialEvent::Busy},
        {"expect (CONNECT) ... NO ANSWER", DialEvent::NoAnswer},
        {"no carrier", DialEvent::NoCarrier},
        {"NO DIALTONE", DialEvent::NoDialtone},
        {"PAP authentication failed", DialEvent::AuthFailed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyDialOutput(c.line, patterns), c.event) << c.line;

    // An empty pattern switches its event off; as a plain substring it would match every line.
    patterns.connected = "";
    EXPECT_EQ(ClassifyDialOutput("local  IP address 1.2.3.4", patterns), DialEvent::None);
}

TEST(DialCommand, RunsProgramWithArgumentsAndPasswordOnInput)
{
    ScriptFolder folder;
    // The script prints each argument on its own line, so a split or expanded argument would show
    // up as different lines. It then echoes the password it read from standard input.
    std::string script = folder.Write("dial.sh",
                                      "for a in \"$@\"; do echo \"arg:$a\"; done\n"
                                      "read -r secret\n"
                                      "echo \"secret:$secret\"\n"
                                      "echo \"to stderr\" >&2\n"
                                      "printf 'no line end'\n"
                                      "exit 7\n");
    CDialCommand command;
    ASSERT_TRUE(command.Start(script, {"one two", "$(id)", ";"}, "pa ss"));
    std::vector<std::string> lines;
    std::string line;
    // ReadLine returns false once the output has ended. Error output arrives in the same stream,
    // and the last piece counts as a line although it has no line end.
    while (command.ReadLine(&line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"arg:one two", "arg:$(id)", "arg:;", "secret:pa ss", "to stderr",
                                                "no line end"}));
    EXPECT_EQ(command.Finish(), 7);
}

TEST(DialCommand, StopEndsARunningProgram)
{
    ScriptFolder folder;
    // The shell runs its trap after the current sleep returns, so short sleeps keep the reaction
    // to TERM quick.
    std::string script = folder.Write("hold.sh",
                                      "trap 'echo stopped > " + folder.Dir() + "/trace; exit 0' TERM\n"
                                      "echo ready\n"
                                      "while :; do sleep 0.05; done\n");
    CDialCommand command;
    ASSERT_TRUE(command.Start(script, {}, ""));
    std::string line;
    // Waiting for "ready" ensures that the trap is set before Stop; an earlier signal would end
    // the shell without leaving a trace.
    ASSERT_TRUE(command.ReadLine(&line));
    EXPECT_EQ(line, "ready");
    command.Stop();
    // Exit code 0 comes from the trap itself, so the program ended on its own after the request
    // and was not killed.
    EXPECT_EQ(command.Finish(), 0);
    EXPECT_EQ(folder.Read("trace"), "stopped\n");
}

TEST(DialCommand, KillsAProgramThatIgnoresStop)
{
    ScriptFolder folder;
    // An empty trap makes the shell ignore TERM, so the loop would run on forever without a harder
    // signal.
    std::string script = folder.Write("stubborn.sh", "trap '' TERM\necho ready\nwhile :; do sleep 0.05; done\n");
    CDialCommand command;
    ASSERT_TRUE(command.Start(script, {}, ""));
    std::string line;
    ASSERT_TRUE(command.ReadLine(&line));
    command.Stop();
    EXPECT_EQ(command.Finish(), -1);  // ended by SIGKILL
}

TEST(DialCommand, RefusesMissingOrRelativeProgram)
{
    CDialCommand command;
    EXPECT_FALSE(command.Start("/nonexistent/pppd", {}, ""));
    // A bare name is refused even though a shell would find it through PATH; the program must be
    // given by its full path.
    EXPECT_FALSE(command.Start("sh", {"-c", "true"}, ""));
    std::string line;
    // After a failed start there is nothing to read, and Finish returns -1, the same value as for
    // a killed program.
    EXPECT_FALSE(command.ReadLine(&line));
    EXPECT_EQ(command.Finish(), -1);
}

}  // namespace
