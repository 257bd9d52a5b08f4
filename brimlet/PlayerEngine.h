// The archive player's playback thread as its main view starts it.
#pragma once

#include "framework/Framework.h"

#include "brimlet/PBNetCtrl.h"

// How long the main view waits for the playback thread to come up.
constexpr DWORD kEngineReadyMs = 10000;

// The playback thread with a bounded wait for its ready event.
class CPlayerEngine : public brimlet::CPBNetCtrl {
public:
    explicit CPlayerEngine(brimlet::IArchivePlayerView* view) : CPBNetCtrl(view) {}
    bool StartWithin(DWORD milliseconds);
};
