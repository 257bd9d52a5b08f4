#include "framework/Framework.h"

#include <setjmp.h>

namespace {

// A guarded call in progress on this thread; guards nest.
struct GuardFrame {
    jmp_buf jump;
    GuardFrame* outer;
    DWORD code;
};

thread_local GuardFrame* t_innermost = nullptr;
thread_local DWORD t_lastFault = 0;

bool IsProcessorFault(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
        return true;
    default:
        // A stack overflow leaves no room to go on; everything else is no
        // fault of the guarded code's own.
        return false;
    }
}

// Where a faulting thread resumes: back into its innermost guard.
[[noreturn]] void ReturnToGuard()
{
    longjmp(t_innermost->jump, 1);
}

LONG CALLBACK OnFault(EXCEPTION_POINTERS* info)
{
    GuardFrame* frame = t_innermost;
    if (!frame || !IsProcessorFault(info->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    frame->code = info->ExceptionRecord->ExceptionCode;
    // The thread resumes in ReturnToGuard, on its own stack below the
    // faulting frame, as if called there (stack aligned, red zone kept):
    // the system completes its dispatch before the thread jumps back.
    CONTEXT* context = info->ContextRecord;
    constexpr ULONG_PTR kRoom = 512;
#if defined(__x86_64__)
    context->Rsp = ((context->Rsp - kRoom) & ~static_cast<ULONG_PTR>(15)) - sizeof(void*);
    context->Rip = reinterpret_cast<ULONG_PTR>(&ReturnToGuard);
#elif defined(__i386__)
    context->Esp = ((context->Esp - kRoom) & ~static_cast<ULONG_PTR>(15)) - sizeof(void*);
    context->Eip = reinterpret_cast<ULONG_PTR>(&ReturnToGuard);
#else
#error "the fault guard knows no other processor"
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

BOOL RunCatchingExceptions(void (*pfnCall)(void*), void* pArg)
{
    try {
        pfnCall(pArg);
        return TRUE;
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return FALSE;
}

}  // namespace

BOOL AfxCallGuarded(void (*pfnCall)(void* pArg), void* pArg)
{
    // First in line: a fault inside a guard is the guard's.
    static PVOID installed = ::AddVectoredExceptionHandler(1, &OnFault);
    if (!installed)
        return RunCatchingExceptions(pfnCall, pArg);
    GuardFrame frame;
    frame.outer = t_innermost;
    frame.code = 0;
    t_innermost = &frame;
    volatile BOOL completed = FALSE;
    if (setjmp(frame.jump) == 0)
        completed = RunCatchingExceptions(pfnCall, pArg);
    else
        t_lastFault = frame.code;
    t_innermost = frame.outer;
    return completed;
}

DWORD AfxGetLastGuardedFault()
{
    return t_lastFault;
}
