// The playback program itself, started as a process of its own, against the
// recorder simulator: logged in by the live program's launch text, a moment
// searched on the time line, played; the pictures checked on the screen and
// the requests where the recorder sees them.
#include "framework/Framework.h"

#include "moravel/media/ArchiveFile.h"
#include "moravel/windows/SiteInfo.h"
#include "peers/RecorderSim.h"
#include "resources/moravel/MoravelRes.h"
#include "solvik/DVrProtocol.h"
#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/TitledWnd.h"
#include "support/WindowCapture.h"
#include "tools/sample_archive/SampleArchive.h"
#include "tools/sample_archive/SampleMedia.h"
#include "tests/moravel/media/MediaTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr DWORD kGuardMs = 60000;  // a bound for a broken program, not a speed check
constexpr uint32_t kFirst = 1709251200;  // 2024-03-01 00:00:00 UTC
constexpr uint32_t kLast = kFirst + 86400;
constexpr uint32_t kSearched = kFirst + 36030;  // 10:00:30
constexpr UINT kJumpTo = WM_USER + 302;  // the media range panel's jump
constexpr int kGroup = 30;
// Where the frame is put for the screen checks: its first pane lies where
// no other test's always-on-top window is.
constexpr int kFrameX = 810, kFrameY = 330;

struct ProcessWindowSearch {
    DWORD process;
    std::string title;  // empty: a visible dialog box
    HWND found;
};

BOOL CALLBACK FindProcessWindow(HWND w, LPARAM p)
{
    auto* search = reinterpret_cast<ProcessWindowSearch*>(p);
    DWORD process = 0;
    ::GetWindowThreadProcessId(w, &process);
    if (process != search->process)
        return TRUE;
    const bool match = search->title.empty() ? ClassOf(w) == "#32770" && ::IsWindowVisible(w)
                                             : TextOf(w) == search->title;
    if (!match)
        return TRUE;
    search->found = w;
    return FALSE;
}

HWND ProcessWindow(DWORD process, const std::string& title)
{
    ProcessWindowSearch search = {process, title, nullptr};
    ::EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct ChildSearch {
    int id;
    HWND found;
};

BOOL CALLBACK FindChildById(HWND w, LPARAM p)
{
    auto* search = reinterpret_cast<ChildSearch*>(p);
    if (::GetDlgCtrlID(w) != search->id)
        return TRUE;
    search->found = w;
    return FALSE;
}

HWND ChildWithId(HWND top, int id)
{
    ChildSearch search = {id, nullptr};
    ::EnumChildWindows(top, FindChildById, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The program started as a process of its own in a folder of its own,
// its frame moved where the screen checks can read its first pane.
class ProgramRun : public ::testing::Test {
protected:
    void StartProgram(const std::string& arguments)
    {
        char temp[MAX_PATH] = {};
        ::GetTempPathA(sizeof(temp), temp);
        folder = std::string(temp) + "moravel_run_" + std::to_string(::GetCurrentProcessId());
        ::CreateDirectoryA(folder.c_str(), nullptr);
        ::DeleteFileA((folder + "\\recv_log.txt").c_str());
        char self[MAX_PATH] = {};
        ::GetModuleFileNameA(nullptr, self, sizeof(self));
        std::string bin = self;
        bin = bin.substr(0, bin.find_last_of("\\/") + 1);
        std::string line = "\"" + bin + "Moravel.exe.so\"" + (arguments.empty() ? "" : " " + arguments);
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back(0);
        STARTUPINFOA start = {};
        start.cb = sizeof(start);
        ASSERT_TRUE(::CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                                     &start, &program));
        ::CloseHandle(program.hThread);
        program.hThread = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            frame = ProcessWindow(program.dwProcessId, "Moravel");
            view = frame ? ::FindWindowExA(frame, nullptr, nullptr, nullptr) : nullptr;
            return view && ChildWithId(view, IDC_PC_PLAY);
        }, kGuardMs));
        ::SetWindowPos(frame, nullptr, kFrameX, kFrameY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void TearDown() override
    {
        if (program.hProcess) {
            // Close asks first while connected: Yes.
            if (view)
                ::PostMessageA(view, WM_COMMAND, 1003, 0);
            HWND box = nullptr;
            PumpUntil([&] {
                if (!box && (box = ProcessWindow(program.dwProcessId, "")))
                    CDialogAnswerer::Press(box, IDYES);
                return ::WaitForSingleObject(program.hProcess, 0) == WAIT_OBJECT_0;
            }, kGuardMs);
            if (::WaitForSingleObject(program.hProcess, 0) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "the program did not end on Close";
                ::TerminateProcess(program.hProcess, 1);
                ::WaitForSingleObject(program.hProcess, kGuardMs);
            }
            ::CloseHandle(program.hProcess);
        }
        ::DeleteFileA((folder + "\\recv_log.txt").c_str());
        ::DeleteFileA((folder + "\\log_trace.txt").c_str());
        ::RemoveDirectoryA(folder.c_str());
    }

    // The colours of a grid of points over the first pane's picture, read
    // from the screen.
    std::set<COLORREF> FirstPaneColours()
    {
        // The panes lie at (22, 36) of the main window; the first pane at
        // (2, 2) of them, 353 x 240 in the program's frame of 992 x 748.
        std::set<COLORREF> colours;
        HDC screen = ::GetDC(nullptr);
        for (int i = 1; i < 10; ++i)
            for (int j = 1; j < 8; ++j) {
                POINT p = {22 + 2 + i * 353 / 10, 36 + 2 + j * 240 / 8};
                ::ClientToScreen(view, &p);
                colours.insert(::GetPixel(screen, p.x, p.y));
            }
        ::ReleaseDC(nullptr, screen);
        return colours;
    }

    bool ShowsAPicture() { return FirstPaneColours().size() >= 4; }

    void PressPlay()
    {
        HWND play = ChildWithId(view, IDC_PC_PLAY);
        ASSERT_NE(play, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(play) != FALSE; }, kGuardMs));
        ::PostMessageA(::GetParent(play), WM_COMMAND, MAKEWPARAM(IDC_PC_PLAY, BN_CLICKED),
                       reinterpret_cast<LPARAM>(play));
    }

    std::string folder;
    PROCESS_INFORMATION program = {};
    HWND frame = nullptr;
    HWND view = nullptr;
};

