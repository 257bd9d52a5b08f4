// The playback program's authenticity check, run by hand (not part of the
// tests):
//   CheckBench FOLDER [SECONDS]
// A sample archive of four channels at 30 pictures a second (61 s unless
// SECONDS is given), checked through the check dialog on its own job thread
// from a local archive server, as the operator runs it: once with the tag
// constant the pictures were stamped with (every frame passes, the list
// stays empty) and once with another (every frame fails and gets a row).
// Goal: the failing range checks at no less than half the speed of the
// passing one; the ratio printed is failing time / (2 x passing time), 1.00
// or less meets it.
#include "framework/Framework.h"

#include "moravel/media/ArchiveFile.h"
#include "moravel/media/AuthenticityDlg.h"
#include "moravel/media/FrameTag.h"
#include "moravel/media/HDDManageCtrl.h"
#include "tools/bench/BenchSupport.h"
#include "tools/sample_archive/SampleArchive.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace {

std::atomic<int> g_boxes{0};
std::string g_lastBox;

class CBenchCheckDlg : public CAuthenticityDlg {
public:
    using CAuthenticityDlg::CAuthenticityDlg;

protected:
    int ShowMessage(LPCSTR text, UINT type) override
    {
        g_lastBox = text;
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
        auto* dialog = new CBenchCheckDlg(m_source, this);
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

// One check through the dialog: its seconds from Start to the end box, and
// the rows it listed; -1 on failure.
double RunCheck(const tagJobSource& source, int& rows)
{
    auto link = std::make_shared<tagJobLink>();
    auto* job = new CBenchJob(source, link, CHDDManageCtrl::kCheck);
    job->ResumeThread();
    HWND dialog = nullptr;
    if (!Wait([&] {
            std::lock_guard<std::mutex> hold(link->lock);
            return (dialog = link->checkDialog) != nullptr;
        }, 30000) ||
        !Wait([&] { return ::IsWindowEnabled(::GetDlgItem(dialog, CJobDlg::kStartId)) != FALSE; }, 30000)) {
        printf("check: no login\n");
        return -1;
    }
    ::Sleep(500);  // the answers about the range's size
    const int before = g_boxes;
    const Clock::time_point t0 = Clock::now();
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(CJobDlg::kStartId, BN_CLICKED), 0);
    if (!Wait([&] { return g_boxes > before; }, 3600000)) {
        printf("check: no end\n");
        return -1;
    }
    const double seconds = Seconds(t0);
    rows = static_cast<int>(::SendMessageA(::GetDlgItem(dialog, CAuthenticityDlg::kListId), LVM_GETITEMCOUNT, 0, 0));
    ::PostMessageA(dialog, WM_CLOSE, 0, 0);
    Wait([&] {
        std::lock_guard<std::mutex> hold(link->lock);
        return link->ended;
    }, 30000);
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printf("usage: CheckBench FOLDER [SECONDS] (FOLDER a Win32 path)\n");
        return 2;
    }
    const std::string folder = argv[1];
    SampleArchiveSpec spec;
    spec.seconds = argc > 2 ? std::atoi(argv[2]) : 61;
    spec.channels = 4;
    spec.framesPerSecond = 30;
    spec.keyInterval = 30;
    spec.audio = spec.text = spec.log = false;
    const std::string name = "check4x" + std::to_string(spec.seconds) + "s.dv4";
    if (WriteSampleArchive(folder.c_str(), name.c_str(), spec) != 0) {
        printf("the sample archive could not be written\n");
        return 1;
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
    const int frames = spec.seconds * spec.framesPerSecond * spec.channels;

    int passingRows = -1, failingRows = -1;
    const double passing = RunCheck(source, passingRows);
    const std::string passingBox = g_lastBox;
    SetFrameTagConstant(GetFrameTagConstant() ^ 0x1000);  // every stamped tag fails now
    const double failing = RunCheck(source, failingRows);
    const std::string failingBox = g_lastBox;
    if (passing < 0 || failing < 0)
        return 1;
    PrintLoad();
    printf("passing: %d frames in %.2f s, %.0f frames/s, %d rows (%s)\n", frames, passing, frames / passing,
           passingRows, passingBox.c_str());
    printf("failing: %d frames in %.2f s, %.0f frames/s, %d rows (%s)\n", frames, failing, frames / failing,
           failingRows, failingBox.c_str());
    printf("check: ratio %.2f of the goal (failing time / twice the passing time; 1.00 or less meets it)\n",
           failing / (2 * passing));
    return 0;
}
