/*
 * Stands in for the operator so the playback main window can run unattended in a test. Prompts and
 * dialogs that the window would raise are logged or counted, then answered from values the test
 * has set on the view. A test calls Open, scripts those answers and feeds the frame WM_COPYDATA
 * messages. In the other direction, SiteNotices decodes what a titled window received.
 */
#include "framework/Framework.h"

#include "PlaybackTestWnd.h"

#include "moravel/windows/SiteChange.h"

std::vector<tagDVrSiteInfo> SiteNotices(const CTitledWnd& window)
{
    std::vector<tagDVrSiteInfo> notices;
    for (const CTitledWnd::Data& d : window.m_data) {
        // Rebuilds the message from its stored bytes so that ReadSiteChangeNotice can parse it;
        // messages it turns down are skipped.
        COPYDATASTRUCT copy = {d.kind, static_cast<DWORD>(d.bytes.size()), const_cast<uint8_t*>(d.bytes.data())};
        tagDVrSiteInfo oldInfo, newInfo;
        if (ReadSiteChangeNotice(&copy, oldInfo, newInfo))
            notices.push_back(newInfo);
    }
    return notices;
}

int CTestMainWnd::ShowMessage(const CString& text, UINT type)
{
    m_boxes.emplace_back(static_cast<LPCSTR>(text));
    m_boxTypes.push_back(type);
    // The hook runs before the answer list is read, so it can still push the answer for this box.
    // With one IDYES queued, the first box gets IDYES and the next IDNO.
    if (m_onBox)
        m_onBox(m_boxes.back());
    if (m_answers.empty())
        return IDNO;
    const int answer = m_answers.front();
    m_answers.erase(m_answers.begin());
    return answer;
}

bool CTestMainWnd::RunSitePicker(CItemInfo& item)
{
    ++m_nPickerRuns;
    if (m_bPickerAnswer && m_pick)
        m_pick(item);
    return m_bPickerAnswer;
}

bool CTestMainWnd::RunDialOut(const char* user, const char* password, const char* phone)
{
    m_dialOuts.push_back(std::string(user) + "/" + password + "/" + phone);
    if (m_bRealDialOut)
        return CPlaybackMainWnd::RunDialOut(user, password, phone);
    return m_bDialOutAnswer;
}

bool CTestMainWnd::RunArchivePassword(CString& password)
{
    ++m_nArchivePasswordRuns;
    password = m_strArchivePassword;
    return m_bArchivePasswordAnswer;
}

bool CTestMainWnd::RunDvrEntry(tagDVrInfo& record, int mode)
{
    m_entryModes.push_back(mode);
    return m_entry ? m_entry(record, mode) : false;
}

bool CTestMainWnd::StartProgram(const CString& path)
{
    m_started.emplace_back(static_cast<LPCSTR>(path));
    return m_bStartAnswer;
}

CPBNetCtrl* CTestMainWnd::NewNetCtrl()
{
    return m_newNetCtrl ? m_newNetCtrl() : CPlaybackMainWnd::NewNetCtrl();
}

void PlaybackFrame::SetUp()
{
    // These globals outlive a test, so they are cleared before Open builds the window.
    g_bAutoLogin = false;
    g_bOpenArchive = false;
    g_bMaximized = false;
    std::memset(g_szLaunchText, 0, sizeof(g_szLaunchText));
}

void PlaybackFrame::Open()
{
    view = new CTestMainWnd;
    // The frame owns the view from here on; the fixture's pointer is only borrowed.
    frame = new CMainFrame(std::unique_ptr<CFrameContent>(view), kPlaybackFrameLook);
    ASSERT_TRUE(frame->CreateFrame("playback frame test"));
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
}

void PlaybackFrame::TearDown()
{
    if (frame) {
        // The test may have closed the window already, but the frame object still has to be
        // deleted.
        if (frame->m_hWnd)
            frame->DestroyWindow();
        delete frame;  // and its main window
    }
    EXPECT_EQ(g_pMainWnd, nullptr);
}

LRESULT PlaybackFrame::Send(CWnd* sender, DWORD kind, const void* data, DWORD size)
{
    COPYDATASTRUCT copy = {kind, size, const_cast<void*>(data)};
    // SendMessage returns only after the message is handled, so the stack structure stays valid
    // throughout.
    return ::SendMessageA(frame->m_hWnd, WM_COPYDATA, reinterpret_cast<WPARAM>(sender ? sender->m_hWnd : nullptr),
                          reinterpret_cast<LPARAM>(&copy));
}

void PlaybackFrame::SendText(CWnd* sender, const std::string& text)
{
    // The full zero-filled block is sent, so text of up to 1023 bytes arrives terminated.
    char buffer[1024] = {};
    std::memcpy(buffer, text.data(), text.size());
    Send(sender, COPYDATA_COMMAND, buffer, sizeof(buffer));
}
