// The one window that fills a viewer program's main frame (CMainFrame):
// the frame creates it as its pane and tells it what happens to the frame.
#pragma once

#include "framework/Framework.h"

class CFrameContent {
public:
    virtual ~CFrameContent() = default;

    // Creates the window as the frame's first pane; FALSE fails the frame.
    virtual BOOL CreateContent(CFrameWnd* frame) = 0;
    // The window, once created.
    virtual CWnd* ContentWnd() = 0;
    // The frame moved on the screen.
    virtual void OnFrameMoved() {}
    // The content shows the whole screen: the frame's window region then
    // keeps its edge too.
    virtual bool IsFullScreen() const { return false; }
    // A WM_COPYDATA reached the frame; sender is the sender's window
    // (wParam), possibly null.
    virtual void OnFrameCopyData(CWnd* sender, const COPYDATASTRUCT* data)
    {
        (void)sender;
        (void)data;
    }
};
