// Resource numbers of the archive playback program.
#pragma once

#define IDR_MY_DST 146
