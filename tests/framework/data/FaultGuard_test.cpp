/*
 * Runs lambdas that fail on purpose through AfxGuardedCall and checks that each failure comes back
 * as false while the program goes on. For the hardware faults, AfxGetLastGuardedFault then tells
 * which one it was. C++ exceptions count as failed calls as well, whether thrown by value or by
 * pointer. Nested guards and four parallel threads show that a fault ends the innermost call on
 * its own thread and nothing beyond it.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include <cstring>
#include <stdexcept>

namespace {

// Reached through volatile pointers, so that the compiler keeps the faults.
int* volatile g_nowhere = nullptr;
volatile int g_zero = 0;
// Called through a pointer the compiler can't see through, so the copy isn't expanded inline and
// the fault really happens inside the library.
void* (*volatile g_libraryCopy)(void*, const void*, size_t) = &std::memcpy;

TEST(FaultGuard, AccessViolationIsAFailedCallAndTheProgramGoesOn)
{
    int before = 0;
    int after = 0;
    EXPECT_FALSE(AfxGuardedCall([&] {
        before = 1;
        *g_nowhere = 42;
        after = 1;
    }));
    EXPECT_EQ(AfxGetLastGuardedFault(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(before, 1) << "what ran before the fault stays done";
    EXPECT_EQ(after, 0) << "nothing after the fault runs";

    int ran = 0;
    // A good call straight after a fault shows that the guard is ready for use again.
    EXPECT_TRUE(AfxGuardedCall([&] { ran = 7; }));
    EXPECT_EQ(ran, 7);
}

TEST(FaultGuard, ManyFaultsInARow)
{
    int failed = 0;
    // Repetition shows that each fault is fully unwound; state left over from one would add up
    // over 200 rounds.
    for (int i = 0; i < 200; ++i)
        failed += AfxGuardedCall([] { *g_nowhere = 1; }) ? 0 : 1;
    EXPECT_EQ(failed, 200);
}

TEST(FaultGuard, FaultInsideANativeLibraryIsCaught)
{
    // The C library is no Windows module: a decoder such as xvidcore is
    // the same kind of code.
    char source[16] = "decoder input";
    // The source is valid and the target null, so it is the write that faults.
    EXPECT_FALSE(AfxGuardedCall([&] { g_libraryCopy(g_nowhere, source, sizeof(source)); }));
    EXPECT_EQ(AfxGetLastGuardedFault(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

TEST(FaultGuard, IntegerDivisionByZero)
{
    volatile int result = 0;
    EXPECT_FALSE(AfxGuardedCall([&] { result = 100 / g_zero; }));
    EXPECT_EQ(AfxGetLastGuardedFault(), static_cast<DWORD>(EXCEPTION_INT_DIVIDE_BY_ZERO));
}

TEST(FaultGuard, ExceptionsAreFailedCallsToo)
{
    EXPECT_FALSE(AfxGuardedCall([] { throw std::runtime_error("bad frame"); }));
    EXPECT_FALSE(AfxGuardedCall([] { AfxThrowMemoryException(); }));
}

TEST(FaultGuard, InnerGuardTakesItsOwnFault)
{
    bool innerResult = true;
    bool outerGoesOn = false;
    EXPECT_TRUE(AfxGuardedCall([&] {
        // The inner failure is an ordinary false by the time the outer lambda sees it, so that
        // lambda runs to its end and the outer call succeeds.
        innerResult = AfxGuardedCall([] { *g_nowhere = 3; });
        outerGoesOn = true;
    }));
    EXPECT_FALSE(innerResult);
    EXPECT_TRUE(outerGoesOn);
}

DWORD WINAPI FaultOnThisThread(LPVOID result)
{
    *static_cast<BOOL*>(result) = AfxGuardedCall([] { *g_nowhere = 5; }) ? TRUE : FALSE;
    return 0;
}

TEST(FaultGuard, GuardsWorkOnEveryThread)
{
    // Starts as TRUE, so a thread that didn't run or didn't report fails the check too.
    BOOL results[4] = {TRUE, TRUE, TRUE, TRUE};
    HANDLE threads[4] = {};
    for (int i = 0; i < 4; ++i)
        threads[i] = ::CreateThread(nullptr, 0, &FaultOnThisThread, &results[i], 0, nullptr);
    ::WaitForMultipleObjects(4, threads, TRUE, INFINITE);
    for (int i = 0; i < 4; ++i) {
        ::CloseHandle(threads[i]);
        EXPECT_FALSE(results[i]) << "thread " << i;
    }
}

}  // namespace
