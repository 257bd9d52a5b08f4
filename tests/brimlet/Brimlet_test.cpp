// The archive playback program run as the operator runs it: a process
// started on an archive path, its windows found on the screen by its
// process id, driven by control ids and messages, and its picture compared
// with the same frame decoded here.
#include "framework/Framework.h"

#include <tlhelp32.h>

#include "support/Gtest.h"

#include "brimlet/XvidDecoder.h"
#include "moravel/media/FrameTag.h"
#include "moravel/windows/FormatSettings.h"
#include "moravel/windows/FrameTagSetting.h"
#include "resources/brimlet/BrimletRes.h"
#include "tests/brimlet/ProgramWindows.h"
#include "support/SoundTap.h"
#include "tests/moravel/media/MediaTestSupport.h"
#include "tools/sample_archive/SampleArchive.h"
#include "tools/sample_archive/SampleMedia.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kStart = 1700000000;  // 2023/11/14 22:13:20 UTC
// Where the program's window is put: away from the corner the drawing
// tests use, and above every other window, so that the screen shows it.
constexpr int kWindowX = 820;
constexpr int kWindowY = 30;

// A Winelib program's .exe beside the tests is a shell script that Wine
// would run as a Unix process without a handle: the module is the .so.
std::string ProgramPath()
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string path = self;
    size_t slash = path.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "Brimlet.exe.so";
}

struct WindowSearch {
    DWORD pid;
    const char* caption;  // null: any
    const char* className;  // null: any
    bool dialog;  // class "#32770" wanted (true) or refused (false), when className is null
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND w, LPARAM p)
{
    auto* s = reinterpret_cast<WindowSearch*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != s->pid || !IsWindowVisible(w))
        return TRUE;
    std::string cls = ClassName(w);
    if (s->caption && WindowText(w) != s->caption)
        return TRUE;
    if (s->className ? cls != s->className : (cls == "#32770") != s->dialog)
        return TRUE;
    s->found = w;
    return FALSE;
}

// Ids of the running processes of the program's module.
std::set<DWORD> ProgramProcesses()
{
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (strncasecmp(entry.szExeFile, "Brimlet.exe", 11) == 0)
            ids.insert(entry.th32ProcessID);
    CloseHandle(snapshot);
    return ids;
}

// One run of the program, ended with its close button when the test is done.
class CBrimletProcess {
public:
    explicit CBrimletProcess(const std::string& argument, const std::string& more = std::string())
    {
        std::string line = "\"" + ProgramPath() + "\" \"" + argument + "\"" + (more.empty() ? "" : " " + more);
        STARTUPINFOA start = {};
        start.cb = sizeof(start);
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back(0);
        if (CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &m_info)) {
            CloseHandle(m_info.hThread);
        } else {
            std::fprintf(stderr, "cannot start %s: error %u\n", line.c_str(), static_cast<unsigned>(GetLastError()));
            m_info = {};
        }
    }
    // Started in a Unix locale of its own (made in `folder`). A program
    // started by another Wine program takes its parent's user locale
    // whatever its environment says, so this one is started by the Unix
    // shell, the way a user starts it, and found by its module name.
    CBrimletProcess(const std::string& argument, const std::string& folder, const std::string& locale)
    {
        std::set<DWORD> before = ProgramProcesses();
        std::string program = ProgramPath();
        if (program.size() > 2 && program[1] == ':')
            program = program.substr(2);
        for (char& c : program)
            if (c == '\\')
                c = '/';
        CScratchFolder::Run("env -u WINEUSERLOCALE LOCPATH='" + folder + "' LANG='" + locale + "' LC_ALL='" + locale +
                            "' wine '" + program + "' '" + argument + "' </dev/null >/dev/null 2>&1 &");
        DWORD pid = 0;
        WaitFor([&] {
            for (DWORD p : ProgramProcesses())
                if (!before.count(p))
                    pid = p;
            return pid != 0;
        });
        if (pid) {
            m_info.hProcess = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
            m_info.dwProcessId = pid;
        }
    }
    ~CBrimletProcess()
    {
        if (!m_info.hProcess)
            return;
        // Boxes left open would hold the close command.
        for (int i = 0; i < 4; ++i)
            if (HWND box = TopWindow(nullptr, "#32770"))
                PostMessageA(box, WM_CLOSE, 0, 0);
        if (HWND frame = Frame())
            if (HWND view = GetDlgItem(frame, 0xE900))
                PostMessageA(view, WM_COMMAND, IDC_CLOSE, 0);
        if (WaitForSingleObject(m_info.hProcess, kGuardMs) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the program did not end on its close button";
            TerminateProcess(m_info.hProcess, 1);
            WaitForSingleObject(m_info.hProcess, 5000);
        }
        CloseHandle(m_info.hProcess);
    }
    bool Started() const { return m_info.hProcess != nullptr; }
    bool Running() const { return m_info.hProcess && WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }

    // A visible top-level window of this process with the caption (any
    // when null) and the class.
    HWND TopWindow(const char* caption, const char* className) const
    {
        WindowSearch s = {m_info.dwProcessId, caption, className, false, nullptr};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&s));
        return s.found;
    }
    HWND MessageBox() const { return TopWindow("Brimlet", "#32770"); }
    HWND LoginDialog() const { return TopWindow("Backup File Login", "#32770"); }
    // The main frame: the program's one top-level window that is no dialog.
    HWND Frame() const
    {
        WindowSearch s = {m_info.dwProcessId, "Brimlet", nullptr, false, nullptr};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&s));
        return s.found;
    }
    // Waits for the frame and puts it where the screen shows it whole.
    HWND WaitForFrame() const
    {
        HWND frame = nullptr;
        if (!WaitFor([&] { return (frame = Frame()) != nullptr; }))
            return nullptr;
        SetWindowPos(frame, HWND_TOPMOST, kWindowX, kWindowY, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        return frame;
    }
    // The message box's text (its static control).
    static std::string BoxText(HWND box) { return WindowText(GetDlgItem(box, 0xFFFF)); }

private:
    PROCESS_INFORMATION m_info = {};
};

