// Resource numbers of the video-window library's module Vistrel.dll.
#pragma once

#define IDS_CORRUPTED_FRAME 103
#define IDD_PTZ_BAR 206
