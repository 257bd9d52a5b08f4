#include "framework/Framework.h"

#include "tessaly/pages/Page3NetworkVelkoDvr.h"

#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CPage3NetworkVelkoDvr, CTabbedSettingsPage)

namespace {
// The tabs in order: caption and panel template.
constexpr struct {
    UINT caption;
    UINT panel;
} kTabs[CPage3NetworkVelkoDvr::kTabCount] = {
    {IDS_TAB_NETWORK, IDD_PANEL_NET_ADDRESS}, {IDS_TAB_XDSL, IDD_PANEL_XDSL},
    {IDS_TAB_HTTP_PORT, IDD_PANEL_PORTS},     {IDS_TAB_COM_PORT, IDD_PANEL_COM_PORT},
    {IDS_TAB_DIAL_IN, IDD_PANEL_DIAL_IN},     {IDS_TAB_EMAIL, IDD_PANEL_NOTIFY},
};
enum { kTabDialIn = 4 };
}  // namespace

CPage3NetworkVelkoDvr::CPage3NetworkVelkoDvr() : CTabbedSettingsPage(IDD)
{
    for (int i = 0; i < kTabCount; ++i)
        m_panels[i] = std::make_unique<CSettingsPanel>(kTabs[i].panel);
    m_pDialUp = std::make_unique<CSettingsPanel>(IDD_PANEL_DIAL_UP);
}

CPage3NetworkVelkoDvr::~CPage3NetworkVelkoDvr() = default;

void CPage3NetworkVelkoDvr::InsertTabs()
{
    UINT captions[kTabCount];
    for (int i = 0; i < kTabCount; ++i)
        captions[i] = kTabs[i].caption;
    CTabbedSettingsPage::InsertTabs(captions, kTabCount);
}

BOOL CPage3NetworkVelkoDvr::OnInitDialog()
{
    CTabbedSettingsPage::OnInitDialog();
    InsertTabs();
    // Created in the order 342, 343, 345, 346, 347, 348, 336.
    for (int i = 0; i < kTabCount; ++i) {
        AddPanel(m_panels[i].get());
        if (i == kTabDialIn)
            AddPanel(m_pDialUp.get(), false);
    }
    SelectTab(0);
    return TRUE;
}
