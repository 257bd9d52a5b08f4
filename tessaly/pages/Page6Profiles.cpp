#include "framework/Framework.h"

#include "tessaly/pages/Page6Profiles.h"

#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CPage6Profiles, CSettingsPage)

CPage6Profiles::CPage6Profiles() : CSettingsPage(IDD) {}

CPage6Profiles::~CPage6Profiles() = default;