// Against the recorder simulator, four channels of the test's pictures.
class PlaybackRun : public ProgramRun {
protected:
    void SetUp() override
    {
        pictures = EncodeSamplePictures(352, 240, kGroup, kGroup, 7);
        ASSERT_EQ(pictures.size(), static_cast<size_t>(kGroup));
        tagSimScript& script = sim.Script();
        script.content = {{0x0C01, {}}, {0x0C02, {}}, {0x0C03, {}}, {0x0C04, {}}, {0x0401, {}}};
        script.hdd[2] = kFirst;
        script.hdd[3] = kLast;
        script.timeZone = 24;
        script.dstFlag = 0;
        std::vector<uint8_t> block;
        CRecorderSim::LogRecord(block, kFirst + 36000, 0, 1, 0x1202);  // motion at 10:00 on channel 1
        script.logBlocks = {block};
        script.playVideo = [this](uint8_t channel, uint32_t seconds, int n) {
            VideoPayloadSpec spec;
            spec.channel = channel;
            spec.keyFrame = n % kGroup == 0;
            spec.gop = 1;
            spec.pictureTime = seconds;
            return MakeVideoPayload(spec, pictures[static_cast<size_t>(n % kGroup)].bitstream);
        };
        ASSERT_TRUE(sim.Start());
        StartProgram("");
    }

    void TearDown() override
    {
        ProgramRun::TearDown();
        sim.Stop();
    }

    // The play requests the recorder received: command, position and the
    // channels named.
    struct PlayRequest {
        uint32_t command, position;
        std::vector<uint8_t> channels;
    };
    std::vector<PlayRequest> PlayRequests()
    {
        std::vector<PlayRequest> out;
        for (const tagSimRequest& r : sim.Requests())
            if (r.header.command == REQ_PB_PLAYCTRL && r.body.size() >= 28) {
                auto word = [&](size_t i) {
                    return static_cast<uint32_t>(r.body[4 * i] << 24 | r.body[4 * i + 1] << 16 |
                                                 r.body[4 * i + 2] << 8 | r.body[4 * i + 3]);
                };
                PlayRequest request = {word(0), word(4), {}};
                for (size_t i = 28; i < r.body.size(); ++i)
                    if (r.body[i] != 0)
                        request.channels.push_back(r.body[i]);
                out.push_back(request);
            }
        return out;
    }
    bool Asked(uint32_t command)
    {
        for (const PlayRequest& r : PlayRequests())
            if (r.command == command)
                return true;
        return false;
    }

