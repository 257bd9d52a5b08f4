// What the playback network thread needs of the playback program's windows:
// the main window, the media range, time search, time-span, disk, play
// control and text-list panels, the video panes and the event log. The main
// window implements it; the thread runs without one (every frame is then
// freed) and tests give it a recording stand-in.
//
// Calls come from three threads: the caller's (operations), the network
// thread (results, log blocks) and the playback client's worker (video,
// audio, text, batches). An implementation posts to its windows where a
// call must end on the user-interface thread.
#pragma once

#include "framework/Framework.h"

#include "solvik/FrameBlock.h"

#include <cstdint>

class IPBNetView {
public:
    virtual ~IPBNetView() = default;

    // Main window.
    virtual HWND SoundWindow() { return nullptr; }  // the window the sound player is created on
    virtual bool IsDialOut() { return false; }
    // The connection came from a launch text that chose the channel and the
    // time to start at (false when there was none).
    virtual bool IsAutoLaunch() { return false; }
    virtual bool LaunchTime(int32_t& /*t*/) { return false; }
    virtual bool IsArchiveSite() { return false; }
    virtual void PostNetError(uint16_t /*code*/, intptr_t /*l*/) {}
    virtual void PostChannels(int /*count*/, const uint8_t* /*channels*/) {}
    virtual void PostBusy(int /*busy*/) {}
    // Refresh timer 288: (re)started with the period; restart kills it first.
    virtual void StartRefreshTimer(uint32_t /*periodMs*/) {}
    virtual void RestartRefreshTimer(uint32_t periodMs) { StartRefreshTimer(periodMs); }
    // The shown window becomes span seconds wide; its new start.
    virtual int32_t SetTimeSpan(uint32_t /*span*/) { return 0; }

    // Media range panel.
    virtual void FindRecordedTime(int /*command*/) {}
    virtual void UpdateMediaRange(int32_t /*t*/, bool /*toEnd*/) {}
    virtual void PostPlayTime(int32_t /*t*/, int /*flag*/) {}
    virtual void PostRangeChanged(bool /*loaded*/) {}
    // The shown window [start, end] and the play mark.
    virtual void GetShownWindow(int32_t& start, int32_t& end, int32_t& mark) { start = end = mark = 0; }
    virtual void SetPlayMark(int32_t /*t*/) {}
    virtual void ClearFilterArmed() {}

    // Video panes container.
    virtual void MarkIdlePanes(int32_t /*t*/, bool /*loading*/) {}
    virtual void ClearIdlePanes(int32_t /*t*/, int /*how*/) {}
    virtual void StartWaitTimer(int32_t /*t*/) {}
    virtual void StopWaitTimer() {}
    virtual void ShowLoading(int32_t /*t*/, bool /*loading*/) {}
    virtual uint32_t Slack() { return 7; }
    virtual void SetSlack(uint32_t /*seconds*/) {}
    // Copies what it keeps; the caller frees the frame.
    virtual void DispatchFrame(const tagVIDEOFRAME* /*frame*/) {}
    // Takes the batch over.
    virtual void DispatchFrameBatch(FrameBatchPtr batch);

    // Time search, time-span and disk panels.
    virtual void SetSearchTime(int32_t /*t*/) {}
    virtual void SetMediaRange(bool /*keep*/) {}
    virtual void ActivateTimeSpan(uint32_t /*span*/) {}
    virtual void ShowRange(int32_t /*from*/, int32_t /*to*/) {}
    virtual void UpdateHddStatus() {}
    virtual void ActivateDiskPanel() {}

    // Play control panel.
    virtual void EnableControls(bool /*on*/) {}
    virtual void SetAudioBlink(bool /*on*/) {}

    // Text list: takes the frame over.
    virtual void OnTextFrame(tagETCFRAME* frame);

    // Event log. PostLogClear ends with the thread's ClearLoadedLog.
    virtual void SetLogWindow(int32_t /*from*/, int32_t /*to*/) {}
    virtual void PostLogClear() {}
    virtual void PostLogRebuild() {}
    // Takes the block over; true on the last block of a log answer, with
    // the first and last record times loaded so far.
    virtual bool LoadLogBlock(tagETCFRAME* block, int32_t& first, int32_t& last);
};