void Click(HWND panel, int id)
{
    PostMessageA(panel, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(panel, id)));
}

LRESULT SliderPos(HWND panel)
{
    return SendMessageA(GetDlgItem(panel, IDC_TIME_SLIDER), TBM_GETPOS, 0, 0);
}

// The windows of a running program, found once its frame shows.
struct ProgramWindows {
    HWND frame = nullptr;
    HWND view = nullptr;
    HWND panel = nullptr;
    HWND video = nullptr;
};

// Waits for the program's frame (put where the screen shows it) and finds
// its view, control panel and video dialog; when `opened`, also waits for
// the play button, which comes alive once the archive's range is known.
::testing::AssertionResult WaitForWindows(const CBrimletProcess& program, ProgramWindows& w, bool opened = true)
{
    w = ProgramWindows();
    w.frame = program.WaitForFrame();
    if (!w.frame)
        return ::testing::AssertionFailure() << "the program's frame did not show";
    w.view = View(w.frame);
    w.panel = FindPanel(w.frame);
    w.video = FindVideo(w.frame);
    if (!w.panel || !w.video)
        return ::testing::AssertionFailure() << "the frame has no " << (w.panel ? "video dialog" : "control panel");
    if (opened && !WaitFor([&] { return Enabled(w.panel, IDC_PLAY); }))
        return ::testing::AssertionFailure() << "the play button stayed disabled: the archive did not open";
    return ::testing::AssertionSuccess();
}

// Answers the archive's login dialog with a wrong password and, once that
// is refused and the login asked again, with the right one; `refusal` gets
// the refusing box's text.
::testing::AssertionResult LogInAfterAWrongPassword(const CBrimletProcess& program, HWND login, std::string& refusal)
{
    SetDlgItemTextA(login, IDC_PASSWORD, "wrong");
    PostMessageA(login, WM_COMMAND, IDOK, 0);
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = program.MessageBox()) != nullptr; }))
        return ::testing::AssertionFailure() << "no box refused the wrong password";
    refusal = CBrimletProcess::BoxText(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    HWND again = nullptr;
    if (!WaitFor([&] { return (again = program.LoginDialog()) != nullptr; }))
        return ::testing::AssertionFailure() << "the login was not asked again";
    SetDlgItemTextA(again, IDC_PASSWORD, "pw");
    PostMessageA(again, WM_COMMAND, IDOK, 0);
    return ::testing::AssertionSuccess();
}

