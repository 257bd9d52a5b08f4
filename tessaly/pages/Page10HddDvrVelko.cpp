#include "framework/Framework.h"

#include "tessaly/pages/Page10HddDvrVelko.h"

#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CPage10HddDvrVelko, CSettingsPage)

CPage10HddDvrVelko::CPage10HddDvrVelko() : CSettingsPage(IDD) {}

CPage10HddDvrVelko::~CPage10HddDvrVelko() = default;

