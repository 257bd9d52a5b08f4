// Tips over a dialog's controls, disabled ones included: a disabled
// control's mouse moves reach the dialog itself, so they are handed to the
// tooltip as moves over the control under the pointer.
#pragma once

#include "framework/Framework.h"

// Called from a dialog's PreTranslateMessage before the framework's own.
// A mouse move addressed to the dialog over one of the targets is relayed
// as a move over that target; the message itself is left as it came.
void RelayToolTipEvent(MSG* msg, CWnd* dialog, CWnd* const* targets, int count, CToolTipCtrl& tooltip);
