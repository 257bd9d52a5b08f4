// The export and check dialogs on their own job thread, as the tool bar
// starts them, with their boxes answered by the test, against the recorder
// simulator on loopback.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/HDDManageCtrl.h"
#include "moravel/media/JobDlg.h"
#include "peers/RecorderSim.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tools/sample_archive/SampleMedia.h"

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

constexpr uint32_t kJobStart = 1700000000;  // 2023/11/14 22:13:20 UTC

struct tagJobBox {
    std::string text;
    std::string progress;
    std::string button;  // the Start button's text while the box is open
};

// What the job's thread tells the test.
struct tagJobWatch {
    std::mutex lock;
    std::vector<tagJobBox> boxes;
    UINT firstWaitMs = 60000;
    UINT secondWaitMs = 120000;
    int answer = IDYES;  // the answer to a question
    int regionAnswers = 0;  // answers about the range's size the dialog has handled
    // Called on the job's thread while a box is shown, before it is answered.
    std::function<void(const std::string& text)> onBox;
};
inline tagJobWatch*& JobWatch()
{
    static tagJobWatch* watch = nullptr;
    return watch;
}

template <class Dialog>
class CWatchedDlg : public Dialog {
public:
    using Dialog::Dialog;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const LRESULT result = Dialog::WindowProc(message, wParam, lParam);
        if (message == WM_PB_REGIONSIZE) {
            std::lock_guard<std::mutex> hold(JobWatch()->lock);
            ++JobWatch()->regionAnswers;
        }
        return result;
    }
    int ShowMessage(LPCSTR text, UINT type) override
    {
        char progress[32] = {};
        ::GetWindowTextA(::GetDlgItem(this->m_hWnd, CJobDlg::kProgressId), progress, sizeof(progress));
        char button[32] = {};
        ::GetWindowTextA(::GetDlgItem(this->m_hWnd, CJobDlg::kStartId), button, sizeof(button));
        if (JobWatch()->onBox)
            JobWatch()->onBox(text);
        std::lock_guard<std::mutex> hold(JobWatch()->lock);
        JobWatch()->boxes.push_back({text, progress, button});
        return (type & MB_YESNO) ? JobWatch()->answer : IDOK;
    }
};

template <class Dialog>
class CWatchedJob : public CHDDManageCtrl {
public:
    using CHDDManageCtrl::CHDDManageCtrl;

protected:
    CDialog* MakeDialog() override
    {
        auto* dialog = new CWatchedDlg<Dialog>(m_source, this);
        dialog->m_nFirstWaitMs = JobWatch()->firstWaitMs;
        dialog->m_nSecondWaitMs = JobWatch()->secondWaitMs;
        if (!dialog->Create()) {
            delete dialog;
            return nullptr;
        }
        return dialog;
    }
};

class JobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        JobWatch() = &watch;
        tagSimScript& s = sim.Script();
        s.regionSize[0] = 4096;
        s.regionSize[1] = 17;
        s.unpacedEnd = true;
        ASSERT_TRUE(sim.Start());
        std::strcpy(source.login.user, "admin");
        std::strcpy(source.login.password, "1234");
        std::strcpy(source.login.address, "127.0.0.1");
        source.login.port = static_cast<uint32_t>(sim.Port());
        source.status.firstTime = kJobStart;
        source.status.lastTime = kJobStart + 100;
        source.from = kJobStart;
        source.to = kJobStart + 100;
        source.channelFlags[0] = 1;
        source.videoChannels[0] = 1;
        source.videoChannels[1] = 2;
    }
    void TearDown() override
    {
        if (link) {
            DWORD thread = 0;
            {
                std::lock_guard<std::mutex> hold(link->lock);
                thread = link->ended ? 0 : link->threadId;
            }
            if (thread)
                ::PostThreadMessageA(thread, WM_QUIT, 0, 0);
            EXPECT_TRUE(PumpUntil([&] { return Ended(); }, 120000));
        }
        sim.Stop();
        JobWatch() = nullptr;
    }
    bool Ended()
    {
        std::lock_guard<std::mutex> hold(link->lock);
        return link->ended;
    }
    // Starts the job and waits until its dialog is logged in (the export's
    // file name, the check's Start button enabled) and has had its answers
    // about the range's size.
    template <class Dialog>
    HWND Open(int mode)
    {
        link = std::make_shared<tagJobLink>();
        auto* job = new CWatchedJob<Dialog>(source, link, mode);
        job->ResumeThread();
        HWND dialog = nullptr;
        EXPECT_TRUE(PumpUntil([&] {
            std::lock_guard<std::mutex> hold(link->lock);
            return (dialog = mode == CHDDManageCtrl::kCheck ? link->checkDialog : link->archiveDialog) != nullptr;
        }));
        const int loggedIn = mode == CHDDManageCtrl::kCheck ? CJobDlg::kStartId : 1072;
        EXPECT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(::GetDlgItem(dialog, loggedIn)) != FALSE; }));
        // The two answers about the range's size follow the login at once:
        // a Start before them finds the range without data.
        EXPECT_TRUE(PumpUntil([&] {
            std::lock_guard<std::mutex> hold(watch.lock);
            return watch.regionAnswers >= 2;
        }));
        return dialog;
    }
    // Waits for a condition while pumping; the limit only ends a test that
    // has already failed, and is wide enough for a loaded machine.
    static bool PumpUntil(const std::function<bool()>& condition, DWORD limitMs = 60000)
    {
        return ::PumpUntil(condition, limitMs);
    }
    static void PressStart(HWND dialog) { ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(CJobDlg::kStartId, BN_CLICKED), 0); }
    std::vector<tagJobBox> WaitBoxes(size_t n, DWORD ms = 60000)
    {
        EXPECT_TRUE(PumpUntil([&] {
            std::lock_guard<std::mutex> hold(watch.lock);
            return watch.boxes.size() >= n;
        }, ms));
        std::lock_guard<std::mutex> hold(watch.lock);
        return watch.boxes;
    }
    static std::string ProgressText(HWND dialog)
    {
        char text[32] = {};
        ::GetWindowTextA(::GetDlgItem(dialog, CJobDlg::kProgressId), text, sizeof(text));
        return text;
    }

    tagJobWatch watch;
    CRecorderSim sim;
    tagJobSource source;
    std::shared_ptr<tagJobLink> link;
};

// The blocks in use on the process heap, where the recorder client
// allocates its frame blocks, whose size is `bytes` (a frame's header and
// payload; the heap may round it up a little): the frames a job still
// holds, or has lost.
// (The heap's low-fragmentation bins, which a walk shows as one block each,
// hold blocks below some 16 KB: the frames counted are larger.)
inline int ProcessHeapBlocksOf(size_t bytes)
{
    HANDLE heap = ::GetProcessHeap();
    int blocks = 0;
    ::HeapLock(heap);
    PROCESS_HEAP_ENTRY entry = {};
    while (::HeapWalk(heap, &entry))
        if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && entry.cbData >= bytes && entry.cbData < bytes + 32)
            ++blocks;
    ::HeapUnlock(heap);
    return blocks;
}

// Makes the job's thread take `ms` for every message it takes from its
// queue, while it lives: a job thread slower than its connection.
class CSlowMessages {
public:
    CSlowMessages(DWORD thread, DWORD ms)
    {
        s_ms = ms;
        m_hook = ::SetWindowsHookExA(WH_GETMESSAGE, Hook, nullptr, thread);
    }
    ~CSlowMessages()
    {
        if (m_hook)
            ::UnhookWindowsHookEx(m_hook);
    }
    bool ok() const { return m_hook != nullptr; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM w, LPARAM l)
    {
        if (code >= 0 && w == PM_REMOVE)
            ::Sleep(s_ms);
        return ::CallNextHookEx(nullptr, code, w, l);
    }
    static inline DWORD s_ms = 0;
    HHOOK m_hook = nullptr;
};

// A recorder payload of a channel at kJobStart + i with `bytes` picture
// bytes, tagged as recorders tag them.
inline std::vector<uint8_t> JobPayload(int channel, int i, bool key, size_t bytes = 300)
{
    VideoPayloadSpec spec;
    spec.channel = channel;
    spec.keyFrame = key;
    spec.pictureTime = kJobStart + static_cast<uint32_t>(i);
    return MakeVideoPayload(spec, std::vector<uint8_t>(bytes, static_cast<uint8_t>(i)));
}
