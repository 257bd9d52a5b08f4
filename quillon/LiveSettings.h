// The live program's process-wide settings, read once at start-up from the
// suite's registry key and changed afterwards only by the options dialog.
#pragma once

#include "framework/Framework.h"

// "Caption" bits: what the channel windows write over their pictures.
constexpr DWORD kCaptionName = 1;
constexpr DWORD kCaptionChannel = 2;
constexpr DWORD kCaptionTime = 4;
constexpr DWORD kCaptionEvent = 8;

struct tagLiveSettings {
    int displayMode = 0;     // "DisplayMode": nonzero draws through DirectDraw
    int recordDriver = 0;    // "RecordDriver": index into the fixed drives
    int recordType = 0;      // "RecordType": 0 archive file, 1 AVI file
    bool captionName = false;
    bool captionChannel = false;
    bool captionTime = false;
    bool captionEvent = false;
    char installDir[129] = {};    // "InstallDir", at most 128 characters
    char recordFolder[129] = {};  // "RecordFolder"
    int chinese = 0;              // the system's default language is Chinese
    int colorDepth = 0;           // bits per pixel of the display
    bool fullScreen = false;      // the main panel shows only the pictures
};

extern tagLiveSettings g_LiveSettings;
extern bool g_bLiveDiagnostics;  // toggled by Alt+1

// Reads the values of the suite's key that are there; the others keep what
// they hold. A "Caption" value only turns flags on.
void ReadLiveSettings(tagLiveSettings& settings);
// Writes one number of the suite's key (REG_DWORD); false when it cannot.
bool WriteLiveNumber(const char* name, DWORD value);
