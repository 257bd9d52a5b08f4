#include "framework/Framework.h"

#include "support/Gtest.h"

#include "moravel/media/PlaybackThread.h"

#include <atomic>
#include <cstring>

namespace {

struct tagAudioCase {
    uint8_t channel;
    uint32_t marker;
    uint32_t channelCount;
    uint8_t played;
    bool other;
};

TEST(PlaybackThreadHelpers, MarkedSoundOfAChannelNotPlayedAloneIsOther)
{
    const tagAudioCase cases[] = {
        {2, 1, 1, 1, true},    // marked, another channel
        {1, 1, 1, 1, false},   // marked, the one played channel
        {0, 1, 1, 1, false},   // channel 0 always plays
        {5, 0, 1, 1, false},   // unmarked always plays
        {1, 1, 4, 1, true},    // several channels played: no marked sound fits
        {3, 0, 4, 1, false},
    };
    for (const tagAudioCase& c : cases) {
        tagETCFRAME frame = {};
        frame.channel = c.channel;
        frame.marker = c.marker;
        uint8_t channels[4] = {c.played, 2, 3, 4};
        const tagPBCtrlParm request = {PB_PLAY, 1, 0, 0, kNoPosition, 0, c.channelCount, channels};
        EXPECT_EQ(IsOtherChannelAudio(frame, request), c.other)
            << "channel " << int(c.channel) << " marker " << c.marker << " count " << c.channelCount;
    }
}

TEST(PlaybackThreadHelpers, LoginRecordAddressIsTerminatedEvenWhenItsFieldIsFull)
{
    tagPBLoginInfo login = {};
    std::memcpy(login.user, "operator", 8);
    std::memset(login.password, 'p', sizeof(login.password));
    std::memset(login.address, '7', sizeof(login.address));  // no terminator in the record
    UserInfoParm credentials;
    std::memset(&credentials, 0x55, sizeof(credentials));
    char address[sizeof(login.address) + 1];
    std::memset(address, 'x', sizeof(address));
    ReadLoginRecord(login, credentials, address);
    EXPECT_EQ(std::strlen(address), sizeof(login.address));
    EXPECT_EQ(std::memcmp(credentials.user, "operator\0\0\0\0\0\0\0\0", 16), 0);
    EXPECT_EQ(std::memcmp(credentials.password, login.password, 16), 0);
}

constexpr UINT WM_HOLD_LOOP = WM_APP + 1;

// A playback thread whose loop a message holds up until the test lets it
// go; it notes when its loop has ended.
class CLateThread : public CPlaybackThread {
public:
    CLateThread(HANDLE busy, HANDLE release, std::atomic<bool>& ended)
        : m_hBusy(busy), m_hRelease(release), m_ended(ended)
    {
    }
    ~CLateThread() override { EndThread(); }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message != WM_HOLD_LOOP)
            return CPlaybackThread::PreTranslateMessage(msg);
        ::SetEvent(m_hBusy);
        ::WaitForSingleObject(m_hRelease, INFINITE);
        return TRUE;
    }
    int ExitInstance() override
    {
        m_ended = true;
        return CPlaybackThread::ExitInstance();
    }

private:
    HANDLE m_hBusy;
    HANDLE m_hRelease;
    std::atomic<bool>& m_ended;
};

struct tagDeleteJob {
    CLateThread* thread;
    std::atomic<bool>* ended;
    std::atomic<bool> endedBeforeDeleteReturned{false};
};

DWORD WINAPI DeleteLateThread(LPVOID param)
{
    auto* job = static_cast<tagDeleteJob*>(param);
    delete job->thread;
    job->endedBeforeDeleteReturned = job->ended->load();
    return 0;
}

TEST(PlaybackThreadEnd, AThreadThatTakesItsQuitLateIsWaitedForBeforeItsObjectGoes)
{
    HANDLE busy = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> ended{false};
    tagDeleteJob job;
    job.ended = &ended;
    job.thread = new CLateThread(busy, release, ended);
    ASSERT_TRUE(job.thread->Start(60000));
    ASSERT_TRUE(job.thread->PostThreadMessage(WM_HOLD_LOOP, 0, 0));
    ASSERT_EQ(::WaitForSingleObject(busy, 60000), WAIT_OBJECT_0);
    // The loop is held up well past any bounded wait of the owner: the
    // delete must still be waiting for the thread.
    HANDLE deleter = ::CreateThread(nullptr, 0, DeleteLateThread, &job, 0, nullptr);
    ASSERT_NE(deleter, nullptr);
    EXPECT_EQ(::WaitForSingleObject(deleter, 5000), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(ended);
    ::SetEvent(release);
    ASSERT_EQ(::WaitForSingleObject(deleter, 60000), WAIT_OBJECT_0);
    // The thread's loop ended while its object was still there.
    EXPECT_TRUE(job.endedBeforeDeleteReturned);
    ::CloseHandle(deleter);
    ::CloseHandle(busy);
    ::CloseHandle(release);
}

TEST(PlaybackThreadEnd, AThreadNeverLetGoEndsWithItsObject)
{
    HANDLE busy = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = ::CreateEventA(nullptr, TRUE, TRUE, nullptr);
    std::atomic<bool> ended{false};
    auto* thread = new CLateThread(busy, release, ended);
    HANDLE handle = nullptr;
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), thread->m_hThread, ::GetCurrentProcess(), &handle, SYNCHRONIZE,
                                  FALSE, 0));
    delete thread;
    // Gone with its object: it ended through its end path.
    EXPECT_EQ(::WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ended);
    ::CloseHandle(handle);
    ::CloseHandle(busy);
    ::CloseHandle(release);
}

}  // namespace