// A left-button click on the slider's track band at x.
void ClickSlider(HWND slider, int x)
{
    const LPARAM at = MAKELPARAM(x, 6);
    PostMessageA(slider, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(slider, WM_LBUTTONUP, 0, at);
}

class BrimletProgram : public ::testing::Test {

protected:
    // Writes an archive of marked pictures from kStart into the folder:
    // 0, or its error.
    static int Write(const char* name, int seconds, int channels, bool audio, int framesPerSecond = 10,
                     const char* password = nullptr)
    {
        SampleArchiveSpec spec;
        spec.startTime = kStart;
        spec.seconds = seconds;
        spec.channels = channels;
        spec.framesPerSecond = framesPerSecond;
        spec.audio = audio;
        spec.password = password;
        spec.videoMark = true;
        return WriteSampleArchive(s_folder->Win().c_str(), name, spec);
    }

    static void SetUpTestSuite()
    {
        s_folder = new CScratchFolder;
        s_plain = Write("plain.dv4", 20, 2, false);
        s_locked = Write("locked.dv4", 5, 2, false, 10, "pw");
        // The same archive under other endings.
        CScratchFolder::Run("cp '" + s_folder->Unix("plain.dv4") + "' '" + s_folder->Unix("PLAIN.DV4") + "'");
        CScratchFolder::Run("cp '" + s_folder->Unix("plain.dv4") + "' '" + s_folder->Unix("plain.avi") + "'");
        // An hour of one picture a second: a time line of 0 to 360000.
        s_hour = Write("hour.dv4", 3601, 1, false, 1);
        // A tone on the sound track.
        s_tone = Write("tone.dv4", 30, 1, true);
        s_brief = Write("brief.dv4", 3, 1, false);
    }
    static void TearDownTestSuite() { delete s_folder; }

    static CScratchFolder* s_folder;
    static int s_plain;
    static int s_locked;
    static int s_hour;
    static int s_tone;
    static int s_brief;
};
CScratchFolder* BrimletProgram::s_folder = nullptr;
int BrimletProgram::s_plain = -1;
int BrimletProgram::s_locked = -1;
int BrimletProgram::s_hour = -1;
int BrimletProgram::s_tone = -1;
int BrimletProgram::s_brief = -1;

TEST_F(BrimletProgram, OpensAtItsSizeAndShowsTheDecodedFirstPicture)
{
    ASSERT_EQ(s_plain, 0);
    std::vector<std::vector<uint8_t>> reference = DecodedPictures(1, 0, 0, 10);
    ASSERT_EQ(reference.size(), 1u);
    CBrimletProcess program(s_folder->Win("plain.dv4"));
    ASSERT_TRUE(program.Started());
    ProgramWindows w;
    ASSERT_TRUE(WaitForWindows(program, w, false));
    RECT r;
    GetWindowRect(w.frame, &r);
    EXPECT_EQ(r.right - r.left, 396);
    EXPECT_EQ(r.bottom - r.top, 366);
    HWND video = w.video;
    RECT v;
    GetWindowRect(video, &v);
    EXPECT_EQ(v.right - v.left, kWidth);
    EXPECT_EQ(v.bottom - v.top, kHeight);
    POINT at = {v.left, v.top};
    ScreenToClient(w.view, &at);
    EXPECT_EQ(at.x, 22);
    EXPECT_EQ(at.y, 37);

    int width = 0, height = 0, total = 0, matching = 0;
    std::vector<DWORD> shown;
    bool same = WaitFor([&] {
        shown = CaptureScreen(video, width, height);
        matching = MatchingPoints(shown, width, height, reference[0], total);
        return total > 0 && matching == total;
    });
    EXPECT_TRUE(same) << matching << " of " << total << " points match the decoded picture";
    // The caption: white text outlined in black over the bottom left of
    // the picture, where the picture itself has neither colour.
    int white = 0, black = 0;
    for (int y = height - 22; y < height - 4 && y > 0; ++y)
        for (int x = 3; x < 150; ++x) {
            DWORD p = shown[static_cast<size_t>(y) * width + x];
            white += p == 0xFFFFFF ? 1 : 0;
            black += p == 0 ? 1 : 0;
        }
    EXPECT_GT(white, 30);
    EXPECT_GT(black, 30);
}

// An archive from recorders whose tag constant is not the built-in one:
// its pictures fail the check ("Corrupted") until the site's setting names
// that constant, which the program reads at start-up.
TEST_F(BrimletProgram, TheTagConstantOfTheSiteSettingReachesTheCheck)
{
    const uint32_t site = 0x1234ABCD;
    SetFrameTagConstant(site);
    const int written = Write("site.dv4", 3, 1, false);
    SetFrameTagConstant(kDefaultFrameTagConstant);
    ASSERT_EQ(written, 0);
    std::vector<std::vector<uint8_t>> reference = DecodedPictures(1, 0, 0, 10);
    ASSERT_EQ(reference.size(), 1u);
    // The "Corrupted" screen: red letters in the middle of the black area.
    auto corrupted = [](HWND video) {
        int width = 0, height = 0, red = 0;
        const std::vector<DWORD> shown = CaptureScreen(video, width, height);
        for (DWORD p : shown)
            red += p == 0xFF0000 ? 1 : 0;
        return red > 100;
    };
    {
        CBrimletProcess program(s_folder->Win("site.dv4"));
        ProgramWindows w;
        ASSERT_TRUE(WaitForWindows(program, w));
        EXPECT_TRUE(WaitFor([&] { return corrupted(w.video); })) << "the built-in constant passed a foreign tag";
        EXPECT_EQ(ShownPicture(w.video, reference), -1);
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const DWORD value = site;
    RegSetValueExA(key, kFrameTagConstantValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    {
        CBrimletProcess program(s_folder->Win("site.dv4"));
        ProgramWindows w;
        EXPECT_TRUE(WaitForWindows(program, w));
        EXPECT_TRUE(WaitFor([&] { return w.video && ShownPicture(w.video, reference) == 0; }))
            << "the picture did not pass the check with the site's constant";
    }
    RegDeleteValueA(key, kFrameTagConstantValue);
    RegCloseKey(key);
}

TEST_F(BrimletProgram, AcceptsTheEndingInAnyCaseAndRefusesOthers)
{
    ASSERT_EQ(s_plain, 0);
    {
        CBrimletProcess program(s_folder->Win("PLAIN.DV4"));
        ProgramWindows w;
        // Opened: the play buttons come alive once the range is known.
        EXPECT_TRUE(WaitForWindows(program, w));
        EXPECT_EQ(program.MessageBox(), nullptr);
    }
    {
        std::string path = s_folder->Win("plain.avi");
        CBrimletProcess program(path);
        HWND box = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (box = program.MessageBox()) != nullptr; }));
        EXPECT_EQ(CBrimletProcess::BoxText(box), "Ths " + path + " file is invalid backup file.\n\tOpen Failed.");
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(WaitFor([&] { return program.MessageBox() == nullptr; }));
        ProgramWindows w;
        ASSERT_TRUE(WaitForWindows(program, w, false));
        EXPECT_FALSE(Enabled(w.panel, IDC_PLAY));
        EXPECT_TRUE(Enabled(w.panel, IDC_OPEN));
    }
}

