/*
 * Keeps a settings page's own copy of the session password from SetConfigView until the destructor
 * wipes it.
 */
#include "framework/Framework.h"

#include "tessaly/pages/Page5ChannelDVR.h"

#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CPage5ChannelDVR, CSettingsPage)

CPage5ChannelDVR::CPage5ChannelDVR() : CSettingsPage(IDD) {}

CPage5ChannelDVR::~CPage5ChannelDVR()
{
    // Unlike memset, SecureZeroMemory is not optimized away just before the object dies.
    SecureZeroMemory(m_szPassword, sizeof(m_szPassword));
}

void CPage5ChannelDVR::SetConfigView(CConfigView* view)
{
    m_pConfigView = view;
    std::memset(m_szPassword, 0, sizeof(m_szPassword));
    std::strncpy(m_szPassword, g_SessionPassword, sizeof(m_szPassword) - 1);
}
