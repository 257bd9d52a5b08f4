// A thread_local used inside a Win32 callback, compiled optimised (see
// tests/framework/CMakeLists.txt): the shape of the window procedure that
// lost `this` in Release builds. The callback keeps an object's address in a
// register, reads the thread_local, then constructs the object; with the
// classic TLS call the constructor got the TLS call's argument as `this`.
#include "framework/Framework.h"

#include "support/Gtest.h"

namespace {

thread_local int t_depth = 0;

struct CProbe {
    explicit CProbe(int tag);
    int tag;
    const CProbe* self;
};

// Opaque to the optimiser, as a constructor in another file is.
__attribute__((noipa)) CProbe::CProbe(int t) : tag(t), self(this) {}

struct tagProbeResult {
    int tag;
    int depth;
    bool selfRight;
};

LRESULT CALLBACK ProbeProc(HWND, UINT, WPARAM wParam, LPARAM)
{
    auto* result = reinterpret_cast<tagProbeResult*>(wParam);
    ++t_depth;
    CProbe probe(result->tag);
    result->selfRight = probe.self == &probe;
    result->depth = t_depth;
    --t_depth;
    return 0;
}

DWORD WINAPI ProbeThread(LPVOID p)
{
    ProbeProc(nullptr, 0, reinterpret_cast<WPARAM>(p), 0);
    return 0;
}

TEST(ThreadLocal, ACallbackKeepsItsObjectsAcrossAThreadLocalsAccess)
{
    tagProbeResult here = {7, 0, false};
    ::CallWindowProcA(ProbeProc, nullptr, 0, reinterpret_cast<WPARAM>(&here), 0);
    EXPECT_TRUE(here.selfRight);
    EXPECT_EQ(here.tag, 7);
    EXPECT_EQ(here.depth, 1);

    tagProbeResult there = {9, 0, false};
    HANDLE thread = ::CreateThread(nullptr, 0, ProbeThread, &there, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(::WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    ::CloseHandle(thread);
    EXPECT_TRUE(there.selfRight);
    EXPECT_EQ(there.depth, 1) << "each thread counts its own depth";
    EXPECT_EQ(t_depth, 0);
}

}  // namespace