TEST_F(BrimletProgram, OnlyTheFirstPathCountsAndASecondCopyRunsOnItsOwn)
{
    ASSERT_EQ(s_plain, 0);
    // Switches are skipped; a second path, here one the program would
    // refuse, is ignored.
    CBrimletProcess first("/quiet", "\"" + s_folder->Win("plain.dv4") + "\" \"" + s_folder->Win("plain.avi") + "\"");
    CBrimletProcess second(s_folder->Win("PLAIN.DV4"));
    ProgramWindows one, two;
    EXPECT_TRUE(WaitForWindows(first, one));
    EXPECT_TRUE(WaitForWindows(second, two));
    ASSERT_NE(one.panel, nullptr);
    ASSERT_NE(two.panel, nullptr);
    EXPECT_NE(one.frame, two.frame);
    HWND panels[2] = {one.panel, two.panel};
    EXPECT_EQ(first.MessageBox(), nullptr);
    EXPECT_EQ(second.MessageBox(), nullptr);
    // Each plays on its own: the first moves, the second stays paused.
    Click(panels[0], IDC_PLAY);
    EXPECT_TRUE(WaitFor([&] { return SliderPos(panels[0]) >= 100; }));
    EXPECT_TRUE(Enabled(panels[1], IDC_SNAPSHOT));
    EXPECT_EQ(SliderPos(panels[1]), 0);
    Click(panels[0], IDC_PAUSE);
}

