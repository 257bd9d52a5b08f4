// What the video panes, their container and the Mini Viewer need of the
// playback program's main window: the network thread's state, the panels
// they tell about the selected pane and the play time, and the process-wide
// display settings. The main window implements it; tests give a stand-in.
// Calls come from the user-interface thread and from the thread that
// delivers frames; an implementation posts where a call must end on the
// user-interface thread.
#pragma once

#include <cstdint>
#include <memory>

class CMiniViewerWnd;
class CWnd;

class IVideoPanesHost {
public:
    virtual ~IVideoPanesHost() = default;

    // The main window and its window exist.
    virtual bool IsMainWindowUp() { return true; }
    virtual bool HasNetThread() { return false; }
    // The network thread plays forward or backward (play command 1 or 17).
    virtual bool IsPlaying() { return false; }
    virtual bool IsDialOut() { return false; }
    // Whether the Mini Viewer's rectangle of that pane is a zoom.
    virtual bool PaneZoomFlag(int /*pane*/) { return false; }
    virtual CMiniViewerWnd* MiniViewer() { return nullptr; }
    // "DisplayMode": 0 draws through GDI, otherwise through DirectDraw.
    virtual int DisplayMode() { return 1; }
    // Alt+1's diagnostic line.
    virtual bool Diagnostics() { return false; }

    virtual void EnablePanels(bool /*on*/) {}
    virtual void ShowInMiniViewer(int /*pane*/) {}
    // The channel bar's button: 1..4 a pane's channel, 5 All.
    virtual void MarkChannelButton(int /*button*/) {}
    virtual void SetAudioChannel(int /*channel*/) {}
    virtual void SelectChannel(int /*channel*/) {}
    virtual void SelectAllChannels() {}
    // The network thread's current time, and the play time posted to the
    // media range panel with its tolerance.
    virtual void SetCurrentTime(int32_t /*t*/) {}
    virtual void PostPlayTime(int32_t /*t*/, int /*tolerance*/) {}

    // The main window, parent of the still picture's file dialog.
    virtual CWnd* MainWindow() { return nullptr; }
    // The text input recorded nearest to a picture (the text list's
    // FindText), or null.
    virtual std::unique_ptr<char[]> FindText(double /*t*/, uint8_t /*channel*/) { return nullptr; }
};