    CRecorderSim sim;
    std::vector<SamplePicture> pictures;
};

TEST_F(PlaybackRun, ARecordingIsSearchedAndPlayed)
{
    // Black panes before any connection.
    ASSERT_TRUE(PumpUntil([&] { return FirstPaneColours() == std::set<COLORREF>{RGB(0, 0, 0)}; }, kGuardMs))
        << FirstPaneColours().size() << " colours";

    // The live program's launch text: recorder "Yard" at the simulator, all
    // channels.
    CTitledWnd live;
    ASSERT_TRUE(live.Make("Quillon"));
    const std::string text = "auto Yard 77 127.0.0.1 none 00:11:22:33:44:55 none admin secret " +
                             std::to_string(sim.Port()) + " 255 0";
    COPYDATASTRUCT copy = {COPYDATA_COMMAND, static_cast<DWORD>(text.size() + 1), const_cast<char*>(text.c_str())};
    DWORD_PTR answer = 0;
    ASSERT_TRUE(::SendMessageTimeoutA(frame, WM_COPYDATA, reinterpret_cast<WPARAM>(live.m_hWnd),
                                      reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, kGuardMs, &answer));

    // Logged in, the recording's range known: the picture at the middle of
    // the shown hour is asked for, for the four channels, and shown.
    ASSERT_TRUE(PumpUntil([&] { return sim.CountRequests(REQ_PB_LOGIN) > 0; }, kGuardMs));
    const std::vector<uint8_t> four = {1, 2, 3, 4};
    ASSERT_TRUE(PumpUntil([&] {
        for (const PlayRequest& r : PlayRequests())
            if (r.command == 64 && r.channels == four)
                return true;
        return false;
    }, kGuardMs));
    ASSERT_TRUE(PumpUntil([&] { return ShowsAPicture(); }, kGuardMs)) << FirstPaneColours().size() << " colours";

    // Search 10:00:30 on the time line: the still there, and the event log
    // of the hour around it asked for and received.
    HWND range = ::GetParent(ChildWithId(view, IDC_MR_SCROLL));
    ASSERT_NE(range, nullptr);
    const int logsBefore = sim.CountRequests(REQ_PB_LOG);
    ::PostMessageA(range, kJumpTo, 0, static_cast<LPARAM>(kSearched));
    ASSERT_TRUE(PumpUntil([&] {
        const auto requests = PlayRequests();
        return !requests.empty() && requests.back().command == 64 && requests.back().position == kSearched;
    }, kGuardMs));
    ASSERT_TRUE(PumpUntil([&] { return sim.CountRequests(REQ_PB_LOG) > logsBefore; }, kGuardMs));
    ASSERT_TRUE(PumpUntil([&] {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        return ::GetFileAttributesExA((folder + "\\recv_log.txt").c_str(), GetFileExInfoStandard, &data) &&
               data.nFileSizeLow > 0;
    }, kGuardMs)) << "the received log block is traced in the program's folder";
    EXPECT_TRUE(PumpUntil([&] { return ShowsAPicture(); }, kGuardMs));

    // Play from there: a play request for the four channels, and the later
    // pictures of the group, which differ from its key frame.
    const std::set<COLORREF> still = FirstPaneColours();
    PressPlay();
    ASSERT_TRUE(PumpUntil([&] { return Asked(1); }, kGuardMs));
    EXPECT_EQ(PlayRequests().back().command, 1u);
    EXPECT_EQ(PlayRequests().back().channels, four);
    EXPECT_TRUE(PumpUntil([&] { return ShowsAPicture() && FirstPaneColours() != still; }, kGuardMs));
}

// A window of the process owned by `owner` (a box of that dialog), or null.
struct OwnedSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindOwned(HWND w, LPARAM p)
{
    auto* search = reinterpret_cast<OwnedSearch*>(p);
    if (::GetWindow(w, GW_OWNER) != search->owner || !::IsWindowVisible(w) || ClassOf(w) != "#32770")
        return TRUE;
    search->found = w;
    return FALSE;
}