TEST_F(BrimletProgram, WrongPasswordSaysLoginFailAndAsksAgain)
{
    ASSERT_EQ(s_locked, 0);
    CBrimletProcess program(s_folder->Win("locked.dv4"));
    HWND login = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (login = program.LoginDialog()) != nullptr; }));
    std::string refusal;
    ASSERT_TRUE(LogInAfterAWrongPassword(program, login, refusal));
    EXPECT_EQ(refusal, "Login fail.");
    ProgramWindows w;
    EXPECT_TRUE(WaitForWindows(program, w));
    EXPECT_EQ(program.MessageBox(), nullptr);
}

TEST_F(BrimletProgram, PlayMovesTheTimeLineAndPauseHoldsTheButtons)
{
    ASSERT_EQ(s_plain, 0);
    CBrimletProcess program(s_folder->Win("plain.dv4"));
    ProgramWindows w;
    ASSERT_TRUE(WaitForWindows(program, w));
    HWND panel = w.panel;
    HWND slider = GetDlgItem(panel, IDC_TIME_SLIDER);
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 1990);  // 19.9 s of frames, in hundredths
    Click(panel, IDC_PLAY);
    // Snapshot and print wait while the pictures move.
    EXPECT_TRUE(WaitFor([&] { return !Enabled(panel, IDC_SNAPSHOT) && !Enabled(panel, IDC_PRINT); }));
    EXPECT_TRUE(WaitFor([&] { return SliderPos(panel) >= 100; }));
    Click(panel, IDC_PAUSE);
    EXPECT_TRUE(WaitFor([&] { return Enabled(panel, IDC_SNAPSHOT) && Enabled(panel, IDC_PRINT); }));
}

TEST_F(BrimletProgram, PlayingToTheEndPausesInTheLastSecond)
{
    ASSERT_EQ(s_brief, 0);
    std::vector<std::vector<uint8_t>> last = DecodedPictures(1, 20, 29, 10);
    ASSERT_EQ(last.size(), 10u);
    CBrimletProcess program(s_folder->Win("brief.dv4"));
    ProgramWindows w;
    ASSERT_TRUE(WaitForWindows(program, w));
    HWND panel = w.panel;
    HWND video = w.video;
    ASSERT_EQ(SendMessageA(GetDlgItem(panel, IDC_TIME_SLIDER), TBM_GETRANGEMAX, 0, 0), 290);
    Click(panel, IDC_PLAY);
    ASSERT_TRUE(WaitFor([&] { return !Enabled(panel, IDC_SNAPSHOT); }));
    // The end of the data is no error: the program pauses by itself in the
    // last second (a stop shows the picture of a whole second), with the
    // time line and the picture there.
    EXPECT_TRUE(WaitFor([&] { return Enabled(panel, IDC_SNAPSHOT) && Enabled(panel, IDC_PRINT); }));
    int shown = -1;
    EXPECT_TRUE(WaitFor([&] { return (shown = ShownPicture(video, last)) >= 0; }));
    EXPECT_TRUE(WaitFor([&] { return SliderPos(panel) == 200 + shown * 10; })) << SliderPos(panel);
    EXPECT_EQ(program.MessageBox(), nullptr);
    EXPECT_TRUE(Enabled(panel, IDC_PLAY));
    EXPECT_TRUE(program.Running());
}

