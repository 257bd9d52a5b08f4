// Painting a viewer window's skin without flicker: the picture is composed
// in a memory bitmap of the client area's size and put on the window in
// one transfer.
#pragma once

#include "framework/Framework.h"

#include <functional>

// Calls draw with a memory context the size of window's client area (and
// that area's rectangle), then copies the result onto dc. Nothing is drawn
// for an empty client area or when the memory bitmap cannot be made.
void PaintBuffered(CWnd& window, CDC* dc, const std::function<void(CDC& memory, const CRect& client)>& draw);
