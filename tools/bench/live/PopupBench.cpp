// How soon the live program's pop-ups show their faces on the screen while
// sixteen channels run, run by hand under a display (a Wine session of
// tools/wine-session):
//   PopupBench [ROUNDS] [FPS]
// A channel window's context menu and the recorder entry dialog in login
// mode are opened ROUNDS (10) times each, first with no channel connected,
// then while sixteen channel windows show sixteen channels at FPS (30)
// from a recorder simulator on loopback. Each time counts from the call
// that opens the pop-up until most of its area shows its face colour on
// the screen (read back from the display). Goal: the median under load at
// most 200 ms for each.
#include "framework/Framework.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "moravel/media/DvrLoginDlg.h"
#include "quillon/LiveSettings.h"
#include "support/PopupWatch.h"
#include "tools/bench/live/SixteenChannels.h"

namespace {

constexpr DWORD kLimitMs = 20000;
constexpr double kGoalMs = 200;

struct tagTimes {
    std::vector<double> menu, dialog;
    int missed = 0;
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Largest(const std::vector<double>& v)
{
    return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
}

void Measure(CMultiViewDlg& view, int rounds, tagTimes& times)
{
    CChannelViewDlg* window = view.Window(5);
    tagDVrInfo record = {};
    std::strcpy(record.name, "Bench");
    std::strcpy(record.address, "127.0.0.1");
    std::strcpy(record.liveLogin.user, "viewer");
    for (int r = 0; r < rounds; ++r) {
        PumpFor(0.5);
        CRect rect;
        window->GetWindowRect(&rect);
        {
            CPopupWatch watch("#32768", ::GetSysColor(COLOR_MENU), kLimitMs);
            window->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window->m_hWnd),
                                MAKELPARAM(rect.left + 20, rect.top + 20));
            const tagPopupFace face = watch.Result();
            if (face.faced)
                times.menu.push_back(face.facedMs);
            else
                ++times.missed;
        }
        PumpFor(0.5);
        {
            tagDVrInfo copy = record;
            CDvrLoginDlg dialog(&copy, CDvrLoginDlg::kModeLogin, &view, DvrLoginPair::kLive);
            CPopupWatch watch("#32770", ::GetSysColor(COLOR_BTNFACE), kLimitMs);
            dialog.DoModal();
            const tagPopupFace face = watch.Result();
            if (face.faced)
                times.dialog.push_back(face.facedMs);
            else
                ++times.missed;
        }
    }
}

void Report(const char* when, const tagTimes& t)
{
    printf("popups %s: context menu median %.0f ms, largest %.0f ms; login dialog median %.0f ms, largest %.0f ms"
           "; %d never showed their faces\n",
           when, Median(t.menu), Largest(t.menu), Median(t.dialog), Largest(t.dialog), t.missed);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? atoi(argv[1]) : 10;
    const int fps = argc > 2 ? atoi(argv[2]) : 30;
    if (rounds <= 0 || fps <= 0) {
        fprintf(stderr, "usage: PopupBench [ROUNDS] [FPS]\n");
        return 2;
    }
    if (!AfxSocketInit())
        return 1;
    ReadLiveSettings(g_LiveSettings);
    g_LiveSettings.captionName = g_LiveSettings.captionChannel = g_LiveSettings.captionTime = true;
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        g_LiveSettings.colorDepth = static_cast<int>(mode.dmBitsPerPel);

    // As the live program runs its window thread.
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    CSixteenChannels channels;
    if (!channels.Start(fps, "PopupBench"))
        return 1;
    CMultiViewDlg& view = channels.View();
    // First with every window closed, then with all sixteen running.
    for (int i = 0; i < kChannelWindows; ++i)
        view.CloseWindow(i);
    tagTimes idle, loaded;
    Measure(view, rounds, idle);
    view.ShowRecorder(0);
    PumpFor(3);  // every channel logged in, past its start-up wait
    Measure(view, rounds, loaded);
    Report("idle", idle);
    Report("under sixteen channels", loaded);
    const double worst = std::max(Median(loaded.menu), Median(loaded.dialog));
    printf("popups: goal %.0f ms under load: ratio %.2f (1.00 or less meets it)\n", kGoalMs, worst / kGoalMs);
    channels.Close();
    return 0;
}
