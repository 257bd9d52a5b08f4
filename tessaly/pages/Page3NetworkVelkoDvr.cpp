#include "framework/Framework.h"

#include "tessaly/pages/Page3NetworkVelkoDvr.h"

#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CPage3NetworkVelkoDvr, CSettingsPage)

CPage3NetworkVelkoDvr::CPage3NetworkVelkoDvr() : CSettingsPage(IDD) {}

CPage3NetworkVelkoDvr::~CPage3NetworkVelkoDvr() = default;

