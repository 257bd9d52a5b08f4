// Resource numbers of the frame, document and view tests.
#pragma once

#define IDR_DOCVIEW 128
#define ID_PROBE 32001       // declined by view, document and frame; the application takes it
#define ID_VIEW_CMD 32002    // the left view takes it
#define ID_FRAME_ITEM 32003  // the frame updates its menu item
#define ID_NOBODY 32004      // nobody handles it
