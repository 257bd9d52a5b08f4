#include "framework/Framework.h"

#include "tessaly/pages/Page8ScheduleDvrVelko.h"

#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CPage8ScheduleDvrVelko, CSettingsPage)

CPage8ScheduleDvrVelko::CPage8ScheduleDvrVelko() : CSettingsPage(IDD) {}

CPage8ScheduleDvrVelko::~CPage8ScheduleDvrVelko() = default;

void CPage8ScheduleDvrVelko::SetConfigView(CConfigView* view, const void* extra)
{
    m_pConfigView = view;
    if (extra)
        std::memcpy(m_extra, extra, sizeof(m_extra));
}
