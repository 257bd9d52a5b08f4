// The live program's host book: names looked up on threads of their own,
// once for every window that asks, answers kept for the streams.
#include "framework/Framework.h"

#include "quillon/HostNames.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include <atomic>
#include <memory>
#include <string>

namespace {

constexpr DWORD kGuardMs = 20000;  // a bound for a hang, not a speed check

// A window that counts the messages it is posted.
class CNoticeWnd : public CWnd {
public:
    BOOL Make()
    {
        return CreateEx(0, AfxRegisterWndClass(0), "notice", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
    }
    int m_nTold = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        // Calls arrive through the message queue of the thread that made the window, so the count
        // rises only while that thread pumps messages, as PumpUntil does in the tests.
        if (message == WM_APP + 1)
            ++m_nTold;
        return CWnd::WindowProc(message, w, l);
    }
};

// Replaces the real lookup with one that waits until the test sets an event. A test can thus ask
// while a lookup is still running and decide itself when it ends. Only gate.test has an address;
// other names end as unknown hosts.
class HostNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The function holds its own shared pointer to the state. A lookup thread that outlives
        // the test can still use the event and the counter, and the handle is closed when the last
        // holder lets go.
        book.SetLookup([state = state](const std::string& name, uint32_t& address) {
            ++state->lookups;
            ::WaitForSingleObject(state->answer, kGuardMs);
            address = name == "gate.test" ? 0x0A000005 : 0;
            return address ? HostAnswer::kAddress : HostAnswer::kNoSuchHost;
        });
    }
    void TearDown() override { ::SetEvent(state->answer); }

    struct State {
        // Manual reset and not set at first: lookups wait until the event is set, and from then on
        // later ones pass without waiting.
        HANDLE answer = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::atomic<int> lookups{0};
        ~State() { ::CloseHandle(answer); }
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    CHostNames book;
};

TEST_F(HostNames, ADottedAddressAnswersAtOnceWithoutALookup)
{
    uint32_t address = 0;
    EXPECT_EQ(book.Find("192.168.1.20", address), CHostNames::Answer::kAddress);
    EXPECT_EQ(address, 0xC0A80114u);
    EXPECT_EQ(book.Find("192.168.1.256", address), CHostNames::Answer::kPending) << "not an address: a name";
    EXPECT_EQ(book.Find("", address), CHostNames::Answer::kUnknown);
    EXPECT_EQ(book.LookupsStarted(), 1);
}

TEST_F(HostNames, EveryWindowThatAskedIsToldOnceTheOneLookupEnds)
{
    CNoticeWnd first, second;
    ASSERT_TRUE(first.Make() && second.Make());
    uint32_t address = 0;
    EXPECT_EQ(book.Find("gate.test", address, first.m_hWnd, WM_APP + 1), CHostNames::Answer::kPending);
    EXPECT_EQ(book.Find("gate.test", address, second.m_hWnd, WM_APP + 1), CHostNames::Answer::kPending);
    ::SetEvent(state->answer);
    ASSERT_TRUE(PumpUntil([&] { return first.m_nTold == 1 && second.m_nTold == 1; }, kGuardMs));
    EXPECT_EQ(state->lookups, 1);
    EXPECT_EQ(book.Find("gate.test", address), CHostNames::Answer::kAddress);
    EXPECT_EQ(address, 0x0A000005u);
    // The event is still set, so this lookup ends without help from the test. The window is told
    // of a failed lookup too, which brings its count to 2.
    EXPECT_EQ(book.Find("nowhere.test", address, first.m_hWnd, WM_APP + 1), CHostNames::Answer::kPending);
    ASSERT_TRUE(PumpUntil([&] { return first.m_nTold == 2; }, kGuardMs));
    EXPECT_EQ(book.Find("nowhere.test", address), CHostNames::Answer::kUnknown) << "not asked again at once";
    EXPECT_EQ(book.LookupsStarted(), 2);
    first.DestroyWindow();
    second.DestroyWindow();
}

// The status poll's own answer serves the streams: no lookup of theirs.
TEST_F(HostNames, AnAnswerFromThePollServesWithoutALookup)
{
    CNoticeWnd waiting;
    ASSERT_TRUE(waiting.Make());
    uint32_t address = 0;
    book.Remember("yard.test", HostAnswer::kAddress, 0x0A000007);
    EXPECT_EQ(book.Find("yard.test", address), CHostNames::Answer::kAddress);
    EXPECT_EQ(address, 0x0A000007u);
    EXPECT_EQ(book.LookupsStarted(), 0);
    // A window waiting for a lookup is told of an answer the poll brings.
    EXPECT_EQ(book.Find("gate.test", address, waiting.m_hWnd, WM_APP + 1), CHostNames::Answer::kPending);
    // The event has not been set, so the lookup for gate.test is still waiting and the notice can
    // only come from this call. The address ends in 9, where the lookup would have given 5.
    book.Remember("gate.test", HostAnswer::kAddress, 0x0A000009);
    ASSERT_TRUE(PumpUntil([&] { return waiting.m_nTold == 1; }, kGuardMs));
    EXPECT_EQ(book.Find("gate.test", address), CHostNames::Answer::kAddress);
    EXPECT_EQ(address, 0x0A000009u);
    waiting.DestroyWindow();
}

}  // namespace
