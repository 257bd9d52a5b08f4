// Resource numbers of the playback program.
#pragma once

#define IDI_MORAVEL 128
#define IDS_SOCKETS_FAILED 120
#define IDS_PROGRAM_TITLE 57344

#include "PanelRes.h"