TEST_F(BrimletProgram, SeeksToTheMiddleOfAnHourAndStepsAndPlaysBackFromThere)
{
    ASSERT_EQ(s_hour, 0);
    constexpr int kFirst = 1780;  // a key frame: the references start there
    std::vector<std::vector<uint8_t>> references = DecodedPictures(1, kFirst, 1810, 10);
    ASSERT_EQ(references.size(), 31u);
    CBrimletProcess program(s_folder->Win("hour.dv4"));
    ProgramWindows w;
    ASSERT_TRUE(WaitForWindows(program, w));
    HWND panel = w.panel;
    HWND video = w.video;
    HWND slider = GetDlgItem(panel, IDC_TIME_SLIDER);
    ASSERT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 360000);

    // Released in the middle of the track (it runs from 2 to width - 3).
    RECT track;
    GetClientRect(slider, &track);
    ClickSlider(slider, 2 + (track.right - 5) / 2);
    int shown = -1;
    ASSERT_TRUE(WaitFor([&] { return (shown = ShownPicture(video, references)) >= 0; }))
        << "no picture of the time line's middle is shown";
    const int second = kFirst + shown;
    EXPECT_NEAR(second, 1800, 10);
    // The time line follows the shown picture, in hundredths of a second.
    EXPECT_TRUE(WaitFor([&] { return SliderPos(panel) == second * 100; })) << SliderPos(panel);

    // One picture forward, one back (the one before comes from the
    // picture group already decoded).
    Click(panel, IDC_STEP);
    EXPECT_TRUE(WaitFor([&] { return ShownPicture(video, references) == shown + 1; }));
    EXPECT_TRUE(WaitFor([&] { return SliderPos(panel) == (second + 1) * 100; })) << SliderPos(panel);
    Click(panel, IDC_STEP_BACK);
    EXPECT_TRUE(WaitFor([&] { return ShownPicture(video, references) == shown; }));

    // Backwards: the pictures run back, and so does the time line.
    Click(panel, IDC_PLAY_BACK);
    EXPECT_TRUE(WaitFor([&] { return !Enabled(panel, IDC_SNAPSHOT); }));
    EXPECT_TRUE(WaitFor([&] {
        int at = ShownPicture(video, references);
        return at >= 0 && at <= shown - 2;
    }));
    EXPECT_TRUE(WaitFor([&] { return SliderPos(panel) < second * 100; })) << SliderPos(panel);
    Click(panel, IDC_PAUSE);
    EXPECT_TRUE(WaitFor([&] { return Enabled(panel, IDC_SNAPSHOT); }));
}

TEST_F(BrimletProgram, ChannelMenuSwitchesTheChannelAndTheTitle)
{
    ASSERT_EQ(s_plain, 0);
    std::vector<std::vector<uint8_t>> first = DecodedPictures(1, 0, 0, 10);
    std::vector<std::vector<uint8_t>> second = DecodedPictures(2, 0, 0, 10);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    CBrimletProcess program(s_folder->Win("plain.dv4"));
    ProgramWindows w;
    ASSERT_TRUE(WaitForWindows(program, w));
    struct Step {
        int command;  // the channel submenu's item chosen, or none
        const char* title;
        const std::vector<std::vector<uint8_t>>& picture;
    };
    const Step steps[] = {
        {0, "    plain - Channel 1", first},
        // The second item of the channel submenu: the second channel.
        {ID_CHANNEL_FIRST + 1, "    plain - Channel 2", second},
        {ID_CHANNEL_FIRST, "    plain - Channel 1", first},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        if (step.command)
            PostMessageA(w.view, WM_COMMAND, step.command, 0);
        EXPECT_TRUE(WaitFor([&] { return ControlText(w.view, IDC_TITLE_LABEL) == step.title; }))
            << ControlText(w.view, IDC_TITLE_LABEL);
        EXPECT_TRUE(WaitFor([&] { return ShownPicture(w.video, step.picture) == 0; }));
    }
}

TEST_F(BrimletProgram, ChannelItemOfAnEmptySlotChangesNothing)
{
    ASSERT_EQ(s_hour, 0);
    CBrimletProcess program(s_folder->Win("hour.dv4"));
    ProgramWindows w;
    ASSERT_TRUE(WaitForWindows(program, w));
    HWND view = w.view;
    HWND panel = w.panel;
    ASSERT_TRUE(WaitFor([&] { return ControlText(view, IDC_TITLE_LABEL) == "    hour - Channel 1"; }))
        << ControlText(view, IDC_TITLE_LABEL);
    // The panel is enabled by the playback thread's own notice, which may
    // come after the title.
    ASSERT_TRUE(WaitFor([&] { return Enabled(panel, IDC_PLAY); }));
    // The archive has one channel: slot 1 is empty.
    PostMessageA(view, WM_COMMAND, ID_CHANNEL_FIRST + 1, 0);
    // A message sent after the command is handled after it.
    SendMessageA(view, WM_NULL, 0, 0);
    EXPECT_EQ(ControlText(view, IDC_TITLE_LABEL), "    hour - Channel 1");
    EXPECT_TRUE(Enabled(panel, IDC_PLAY));
}

// The file dialog of the process: the dialog that has a file name box.
struct FileDialogSearch {
    DWORD pid;
    HWND found;
    HWND name;
};

