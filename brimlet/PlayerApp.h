// The archive playback program's application object.
#pragma once

#include "framework/Framework.h"

class CMainFrame;

class CPlayerApp : public CWinApp {
public:
    CPlayerApp();
    BOOL InitInstance() override;
    int ExitInstance() override;

protected:
    CMainFrame* m_pFrame = nullptr;
};
