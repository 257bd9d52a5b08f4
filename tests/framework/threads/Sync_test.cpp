/*
 * Checks the framework's critical section, mutex, event and semaphore, and the CSingleLock guard
 * over them. The usual pattern is to take or signal an object on the test thread, probe it with
 * LockableFromOtherThread, release it and probe again. The probe needs its own thread because a
 * critical section or mutex lets its owner in again, so a try from the owner would prove nothing.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "framework/TestThreads.h"

namespace {

using Threads = Win32Threads;

// Whether another thread can take the object right now.
BOOL LockableFromOtherThread(CSyncObject& object)
{
    BOOL taken = FALSE;
    Threads t;
    t.Start([&] {
        taken = object.Lock(0);
        // A successful probe still leaves a mark on an auto-reset event: this Unlock does not
        // signal it again.
        if (taken)
            object.Unlock();
    });
    // The thread writes taken by reference, so it has to finish before the value is read.
    t.Join();
    return taken;
}

TEST(CriticalSection, SerialisesConcurrentIncrements)
{
    CCriticalSection section;
    long counter = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    Threads threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.Start([&] {
            for (int n = 0; n < kRounds; ++n) {
                CSingleLock lock(&section, TRUE);
                // A read-modify-write with a yield in between loses counts
                // unless the section really excludes.
                const long seen = counter;
                // Yields 20 times per thread, at n = 0, 1000 and so on to 19000, with the section
                // still held.
                if (n % 1000 == 0)
                    Sleep(0);
                counter = seen + 1;
            }
        });
    }
    threads.Join();
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
}

TEST(CriticalSection, TimedLockFailsWhileAnotherThreadHoldsIt)
{
    CCriticalSection section;
    section.Lock();
    EXPECT_FALSE(LockableFromOtherThread(section));
    section.Unlock();
    EXPECT_TRUE(LockableFromOtherThread(section));
}

TEST(Mutex, OwnerExcludesOtherThreadsUntilUnlocked)
{
    CMutex mutex;
    ASSERT_NE(static_cast<HANDLE>(mutex), nullptr);
    ASSERT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.Lock(0));  // re-entrant for its owner
    // Two locks need two unlocks: the mutex is still held once after this one.
    mutex.Unlock();
    EXPECT_FALSE(LockableFromOtherThread(mutex));
    mutex.Unlock();
    EXPECT_TRUE(LockableFromOtherThread(mutex));
}

TEST(Mutex, InitiallyOwnedAndNamedMutexIsShared)
{
    CMutex first(TRUE, "framework-test-shared-mutex");
    CMutex second(FALSE, "framework-test-shared-mutex");
    EXPECT_FALSE(LockableFromOtherThread(second));
    // Ownership belongs to the thread, so releasing through one object frees the mutex for both.
    first.Unlock();
    EXPECT_TRUE(LockableFromOtherThread(second));
}

TEST(Event, AutoResetWakesOneWaiterAndClears)
{
    CEvent event;
    EXPECT_FALSE(event.Lock(0));
    event.SetEvent();
    EXPECT_TRUE(LockableFromOtherThread(event));
    EXPECT_FALSE(event.Lock(0));  // taken by the waiter
}

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    CEvent event(FALSE, TRUE);
    event.SetEvent();
    EXPECT_TRUE(LockableFromOtherThread(event));
    EXPECT_TRUE(event.Lock(0));
    event.ResetEvent();
    EXPECT_FALSE(event.Lock(0));
}

TEST(Event, WakesAThreadWaitingWithoutLimit)
{
    CEvent go;
    CEvent done;
    Threads t;
    t.Start([&] {
        go.Lock();
        done.SetEvent();
    });
    // The event stays signalled until a wait takes it, so this may run before the thread reaches
    // its Lock.
    go.SetEvent();
    EXPECT_TRUE(done.Lock(30000));
}

TEST(Semaphore, CountsTakesAndGivesBack)
{
    CSemaphore semaphore(2, 3);
    EXPECT_TRUE(semaphore.Lock(0));
    EXPECT_TRUE(semaphore.Lock(0));
    EXPECT_FALSE(LockableFromOtherThread(semaphore));
    LONG previous = -1;
    // The count went from 2 to 0 above; this makes it 2, the next Unlock 3, and a fourth would
    // pass the maximum.
    EXPECT_TRUE(semaphore.Unlock(2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_TRUE(semaphore.Unlock());
    EXPECT_FALSE(semaphore.Unlock());  // beyond its maximum of 3
}

TEST(SingleLock, ReleasesWhatItHoldsWhenItGoes)
{
    CMutex mutex;
    {
        CSingleLock lock(&mutex, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_FALSE(LockableFromOtherThread(mutex));
    }
    EXPECT_TRUE(LockableFromOtherThread(mutex));
    // Without the second argument the guard starts out not holding the mutex.
    CSingleLock lock(&mutex);
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(lock.Lock(0));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(LockableFromOtherThread(mutex));
}

}  // namespace