HWND BoxOf(HWND owner)
{
    OwnedSearch search = {owner, nullptr};
    ::EnumWindows(FindOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A click of the left button at the middle of a window, as the operator's
// hand makes it: through the input queue, where the window finds it only
// when no posted message waits before it.
void ClickWithTheMouse(HWND w)
{
    RECT r = {};
    ::GetWindowRect(w, &r);
    ::SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, input, sizeof(INPUT));
}

// The operator exports a range of the four channels, first to an archive
// split in parts, then to an AVI file, and stops each export halfway: the
// program answers all the while, the files written are whole (the archive
// reader reads every part, ffprobe the AVI file) and the button reads
// "Start" again.
TEST_F(PlaybackRun, AnExportStoppedHalfwayLeavesWholeFilesAndAProgramThatAnswers)
{
    CScratchFolder out;
    ASSERT_TRUE(out.ok());
    {
        // Ten minutes of the four channels, each picture read from the
        // recorder's disk in a few milliseconds.
        std::lock_guard<std::mutex> hold(sim.Lock());
        sim.Script().playFrames = 600;
        sim.Script().unpacedGapMs = 4;
    }
    CTitledWnd live;
    ASSERT_TRUE(live.Make("Quillon"));
    const std::string text = "auto Yard 77 127.0.0.1 none 00:11:22:33:44:55 none admin secret " +
                             std::to_string(sim.Port()) + " 255 0";
    COPYDATASTRUCT copy = {COPYDATA_COMMAND, static_cast<DWORD>(text.size() + 1), const_cast<char*>(text.c_str())};
    DWORD_PTR answer = 0;
    ASSERT_TRUE(::SendMessageTimeoutA(frame, WM_COPYDATA, reinterpret_cast<WPARAM>(live.m_hWnd),
                                      reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, kGuardMs, &answer));
    ASSERT_TRUE(PumpUntil([&] { return ShowsAPicture(); }, kGuardMs)) << FirstPaneColours().size() << " colours";

    HWND archive = ChildWithId(view, 1056);  // the tool bar's archive button
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(archive) != FALSE; }, kGuardMs));
    ::PostMessageA(::GetParent(archive), WM_COMMAND, MAKEWPARAM(1056, BN_CLICKED), reinterpret_cast<LPARAM>(archive));
    HWND dialog = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (dialog = ProcessWindow(program.dwProcessId, "Archive Video")) != nullptr; },
                          kGuardMs));
    ::SetWindowPos(dialog, HWND_TOPMOST, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    HWND name = ::GetDlgItem(dialog, 1072);
    HWND start = ::GetDlgItem(dialog, 1077);
    HWND progress = ::GetDlgItem(dialog, 1076);
    ASSERT_TRUE(name && start && progress);
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(name) != FALSE; }, kGuardMs)) << "logged in";

    auto percent = [&] { return std::atof(TextOf(progress).c_str()); };
    // A round trip through the job's window and through the main window,
    // each answered within a second.
    auto answers = [&] {
        DWORD_PTR result = 0;
        return ::SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0 &&
               ::SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
    };
    // Starts the export into `file`, lets it run to `stopAt` per cent and
    // stops it with a click on "Stop", answering the question Yes.
    auto exportAndStop = [&](const std::string& file, double stopAt) {
        ::SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(out.Win(file).c_str()));
        ASSERT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(start) != FALSE; }, kGuardMs));
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(1077, BN_CLICKED), reinterpret_cast<LPARAM>(start));
        ASSERT_TRUE(PumpUntil([&] { return TextOf(start) == "Stop"; }, kGuardMs));
        ASSERT_TRUE(PumpUntil([&] {
            EXPECT_TRUE(answers()) << "at " << TextOf(progress);
            return percent() >= stopAt;
        }, kGuardMs)) << TextOf(progress);
        HWND question = nullptr;
        for (int tries = 0; tries < 5 && !question; ++tries) {
            ClickWithTheMouse(start);
            PumpUntil([&] { return (question = BoxOf(dialog)) != nullptr; }, 2000);
        }
        ASSERT_NE(question, nullptr) << "the click on Stop was not answered";
        EXPECT_EQ(CDialogAnswerer::ReadBox(question).text, "Do you want to stop archive?");
        CDialogAnswerer::Press(question, IDYES);
        HWND done = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            done = BoxOf(dialog);
            return done && done != question && CDialogAnswerer::ReadBox(done).text != "Do you want to stop archive?";
        }, kGuardMs));
        EXPECT_EQ(CDialogAnswerer::ReadBox(done).text, "Archive is not yet completed.");
        EXPECT_EQ(TextOf(start), "Start") << "while the end is told";
        CDialogAnswerer::Press(done, IDOK);
        ASSERT_TRUE(PumpUntil([&] { return BoxOf(dialog) == nullptr; }, kGuardMs));
        EXPECT_TRUE(answers());
        EXPECT_EQ(TextOf(start), "Start");
        EXPECT_LT(percent(), 100);
    };

    // An archive split in parts of one megabyte.
    ::SendMessageA(::GetDlgItem(dialog, 1068), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1"));
    exportAndStop("yard.dv4", 3);
    int parts = 0;
    int64_t frames = 0;
    for (int part = 0; part < 1000; ++part) {
        const std::string file = part ? "yard(" + std::to_string(part) + ").dv4" : "yard.dv4";
        if (::GetFileAttributesA(out.Win(file).c_str()) == INVALID_FILE_ATTRIBUTES)
            break;
        CArchiveFile archive;
        ASSERT_EQ(archive.Open(out.Win().c_str(), file.c_str(), 1, 0, 0), 0) << file;
        EXPECT_GT(archive.Header().indexCount, 0u) << file;
        frames += archive.Header().indexCount;
        ++parts;
    }
    EXPECT_GE(parts, 1);
    EXPECT_GT(frames, 0);
    for (const std::string& f : out.Files())
        EXPECT_NE(f.find(".dv4"), std::string::npos) << "a temporary file is left: " << f;

    // Then an AVI file of channel 1.
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1062, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, 1062)));
    exportAndStop("yard.avi", 3);
    int status = -1;
    const std::string probe = CScratchFolder::Run("ffprobe -v error -count_packets -select_streams v:0 -show_entries "
                                                  "stream=codec_tag_string,nb_read_packets -of "
                                                  "default=noprint_wrappers=1 '" + out.Unix("yard.avi") + "'",
                                                  &status);
    EXPECT_EQ(status, 0) << probe;
    EXPECT_NE(probe.find("codec_tag_string=XVID"), std::string::npos) << probe;
    EXPECT_EQ(probe.find("nb_read_packets=0\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_packets="), std::string::npos) << probe;
    ::PostMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(dialog); }, kGuardMs));
}