BOOL CALLBACK MatchFileDialog(HWND w, LPARAM p)
{
    auto* s = reinterpret_cast<FileDialogSearch*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != s->pid || !IsWindowVisible(w) || ClassName(w) != "#32770")
        return TRUE;
    // The file name box: a combo box (cmb13) or an edit (edt1).
    for (int id : {0x47c, 0x480})
        if (HWND name = GetDlgItem(w, id)) {
            s->found = w;
            s->name = name;
            return FALSE;
        }
    return TRUE;
}

TEST_F(BrimletProgram, SnapshotWritesTheDefaultNameAsABitmapWithTheMemoBand)
{
    ASSERT_EQ(s_plain, 0);
    CScratchFolder target;
    ASSERT_TRUE(target.ok());
    CBrimletProcess program(s_folder->Win("plain.dv4"));
    ProgramWindows w;
    ASSERT_TRUE(WaitForWindows(program, w, false));
    HWND panel = w.panel;
    HWND video = w.video;
    std::vector<std::vector<uint8_t>> first = DecodedPictures(1, 0, 0, 10);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return Enabled(panel, IDC_SNAPSHOT) && ShownPicture(video, first) == 0; }));

    Click(panel, IDC_SNAPSHOT);
    HWND memo = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (memo = program.TopWindow("Save Image", "#32770")) != nullptr; }));
    SetDlgItemTextA(memo, IDC_MEMO_EDIT, "gate 3");
    PostMessageA(memo, WM_COMMAND, IDOK, 0);

    FileDialogSearch save = {0, nullptr, nullptr};
    ASSERT_TRUE(WaitFor([&] {
        DWORD pid = 0;
        GetWindowThreadProcessId(w.frame, &pid);
        save = {pid, nullptr, nullptr};
        EnumWindows(MatchFileDialog, reinterpret_cast<LPARAM>(&save));
        return save.found != nullptr;
    }));
    // The name offered: channel, month, day and time of the shown picture
    // in the archive's zone (the zone table's first, 12 hours behind UTC).
    std::string offered;
    EXPECT_TRUE(WaitFor([&] {
        // Another process's control answers WM_GETTEXT itself.
        char text[MAX_PATH] = {};
        SendMessageA(save.name, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
        offered = text;
        return !offered.empty();
    }));
    EXPECT_EQ(offered.substr(0, offered.find('.')), "CH1_1114_101320");
    // Kept in this test's folder, under the offered name.
    const std::string name = "CH1_1114_101320.bmp";
    std::string path = target.Win(name);
    SendMessageA(save.name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageA(save.found, WM_COMMAND, IDOK, 0);

    // ImageMagick reads the picture with its memo band under it.
    std::string size;
    EXPECT_TRUE(WaitFor([&] {
        int status = -1;
        size = CScratchFolder::Run("identify -format '%w x %h' '" + target.Unix(name) + "'", &status);
        return status == 0;
    })) << size;
    EXPECT_EQ(size, "352 x 260");
}

// Starts a short program in this process's own locale and waits for it:
// every Wine program writes its user locale into the prefix's
// international settings as it starts, so this puts back the ones the
// other programs of the session use.
void RestoreSessionLocale()
{
    char line[] = "cmd.exe /c exit";
    STARTUPINFOA start = {};
    start.cb = sizeof(start);
    PROCESS_INFORMATION info = {};
    if (CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &start, &info)) {
        WaitForSingleObject(info.hProcess, kGuardMs);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
}

TEST_F(BrimletProgram, TextsFollowTheUsersLanguage)
{
    ASSERT_EQ(s_locked, 0);
    struct Case {
        const char* locale;  // the Unix locale the program starts in
        const char* loginFail;
        const char* start;
        const char* end;
    };
    // German (1031) is among the translated languages; German as used in
    // Austria (3079) is not.
    const Case cases[] = {
        {"de_DE", "Anmeldung fehlgeschlagen.", "Startzeit : ", "Endzeit : "},
        {"de_AT", "Login fail.", "Start Time : ", "End Time : "},
    };
    // The locales are made for this test alone (LOCPATH), the system's
    // own set is left as it is.
    CScratchFolder locales;
    ASSERT_TRUE(locales.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        int status = -1;
        std::string made = CScratchFolder::Run("localedef -i " + std::string(c.locale) + " -f UTF-8 '" +
                                                   locales.Unix(std::string(c.locale) + ".UTF-8") + "'",
                                               &status);
        ASSERT_EQ(status, 0) << made;
        std::string name = std::string(c.locale) + ".UTF-8";
        CBrimletProcess program(s_folder->Win("locked.dv4"), locales.Unix(""), name);
        ASSERT_TRUE(program.Started());
        HWND login = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (login = program.LoginDialog()) != nullptr; }));
        RestoreSessionLocale();
        std::string refusal;
        ASSERT_TRUE(LogInAfterAWrongPassword(program, login, refusal));
        EXPECT_EQ(refusal, c.loginFail);
        ProgramWindows w;
        ASSERT_TRUE(WaitForWindows(program, w, false));
        HWND panel = w.panel;
        // The range labels: the text, then the first and the last time in
        // the archive's zone.
        EXPECT_TRUE(WaitFor([&] {
            return ControlText(panel, IDC_START_LABEL) == std::string(c.start) + "2023.11.14 10:13:20";
        })) << ControlText(panel, IDC_START_LABEL);
        EXPECT_TRUE(WaitFor([&] {
            return ControlText(panel, IDC_END_LABEL) == std::string(c.end) + "2023.11.14 10:13:24";
        })) << ControlText(panel, IDC_END_LABEL);
    }
}

