// A guard for code that may fault on bad input, such as a decoder fed
// outside data: a processor fault inside the guarded call (an access
// violation, a division by zero, an illegal instruction) ends the call,
// which then reports failure, and the program goes on. A C++ exception
// leaving the call counts the same. catch (...) alone would not do: a fault
// is no C++ exception.
//
// The call is ended where it stood: what it left half done stays so (memory
// it allocated is lost, a lock it took stays taken, destructors of its own
// frames do not run). Guard only calls whose state the caller can throw
// away, and hold the locks the call needs outside it.
#pragma once

#include <type_traits>

#include "framework/Win32.h"

// FALSE when the call faulted or threw.
BOOL AfxCallGuarded(void (*pfnCall)(void* pArg), void* pArg);

template <class Call>
bool AfxGuardedCall(Call&& call)
{
    using CallType = std::remove_reference_t<Call>;
    return AfxCallGuarded([](void* arg) { (*static_cast<CallType*>(arg))(); }, &call) != FALSE;
}

// The exception code of the last fault that a guard turned into a failed
// call on this thread; 0 when there was none.
DWORD AfxGetLastGuardedFault();
