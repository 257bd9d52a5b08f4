// The playback program's export, run by hand (not part of the tests):
//   ExportBench FOLDER
// One hour of four channels in a sample archive, exported through the
// export dialog on its own job thread from a local archive server, as the
// operator runs it: to a DV4 archive (all four channels) and to an AVI file
// (channel 1); MB/s and the time the file took to close. The AVI file is
// then copied by "ffmpeg -c copy" in the same run: the goal is an export at
// least as fast as that copy of the same frames.
//   ExportBench FOLDER raw
// The same range through the local server and the playback client alone
// (every block freed on the client's worker, no dialog), for one and for
// four channels: what the road of the frames costs before the export.
// FOLDER is a Win32 path (Z:\tmp\bench) of a Unix folder for ffmpeg.
#include "framework/Framework.h"

#include "moravel/media/ArchiveDlg.h"
#include "moravel/media/ArchiveFile.h"
#include "moravel/media/HDDManageCtrl.h"
#include "solvik/DVrPBNetCtrl.h"
#include "tools/bench/BenchSupport.h"
#include "tools/sample_archive/SampleArchive.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::atomic<int> g_boxes{0};
std::string g_lastBox;
double g_closeSeconds = 0;

class CBenchExportDlg : public CArchiveDlg {
public:
    using CArchiveDlg::CArchiveDlg;

protected:
    int ShowMessage(LPCSTR text, UINT type) override
    {
        g_lastBox = text;
        g_closeSeconds = CloseSeconds();
        ++g_boxes;
        return (type & MB_YESNO) ? IDYES : IDOK;
    }
};

class CBenchJob : public CHDDManageCtrl {
public:
    using CHDDManageCtrl::CHDDManageCtrl;

protected:
    CDialog* MakeDialog() override
    {
        auto* dialog = new CBenchExportDlg(m_source, this);
        if (!dialog->Create()) {
            delete dialog;
            return nullptr;
        }
        return dialog;
    }
};

bool Wait(const std::function<bool()>& done, DWORD ms)
{
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > ms)
            return false;
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
        ::Sleep(5);
    }
    return true;
}

uint64_t FileBytes(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// One export through the dialog; its seconds from Start to the last box,
// or -1.
double RunExport(const tagJobSource& source, const std::string& out, bool avi)
{
    auto link = std::make_shared<tagJobLink>();
    auto* job = new CBenchJob(source, link, CHDDManageCtrl::kExport);
    job->ResumeThread();
    HWND dialog = nullptr;
    if (!Wait([&] {
            std::lock_guard<std::mutex> hold(link->lock);
            return (dialog = link->archiveDialog) != nullptr;
        }, 30000)) {
        printf("export: no dialog\n");
        return -1;
    }
    // Logged in, and the size of the range known.
    if (!Wait([&] { return ::IsWindowEnabled(::GetDlgItem(dialog, CArchiveDlg::kFileName)) != FALSE; }, 30000)) {
        printf("export: no login\n");
        return -1;
    }
    ::Sleep(500);
    if (avi)
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(CArchiveDlg::kAviRadio, BN_CLICKED), 0);
    ::DeleteFileA(out.c_str());
    ::SetDlgItemTextA(dialog, CArchiveDlg::kFileName, out.c_str());
    const int before = g_boxes;
    const Clock::time_point t0 = Clock::now();
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(CJobDlg::kStartId, BN_CLICKED), 0);
    if (!Wait([&] { return g_boxes > before; }, 3600000)) {
        printf("export: no end\n");
        return -1;
    }
    const double seconds = Seconds(t0);
    ::PostMessageA(dialog, WM_CLOSE, 0, 0);
    Wait([&] {
        std::lock_guard<std::mutex> hold(link->lock);
        return link->ended;
    }, 30000);
    if (g_lastBox != "Archive completed successfuly.") {
        printf("export: %s\n", g_lastBox.c_str());
        return -1;
    }
    return seconds;
}

// "raw": the same range from the same local server through the playback
// client alone (every block freed on the client's worker), to tell the
// road of the frames from the dialog's handling of them.
std::atomic<long> g_rawBlocks{0};
std::atomic<bool> g_rawEnd{false};

void CALLBACK CountBlock(DWORD_PTR, DWORD kind, void* block)
{
    if (!block)
        return;
    ++g_rawBlocks;
    FreeJobBlock(static_cast<int16_t>(kind), block);
}

class CRawOwner : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == WM_NET_ERROR && w == ST_NO_DATA)
            g_rawEnd = true;
        return CWnd::WindowProc(message, w, l);
    }
};