// Stretches of sound the device has finished, of at least a tenth of a
// second.
std::vector<tagSoundStretch> FinishedSound(const CDeviceSound& heard)
{
    std::vector<tagSoundStretch> found;
    for (const tagSoundStretch& s : heard.CompleteStretches(kDeviceRate / 50))
        if (s.Length() >= kDeviceRate / 10)
            found.push_back(s);
    return found;
}

TEST_F(BrimletProgram, SoundReachesTheDeviceAtTheChosenVolume)
{
    ASSERT_EQ(s_tone, 0);
    CSoundTap tap;
    ASSERT_TRUE(tap.IsAvailable());
    CBrimletProcess program(s_folder->Win("tone.dv4"));
    ProgramWindows w;
    ASSERT_TRUE(WaitForWindows(program, w));
    HWND panel = w.panel;
    HWND volume = GetDlgItem(panel, IDC_VOLUME);
    RECT track;
    GetClientRect(volume, &track);

    // Full volume: a click past the track's right end.
    ClickSlider(volume, track.right);
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(volume, TBM_GETPOS, 0, 0) == 128; }));
    Click(panel, IDC_PLAY);
    ASSERT_TRUE(WaitFor([&] { return tap.IsDeviceOpen(); }));
    ASSERT_TRUE(tap.Mark());
    CDeviceSound heard;
    ASSERT_TRUE(tap.WaitFor([](const CDeviceSound& d) { return !FinishedSound(d).empty(); }, &heard))
        << "no sound reached the device";
    const tagSoundStretch first = FinishedSound(heard)[0];
    const double loud = heard.Rms(first);
    // The archive's tone: a 440 Hz sine at a good level.
    EXPECT_GT(loud, 0.05);
    EXPECT_NEAR(heard.RisingCrossings(first, 0.01f) * static_cast<double>(kDeviceRate) /
                    static_cast<double>(first.Length()), 440, 20);
    Click(panel, IDC_PAUSE);
    ASSERT_TRUE(WaitFor([&] { return Enabled(panel, IDC_SNAPSHOT); }));

    // About half: a click in the middle of the track (the whole-pixel
    // steps of its 62 pixels give 63 or 65).
    ClickSlider(volume, 2 + (track.right - 5) / 2);
    LRESULT level = 0;
    EXPECT_TRUE(WaitFor([&] { return std::abs((level = SendMessageA(volume, TBM_GETPOS, 0, 0)) - 64) <= 2; }))
        << level;
    Click(panel, IDC_PLAY);
    tagSoundStretch soft;
    ASSERT_TRUE(tap.WaitFor([&](const CDeviceSound& d) {
        for (const tagSoundStretch& s : FinishedSound(d))
            if (d.Rms(s) < loud * 0.75) {
                soft = s;
                return true;
            }
        return false;
    }, &heard)) << "no softer sound after the volume went down";
    EXPECT_NEAR(heard.Rms(soft) / loud, static_cast<double>(level) / 128, 0.03);
    EXPECT_NEAR(heard.RisingCrossings(soft, 0.01f) * static_cast<double>(kDeviceRate) /
                    static_cast<double>(soft.Length()), 440, 20);
    Click(panel, IDC_PAUSE);
}

}  // namespace
