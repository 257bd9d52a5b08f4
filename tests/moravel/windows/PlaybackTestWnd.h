// Test stand-ins around the playback program's main window: titled
// top-level windows that record the text commands they receive, the main
// window with its operator's side replaced, and a fixture that puts it in
// the program's frame.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/MainFrame.h"
#include "moravel/windows/PlaybackApp.h"
#include "moravel/windows/PlaybackMainWnd.h"
#include "moravel/windows/SiteInfo.h"
#include "support/Gtest.h"
#include "support/TitledWnd.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The main window with the operator's side replaced: every message box is
// recorded and answered from a list (No when the list is empty), the
// dialogs answer as the test says.
class CTestMainWnd : public CPlaybackMainWnd {
public:
    std::vector<std::string> m_boxes;
    std::vector<UINT> m_boxTypes;
    std::vector<int> m_answers;
    // Called with each message while it is up, before it is answered.
    std::function<void(const std::string&)> m_onBox;
    bool m_bPickerAnswer = false;
    int m_nPickerRuns = 0;
    // Fills the chosen site when the picker answers OK.
    std::function<void(CItemInfo&)> m_pick;
    bool m_bDialOutAnswer = false;
    bool m_bRealDialOut = false;  // the program's own dial-out dialog
    std::vector<std::string> m_dialOuts;  // "user/password/phone"
    bool m_bArchivePasswordAnswer = false;
    CString m_strArchivePassword;
    int m_nArchivePasswordRuns = 0;
    // The recorder entry dialog: false cancels; the function may edit the record.
    std::function<bool(tagDVrInfo&, int)> m_entry;
    std::vector<int> m_entryModes;
    std::vector<std::string> m_started;  // programs asked to start
    bool m_bStartAnswer = false;
    std::function<CPBNetCtrl*()> m_newNetCtrl;

    void SetThreadStartWait(DWORD ms) { m_nThreadStartWaitMs = ms; }

protected:
    int ShowMessage(const CString& text, UINT type) override;
    bool RunSitePicker(CItemInfo& item) override;
    bool RunDialOut(const char* user, const char* password, const char* phone) override;
    bool RunArchivePassword(CString& password) override;
    bool RunDvrEntry(tagDVrInfo& record, int mode) override;
    bool StartProgram(const CString& path) override;
    CPBNetCtrl* NewNetCtrl() override;
    // No site file is touched: no hidden picker.
    CSel2Dlg* OpenHiddenSitePicker() override { return nullptr; }
};

// The new records of the site-change notices a window received.
std::vector<tagDVrSiteInfo> SiteNotices(const CTitledWnd& window);

class PlaybackFrame : public ::testing::Test {
protected:
    void SetUp() override;
    void Open();
    void TearDown() override;

    LRESULT Send(CWnd* sender, DWORD kind, const void* data, DWORD size);
    void SendText(CWnd* sender, const std::string& text);

    CTestMainWnd* view = nullptr;
    CMainFrame* frame = nullptr;
};
