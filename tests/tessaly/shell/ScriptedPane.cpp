/*
 * Plays the left pane in tests of the configuration view. What the view asks through CCamSelPane
 * is written to calls in order, where a test looks it up with Called; IsIpInUse also answers from
 * a set the test fills. In the other direction Notify sends the view a device notice, and
 * ResDiscoverProc passes on the discovery answer for the address last given to WatchAddress.
 * OnCreate sets up the socket, and a test reaches the pane through Current.
 */
#include "framework/Framework.h"

#include "tests/tessaly/shell/ScriptedPane.h"

#include "tessaly/shell/ConfigView.h"
#include "tessaly/shell/MainFrame.h"

#include <cstdio>

IMPLEMENT_DYNCREATE(CScriptedPane, CView)

BEGIN_MESSAGE_MAP(CScriptedPane, CView)
    ON_WM_CREATE()
END_MESSAGE_MAP()

namespace {

CScriptedPane* g_current = nullptr;

std::string Dotted(uint32_t a)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return text;
}

}  // namespace

CScriptedPane::CScriptedPane()
{
    g_current = this;
}

CScriptedPane::~CScriptedPane()
{
    // A newer pane may have taken the place already, and its pointer must survive the end of an
    // older one.
    if (g_current == this)
        g_current = nullptr;
}

CScriptedPane* CScriptedPane::Current()
{
    return g_current;
}

int CScriptedPane::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CView::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_socket.Init(this);
    m_bSocket = true;
    return 0;
}

void CScriptedPane::UseResponder(uint16_t port, const char* broadcastAddress)
{
    m_socket.SetDiscoveryPort(port);
    m_socket.SetDestination(broadcastAddress);
    // Undoes an earlier DropSocket, so GetMsgSocket hands the socket out again.
    m_bSocket = true;
}

LRESULT CScriptedPane::Notify(UINT message, WPARAM flag, const DVR_SELECT_INFO* record)
{
    CMainFrame* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    CConfigView* view = frame ? frame->GetConfigView() : nullptr;
    if (!view)
        return 0;
    // Lent as the device tree lends it: a zeroed heap copy, freed after.
    DVR_SELECT_INFO* copy = nullptr;
    if (record) {
        copy = new DVR_SELECT_INFO();
        *copy = *record;
    }
    // SendMessage returns only when the view has handled the notice, so the copy can be freed
    // right after. A null record goes out as lParam 0.
    const LRESULT result = view->SendMessage(message, flag, reinterpret_cast<LPARAM>(copy));
    delete copy;
    return result;
}

bool CScriptedPane::Called(const std::string& prefix) const
{
    // The match is on text alone: "SavePassword(2" finds slot 21 as well as slot 2, and an empty
    // prefix finds any recorded call.
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

bool CScriptedPane::IsIpInUse(uint32_t address)
{
    calls.push_back("IsIpInUse(" + Dotted(address) + ")");
    return addressesInUse.count(address) != 0;
}

void CScriptedPane::WatchAddress(CConfigView* view, uint32_t address)
{
    calls.push_back(view ? "WatchAddress(" + Dotted(address) + ")" : "WatchAddress(none)");
    m_pWatchView = view;
    // Only one watch is kept: a new one replaces the last, and a null view ends it.
    m_nWatch = view ? address : 0;
}

void CScriptedPane::ExpectNewAddress(uint32_t address, bool broadcast)
{
    calls.push_back("ExpectNewAddress(" + Dotted(address) + (broadcast ? ",1)" : ",0)"));
}

void CScriptedPane::RefreshDiscovery()
{
    calls.push_back("RefreshDiscovery()");
}

void CScriptedPane::SavePassword(int slot, const char*, bool save)
{
    // The password itself is not recorded.
    calls.push_back("SavePassword(" + std::to_string(slot) + (save ? ",1)" : ",0)"));
}

void CScriptedPane::SetSelectedPorts(int playbackPort, int livePort, int settingsPort)
{
    calls.push_back("SetSelectedPorts(" + std::to_string(playbackPort) + "," + std::to_string(livePort) + "," +
                    std::to_string(settingsPort) + ")");
}

void CScriptedPane::SetSelectedConnected(bool connected)
{
    calls.push_back(connected ? "SetSelectedConnected(1)" : "SetSelectedConnected(0)");
}

void CScriptedPane::SetSelectedName(const char name[32])
{
    // The 32 bytes may be full with no terminating zero, so the length is bounded.
    calls.push_back("SetSelectedName(" + std::string(name, strnlen(name, 32)) + ")");
}

void CScriptedPane::SetLastCam(int slot, const char*, const uint8_t*)
{
    calls.push_back("SetLastCam(" + std::to_string(slot) + ")");
}

void CScriptedPane::ClearLastCamPending()
{
    calls.push_back("ClearLastCamPending()");
}

void CScriptedPane::OnCopyDataSite(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo)
{
    calls.push_back("OnCopyDataSite()");
    siteNotices.push_back(oldInfo);
    siteNotices.push_back(newInfo);
}

void CScriptedPane::ResDiscoverProc(const RES_DISCOVER_IVREL* answer)
{
    if (!answer || !m_pWatchView || answer->address != m_nWatch)
        return;
    CConfigView* view = m_pWatchView;
    // The watch is cleared before the call, so the view can set a new one from inside
    // OnAddressChanged without losing it, and a repeated answer is dropped.
    m_pWatchView = nullptr;
    m_nWatch = 0;
    view->OnAddressChanged(answer);
}
