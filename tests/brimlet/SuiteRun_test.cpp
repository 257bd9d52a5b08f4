// The README's run command as a user types it: `./suite run` in the tree,
// with the sample archive and with a path, on the test session's display.
// The command runs the program in a Wine prefix of its own, whose windows
// this process cannot see; so this program is started a second time in
// that prefix as a probe, which finds the program's windows, compares the
// picture area with the sample's picture and closes the program.
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "resources/brimlet/BrimletRes.h"
#include "tests/brimlet/ProgramWindows.h"
#include "tests/brimlet/SuiteRunProbe.h"
#include "tests/moravel/media/MediaTestSupport.h"
#include "tools/sample_archive/SampleArchive.h"

#include <cstdio>
#include <string>

namespace {

// Starting the command may build what changed and make a new prefix.
constexpr DWORD kStartBound = 240000;
constexpr DWORD kEndBound = 60000;

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// The Unix path of this program's module (a Winelib .so beside the tests).
std::string SelfPath()
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string path = self;
    if (path.size() > 2 && path[1] == ':')
        path = path.substr(2);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// The prefix `./suite run` runs the program in.
std::string RunPrefix()
{
    return std::string(SUITE_SOURCE_DIR) + "/build/run-prefix";
}

// A window titled "Brimlet" of a process in the command's prefix, found on
// the display by the process id Wine gives each window: the display is
// shared with every test program, whose own player windows (or one left
// by a test program that was stopped) carry the same title.
bool ProgramWindowShows()
{
    return CScratchFolder::Run("for w in $(xwininfo -root -tree | awk '/\"Brimlet\"/ {print $1}'); do"
                               " pid=$(xprop -id $w _NET_WM_PID | awk '{print $3}');"
                               " [ -n \"$pid\" ] && tr '\\0' '\\n' </proc/$pid/environ 2>/dev/null |"
                               " grep -qxF " + Quoted("WINEPREFIX=" + RunPrefix()) + " && echo $w;"
                               " done") != "";
}

class SuiteRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        // The command builds into the tree's own build folder: these tests
        // must be that build.
        if (std::string(SUITE_BINARY_DIR) != std::string(SUITE_SOURCE_DIR) + "/build/wine")
            GTEST_SKIP() << "this build is not the one ./suite run uses (" << SUITE_BINARY_DIR << ")";
        ASSERT_FALSE(ProgramWindowShows()) << "a program window of the command's prefix is on the display already";
    }

    // Runs `./suite run ARGUMENT` in the background, lets the probe check the
    // program's window and close it, and waits for the command to end.
    // `output` gets the probe's report.
    void RunAndProbe(const std::string& argument, const std::string& title, std::string& output)
    {
        const std::string pidFile = folder.Unix("suite.pid");
        const std::string log = folder.Unix("suite.log");
        CScratchFolder::Run("cd " + Quoted(SUITE_SOURCE_DIR) + " && (SUITE_JOBS=3 exec ./suite run " + argument +
                            " </dev/null >" + Quoted(log) + " 2>&1 & echo $! >" + Quoted(pidFile) + ")");
        const std::string pid = CScratchFolder::Run("cat " + Quoted(pidFile) + " | tr -d '\\n'");
        ASSERT_FALSE(pid.empty());
        auto running = [&] { return CScratchFolder::Run("kill -0 " + pid + " 2>/dev/null && echo yes") == "yes\n"; };
        const bool shown = WaitFor([&] { return ProgramWindowShows() || !running(); }, kStartBound) && running();
        if (!shown) {
            CScratchFolder::Run("kill " + pid + " 2>/dev/null");
            FAIL() << "no program window came up:\n" << CScratchFolder::Run("cat " + Quoted(log));
        }
        int status = -1;
        output = CScratchFolder::Run("WINEPREFIX=" + Quoted(RunPrefix()) +
                                         " wine " + Quoted(SelfPath()) + " --probe " + Quoted(title),
                                     &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("all held"), std::string::npos) << output;
        const bool ended = WaitFor([&] { return !running(); }, kEndBound);
        if (!ended)
            CScratchFolder::Run("kill " + pid + " 2>/dev/null");
        EXPECT_TRUE(ended) << "./suite run did not end when its program was closed:\n"
                           << CScratchFolder::Run("cat " + Quoted(log));
    }

    CScratchFolder folder;
};

TEST_F(SuiteRun, ShowsTheSamplesPictureAndEndsWhenClosed)
{
    std::string output;
    RunAndProbe("", "    sample - Channel 1", output);
    EXPECT_NE(output.find("picture shown"), std::string::npos) << output;
}

TEST_F(SuiteRun, PlaysTheArchiveOfAPath)
{
    SampleArchiveSpec spec;
    spec.seconds = 5;
    spec.channels = 1;
    spec.videoMark = true;
    ASSERT_EQ(WriteSampleArchive(folder.Win().c_str(), "run-path.dv4", spec), 0);
    std::string output;
    RunAndProbe(Quoted(folder.Unix("run-path.dv4")), "    run-path - Channel 1", output);
    EXPECT_NE(output.find("picture shown"), std::string::npos) << output;
}

}  // namespace

int RunSuiteRunProbe(const char* title)
{
    // The program this command started, alone in this prefix.
    HWND frame = nullptr;
    WaitFor([&] { return (frame = FindWindowA(nullptr, "Brimlet")) != nullptr && ClassName(frame) != "#32770"; });
    if (!frame) {
        std::printf("no frame\n");
        return 1;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(frame, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    int failures = 0;
    HWND panel = FindPanel(frame);
    HWND video = FindVideo(frame);
    if (!panel || !video || !WaitFor([&] { return Enabled(panel, IDC_PLAY); })) {
        std::printf("the archive did not open\n");
        ++failures;
    } else {
        // The first picture of channel 1, as the sample archives hold it.
        const std::vector<std::vector<uint8_t>> reference = DecodedPictures(1, 0, 0, 10);
        if (reference.size() == 1 && WaitFor([&] { return ShownPicture(video, reference) == 0; }, 20000)) {
            std::printf("picture shown\n");
        } else {
            int width = 0, height = 0, total = 0;
            const std::vector<DWORD> shown = CaptureScreen(video, width, height);
            const int matching = reference.empty() ? 0 : MatchingPoints(shown, width, height, reference[0], total);
            std::printf("the picture area does not show the sample's picture: %d of %d points, %dx%d\n", matching,
                        total, width, height);
            ++failures;
        }
        if (!WaitFor([&] { return ControlText(View(frame), IDC_TITLE_LABEL) == title; }, 5000)) {
            std::printf("title \"%s\", not \"%s\"\n", ControlText(View(frame), IDC_TITLE_LABEL).c_str(), title);
            ++failures;
        }
    }
    PostMessageA(View(frame), WM_COMMAND, IDC_CLOSE, 0);
    if (!process || WaitForSingleObject(process, kGuardMs) != WAIT_OBJECT_0) {
        std::printf("the program did not end on its close button\n");
        ++failures;
    }
    if (process)
        CloseHandle(process);
    if (!failures)
        std::printf("all held\n");
    std::fflush(stdout);
    return failures ? 1 : 0;
}