// An archive file named on the command line, served by the program's own
// local archive server.
class ArchiveRun : public ProgramRun {
protected:
    void SetUp() override
    {
        SampleArchiveSpec spec;
        spec.seconds = 20;
        spec.channels = 2;
        ASSERT_EQ(WriteSampleArchive(archiveFolder.Win().c_str(), "yard.dv4", spec), 0);
        StartProgram("\"" + archiveFolder.Win("yard.dv4") + "\"");
    }
    CScratchFolder archiveFolder;
};

TEST_F(ArchiveRun, AnArchiveOnTheCommandLineShowsAndPlays)
{
    ASSERT_TRUE(PumpUntil([&] { return ShowsAPicture(); }, kGuardMs)) << FirstPaneColours().size() << " colours";
    const std::set<COLORREF> first = FirstPaneColours();
    PressPlay();
    EXPECT_TRUE(PumpUntil([&] { return ShowsAPicture() && FirstPaneColours() != first; }, kGuardMs));
}

// What the operator did when the program froze, against a
// recorder that answers as a real one does: every request that lands
// between key frames is answered with the group up to that picture as a
// batch (frame kind 19, the picture's index in the index word), then the
// picture. Four channels played, paused, stepped back, played at 2x, a
// jump on the time line and a time search to seconds that are no key
// frames; after each step the program answers a window message within a
// second and its first pane shows a picture, a new one where the step
// moves the play time.
class OperatorRun : public PlaybackRun {
protected:
    void SetUp() override
    {
        pictures = EncodeSamplePictures(352, 240, kGroup, kGroup, 7);
        ASSERT_EQ(pictures.size(), static_cast<size_t>(kGroup));
        tagSimScript& script = sim.Script();
        script.content = {{0x0C01, {}}, {0x0C02, {}}, {0x0C03, {}}, {0x0C04, {}}, {0x0401, {}}};
        script.hdd[2] = kFirst;
        script.hdd[3] = kLast;
        script.timeZone = 24;
        script.dstFlag = 0;
        script.recordStart = kFirst;
        script.recordSeconds = kLast - kFirst;
        script.recordFps = 1;
        script.recordGroup = kGroup;
        script.recordedVideo = [this](uint8_t channel, uint32_t k) {
            VideoPayloadSpec spec;
            spec.channel = channel;
            spec.keyFrame = k % kGroup == 0;
            spec.gop = static_cast<int>((k / kGroup) % 32);
            spec.pictureTime = kFirst + k;
            spec.pictureMs = static_cast<int>(k % kGroup);  // the index word: the picture's index in its group
            return MakeVideoPayload(spec, pictures[k % kGroup].bitstream);
        };
        ASSERT_TRUE(sim.Start());
        StartProgram("");
    }

