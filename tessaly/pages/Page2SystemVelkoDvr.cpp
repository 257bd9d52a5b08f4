#include "framework/Framework.h"

#include "tessaly/pages/Page2SystemVelkoDvr.h"

#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CPage2SystemVelkoDvr, CSettingsPage)

CPage2SystemVelkoDvr::CPage2SystemVelkoDvr() : CSettingsPage(IDD) {}

CPage2SystemVelkoDvr::~CPage2SystemVelkoDvr() = default;