double RunRaw(const tagJobSource& source, int channels)
{
    CArchiveServer server;
    server.m_bBulk = true;
    bool needsPassword = false;
    const int port = server.Start(source.login.archivePath, needsPassword);
    if (port < 0)
        return -1;
    CRawOwner owner;
    if (!owner.CreateEx(0, AfxRegisterWndClass(0), "raw", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr))
        return -1;
    const tagMsgHandlerInfo info = {0, reinterpret_cast<DWORD_PTR>(owner.m_hWnd), CountBlock, 0};
    CDVrPBNetCtrl client(info);
    UserInfoParm user = {};
    if (!client.Login(&user, "127.0.0.1", port, 0))
        return -1;
    Wait([] { return false; }, 1000);  // the login's answer
    uint8_t bytes[4] = {1, 2, 3, 4};
    tagPBCtrlParm play = {1, 0, source.status.firstTime, source.status.lastTime, source.status.firstTime, 0xFFFFFFFF,
                          static_cast<uint32_t>(channels), bytes};
    g_rawBlocks = 0;
    g_rawEnd = false;
    const Clock::time_point t0 = Clock::now();
    client.PBPlayCtrl(&play);
    Wait([] { return g_rawEnd.load(); }, 600000);
    const double seconds = Seconds(t0);
    printf("raw: %d channel(s): %ld blocks in %.2f s\n", channels, g_rawBlocks.load(), seconds);
    owner.DestroyWindow();
    server.Stop();
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printf("usage: ExportBench FOLDER (a Win32 path of a Unix folder)\n");
        return 2;
    }
    const std::string folder = argv[1];
    SampleArchiveSpec spec;
    spec.seconds = 3600;
    spec.channels = 4;
    spec.framesPerSecond = 10;
    spec.keyInterval = 10;
    const std::string name = "export4x1h.dv4";
    {
        CArchiveFile probe;
        const bool have = probe.Open(folder.c_str(), name.c_str(), 1, 0, 0) == 0 &&
                          probe.Header().lastVideoTime + 1 >= spec.startTime + uint32_t(spec.seconds);
        probe.Close();
        if (!have && WriteSampleArchive(folder.c_str(), name.c_str(), spec) != 0) {
            printf("the sample archive could not be written\n");
            return 1;
        }
    }
    tagJobSource source;
    std::strcpy(source.login.address, "127.0.0.1");
    source.login.archive = 1;
    source.login.serve = 1;
    const std::string archive = folder + "\\" + name;
    std::strncpy(source.login.archivePath, archive.c_str(), sizeof(source.login.archivePath) - 1);
    source.status.firstTime = spec.startTime;
    source.status.lastTime = spec.startTime + static_cast<uint32_t>(spec.seconds) - 1;
    source.from = static_cast<int32_t>(source.status.firstTime);
    source.to = static_cast<int32_t>(source.status.lastTime);
    for (int i = 0; i < 4; ++i) {
        source.channelFlags[i] = 1;
        source.videoChannels[i] = static_cast<uint8_t>(i + 1);
    }

    if (argc > 2 && std::strcmp(argv[2], "raw") == 0) {
        RunRaw(source, 1);
        RunRaw(source, 4);
        return 0;
    }
    const std::string dv4 = folder + "\\bench-out.dv4";
    const double dv4Seconds = RunExport(source, dv4, false);
    const double dv4Close = g_closeSeconds;
    if (dv4Seconds < 0)
        return 1;
    const uint64_t dv4Bytes = FileBytes(dv4);
    PrintLoad();
    printf("dv4: 4 channels x 1 h: %.1f MB in %.2f s, %.1f MB/s; closing %.1f ms\n", dv4Bytes / 1e6, dv4Seconds,
           dv4Bytes / 1e6 / dv4Seconds, dv4Close * 1000);

    source.channelFlags[1] = source.channelFlags[2] = source.channelFlags[3] = 0;
    const std::string avi = folder + "\\bench-out.avi";
    std::vector<double> ours, theirs;
    uint64_t aviBytes = 0;
    double aviClose = 0;
    for (int round = 0; round < 3; ++round) {
        const double seconds = RunExport(source, avi, true);
        if (seconds < 0)
            return 1;
        aviClose = g_closeSeconds;
        aviBytes = FileBytes(avi);
        ours.push_back(seconds);
        const double copy = FfmpegCopySeconds(avi, folder + "\\bench-copy.avi");
        if (copy < 0) {
            printf("ffmpeg failed\n");
            return 1;
        }
        theirs.push_back(copy);
    }
    const double a = Median(ours), b = Median(theirs);
    PrintLoad();
    printf("avi: channel 1 x 1 h: %.1f MB in %.2f s, %.1f MB/s; closing %.1f ms; ffmpeg -c copy %.2f s\n",
           aviBytes / 1e6, a, aviBytes / 1e6 / a, aviClose * 1000, b);
    printf("avi: ratio %.2f of the goal (our time / ffmpeg's; 1.00 or less meets it)\n", a / b);
    return 0;
}
