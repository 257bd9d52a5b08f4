// CConfigApp: the configuration program. It runs as one instance (the
// file "config.pid" in the working folder), takes its texts from the
// language module "Kordim.dll" when there is one, and makes the frame
// with its two panes through the single-document template.
#pragma once

#include "framework/Framework.h"

class CConfigApp : public CWinApp {
public:
    CConfigApp();

    BOOL InitInstance() override;

    // The settings the program takes at start-up: the recorders' frame-tag
    // constant, before the camera page's video window checks a frame.
    static void ReadSettings();

    // The language module, when one was loaded.
    HMODULE GetLanguageModule() const { return m_hLanguage; }

protected:
    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()

    HMODULE m_hLanguage = nullptr;
};