    // A window message round trip within a second, and the program alive.
    bool Answers()
    {
        DWORD_PTR result = 0;
        return ::WaitForSingleObject(program.hProcess, 0) == WAIT_TIMEOUT &&
               ::SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
    }
    // The first pane's picture at a grid of points, in order.
    std::vector<COLORREF> PaneGrid()
    {
        std::vector<COLORREF> grid;
        HDC screen = ::GetDC(nullptr);
        for (int i = 1; i < 16; ++i)
            for (int j = 2; j < 12; ++j) {
                POINT p = {22 + 2 + i * 353 / 16, 36 + 2 + j * 240 / 12};
                ::ClientToScreen(view, &p);
                grid.push_back(::GetPixel(screen, p.x, p.y));
            }
        ::ReleaseDC(nullptr, screen);
        return grid;
    }
    size_t Requests(uint32_t command)
    {
        size_t n = 0;
        for (const PlayRequest& r : PlayRequests())
            n += r.command == command ? 1 : 0;
        return n;
    }
    void Click(int id)
    {
        HWND button = ChildWithId(view, id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(button) != FALSE; }, kGuardMs)) << id;
        ::PostMessageA(::GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
    // One step of the operator: done, asked of the recorder, answered.
    void Step(const char* what, const std::function<void()>& act, const std::function<bool()>& asked,
              bool newPicture = true)
    {
        SCOPED_TRACE(what);
        const std::vector<COLORREF> before = PaneGrid();
        act();
        ASSERT_TRUE(PumpUntil(asked, kGuardMs)) << "the recorder was asked; last request: command "
                                                << PlayRequests().back().command << " at "
                                                << static_cast<int64_t>(PlayRequests().back().position) - kFirst;
        ASSERT_TRUE(Answers()) << "the program answers";
        EXPECT_TRUE(PumpUntil([&] { return ShowsAPicture() && (!newPicture || PaneGrid() != before); }, kGuardMs))
            << "a new picture: " << FirstPaneColours().size() << " colours";
        // The recorder's last frames are in: still answering.
        Pump(300);
        ASSERT_TRUE(Answers()) << "the program still answers";
    }
    static void Pump(DWORD ms)
    {
        const DWORD start = ::GetTickCount();
        PumpUntil([&] { return ::GetTickCount() - start >= ms; }, ms + 1000);
    }
};

