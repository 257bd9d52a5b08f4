#include "framework/Framework.h"

#include "tessaly/pages/Page1CamInfo.h"

#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CPage1CamInfo, CSettingsPage)

CPage1CamInfo::CPage1CamInfo() : CSettingsPage(IDD) {}

CPage1CamInfo::~CPage1CamInfo() = default;

