// The program's one application object; the framework's WinMain runs it.
#include "framework/Framework.h"

#include "moravel/windows/PlaybackApp.h"

CPlaybackApp theApp;