TEST_F(OperatorRun, BatchesBetweenKeyFramesNeverFreezeTheProgram)
{
    CTitledWnd live;
    ASSERT_TRUE(live.Make("Quillon"));
    const std::string text = "auto Yard 77 127.0.0.1 none 00:11:22:33:44:55 none admin secret " +
                             std::to_string(sim.Port()) + " 255 0";
    COPYDATASTRUCT copy = {COPYDATA_COMMAND, static_cast<DWORD>(text.size() + 1), const_cast<char*>(text.c_str())};
    DWORD_PTR answer = 0;
    ASSERT_TRUE(::SendMessageTimeoutA(frame, WM_COPYDATA, reinterpret_cast<WPARAM>(live.m_hWnd),
                                      reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, kGuardMs, &answer));
    const std::vector<uint8_t> four = {1, 2, 3, 4};
    Step("logged in: the still in the middle of the hour, four channels", [] {}, [&] {
        for (const PlayRequest& r : PlayRequests())
            if (r.command == 64 && r.channels == four)
                return true;
        return false;
    }, false);

    size_t plays = Requests(1);
    Step("play four channels", [&] { Click(IDC_PC_PLAY); }, [&] { return Requests(1) > plays; });
    EXPECT_EQ(PlayRequests().back().channels, four);

    size_t stills = Requests(64);
    Step("pause", [&] { Click(IDC_PC_PAUSE); }, [&] { return Requests(64) > stills; }, false);

    Step("step back", [&] { Click(IDC_PC_PREV); }, [&] { return Requests(18) > 0; });
    Step("step back again", [&] { Click(IDC_PC_PREV); }, [&] { return Requests(18) > 1; });

    plays = Requests(1);
    Step("play again", [&] { Click(IDC_PC_PLAY); }, [&] { return Requests(1) > plays; });
    // Speed 2x: a click on the speed slider where step 2 lies.
    HWND slider = ChildWithId(view, IDC_PC_SPEED);
    ASSERT_NE(slider, nullptr);
    bool twice = false;
    Step("speed 2x", [&] {
        for (int x = 30; x < 100 && !twice; x += 4) {
            ::PostMessageA(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 6));
            ::PostMessageA(slider, WM_LBUTTONUP, 0, MAKELPARAM(x, 6));
            Pump(100);
            twice = ::SendMessageA(slider, TBM_GETPOS, 0, 0) == 2000;
        }
    }, [&] {
        for (const tagSimRequest& r : sim.Requests())
            if (r.header.command == REQ_PB_PLAYCTRL && r.body.size() >= 8 && r.body[0] == 0 && r.body[3] == 1 &&
                r.body[4] == 0 && r.body[5] == 0 && r.body[6] == 0 && r.body[7] == 2)
                return true;
        return false;
    });
    EXPECT_TRUE(twice) << "the slider stands at 2x";

    // The time line's jump to 10:00:47: no key frame (they come every 30 s).
    HWND range = ::GetParent(ChildWithId(view, IDC_MR_SCROLL));
    ASSERT_NE(range, nullptr);
    const uint32_t jump = kFirst + 36047;
    ASSERT_NE((jump - kFirst) % kGroup, 0u);
    Step("a jump on the time line", [&] { ::PostMessageA(range, kJumpTo, 0, static_cast<LPARAM>(jump)); }, [&] {
        for (const PlayRequest& r : PlayRequests())
            if (r.position == jump)
                return true;
        return false;
    });

    // The time search: the picker shows the jump's time; a field of it
    // (the one under a click in its right half: the seconds, or the
    // minutes) three up, then "Go": again no key frame.
    HWND picker = ChildWithId(view, IDC_TSR_TIME);
    ASSERT_NE(picker, nullptr);
    uint32_t searched = 0;
    Step("a time search", [&] {
        ::PostMessageA(picker, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(42, 10));
        ::PostMessageA(picker, WM_LBUTTONUP, 0, MAKELPARAM(42, 10));
        // The picker takes keys only while it holds the focus.
        ::PostMessageA(picker, WM_SETFOCUS, 0, 0);
        for (int i = 0; i < 3; ++i)
            ::PostMessageA(picker, WM_KEYDOWN, VK_UP, 0);
        Pump(300);
        HWND go = ChildWithId(view, IDC_TSR_GO);
        ASSERT_NE(go, nullptr);
        ::PostMessageA(::GetParent(go), WM_COMMAND, MAKEWPARAM(IDC_TSR_GO, BN_CLICKED), reinterpret_cast<LPARAM>(go));
    }, [&] {
        for (const PlayRequest& r : PlayRequests())
            if (r.command == 64 && (r.position == jump + 3 || r.position == jump + 180 || r.position == jump + 3 * 3600)) {
                searched = r.position;
                return true;
            }
        return false;
    });
    EXPECT_NE((searched - kFirst) % kGroup, 0u) << "a second between key frames";
    EXPECT_TRUE(Answers());
}

}  // namespace
