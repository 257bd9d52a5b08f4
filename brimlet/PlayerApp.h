// The archive playback program's application object.
#pragma once

#include "framework/Framework.h"

class CMainFrame;

// The archive named on a command line (the part after the program's name):
// the first argument that is not a switch ("-..." or "/..."); empty when
// there is none.
CString FirstFileArgument(LPCSTR commandLine);

class CPlayerApp : public CWinApp {
public:
    CPlayerApp();
    BOOL InitInstance() override;
    int ExitInstance() override;

protected:
    // Windows Sockets through the framework.
    virtual BOOL StartSockets();

    CMainFrame* m_pFrame = nullptr;
};
