// What the live program's benchmarks share: a recorder simulator on
// loopback streaming sixteen channels of 352 x 240 sample pictures, and a
// multi-channel view in a host window that shows all sixteen.
#pragma once

#include "framework/Framework.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "peers/RecorderSim.h"
#include "quillon/MultiViewDlg.h"
#include "quillon/PollContent.h"
#include "tools/sample_archive/SampleMedia.h"

// Handles this thread's messages for a while.
inline void PumpFor(double seconds)
{
    using Clock = std::chrono::steady_clock;
    // The fraction of a millisecond is cut off, so PumpFor(0.0005) handles no messages at all.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (Clock::now() < end) {
        MSG msg;
        // The queue is emptied before the clock is looked at again, so a long run of messages can
        // carry the call past its end time.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Sleeps until a message arrives, but at most 5 ms, so the loop neither spins nor misses
        // its end time by much on a quiet queue.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// View() dereferences a pointer that stays null until Start has made the view, so use it only
// after Start has returned true.
class CSixteenChannels {
public:
    const std::vector<SamplePicture>& Pictures() const { return m_pictures; }
    CRecorderSim& Sim() { return m_sim; }
    CMultiViewDlg& View() { return *m_pView; }

    // The simulator streams at fps, the view shows its sixteen channels;
    // false when something could not start.
    bool Start(int fps, const char* title)
    {
        m_pictures = EncodeSamplePictures(352, 240, 30, 30, 5);
        if (m_pictures.empty() || !m_sim.Start())
            return false;
        tagSimScript& script = m_sim.Script();
        script.content.clear();
        // Channel 1 gets the id 0xE01 and channel 16 gets 0xE10; the record's items below are
        // built with the same expression and must stay in step with these.
        for (int c = 1; c <= 16; ++c)
            script.content.push_back({static_cast<uint16_t>((3 << 10) | 0x200 | c), {}});
        script.liveFps = fps;
        // The callback keeps a pointer instead of a copy, so m_pictures must not change while the
        // simulator can still call it.
        const std::vector<SamplePicture>* pictures = &m_pictures;
        script.liveVideo = [fps, pictures](uint8_t channel, int n) {
            VideoPayloadSpec spec;
            spec.channel = channel;
            // The pictures repeat in a loop: with 30 of them, n = 31 sends picture 1 again.
            const SamplePicture& p = (*pictures)[n % pictures->size()];
            spec.keyFrame = p.keyFrame;
            spec.pictureTime = LiveStamp(kLiveStart, n, fps).seconds;
            spec.pictureMs = LivePictureIndex(n);  // a recorder's picture index
            return MakeVideoPayload(spec, p.bitstream);
        };
        m_host.CreateEx(0, AfxRegisterWndClass(0), title, WS_POPUP | WS_VISIBLE, 0, 0, 716, 492, nullptr, nullptr);
        m_pView.reset(new CMultiViewDlg(nullptr, 16));
        if (!m_pView->CreateView(&m_host))
            return false;
        m_pView->MoveWindow(3, 3, 710, 486);
        m_pView->ShowWindow(SW_SHOW);

        tagDVrInfo record = {};
        std::strcpy(record.name, "Bench");
        std::strcpy(record.serial, "BENCH");
        std::strcpy(record.address, "127.0.0.1");
        std::strcpy(record.liveLogin.user, "viewer");
        // The port is asked of the running simulator, so this has to follow m_sim.Start().
        record.livePort = record.port2 = record.port3 = m_sim.Port();
        record.status = 2;
        for (int c = 1; c <= 16; ++c) {
            m_items.push_back({static_cast<uint16_t>((3 << 10) | 0x200 | c), kContentVideo, 1,
                               static_cast<uint8_t>(c), 0, nullptr});
            record.chEnabled[c - 1] = 1;
        }
        // Taken only after the loop, since push_back may move the items while the vector grows.
        record.contentItems = m_items.data();
        record.contentCount = 16;
        record.channelCount = 16;
        record.videoChCount = 16;
        // One bit a channel: 0xFFFF sets the low sixteen.
        record.videoChMask[0] = 0xFFFF;
        m_pView->ShowRecorder(m_pView->Table().AddRecorder(record));
        return true;
    }

    void Close()
    {
        // Without a view, as when Start failed early, there is nothing to close.
        if (!m_pView)
            return;
        // The channel windows close first, then the view, then the host that is its parent.
        for (int i = 0; i < kChannelWindows; ++i)
            m_pView->CloseWindow(i);
        m_pView->DestroyWindow();
        m_host.DestroyWindow();
    }

private:
    // Declared before m_sim and so destroyed after it, which keeps the callback's pointer valid
    // for the simulator's whole life.
    std::vector<SamplePicture> m_pictures;
    CRecorderSim m_sim;
    CWnd m_host;
    std::unique_ptr<CMultiViewDlg> m_pView;
    std::vector<tagContentItem> m_items;
};
