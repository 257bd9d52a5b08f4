/*
 * Constructs the page on its dialog template and adds nothing of its own to the cycle inherited
 * from CSettingsPage.
 */
#include "framework/Framework.h"

#include "tessaly/pages/Page9SecurityVelko.h"

#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CPage9SecurityVelko, CSettingsPage)

CPage9SecurityVelko::CPage9SecurityVelko() : CSettingsPage(IDD) {}

CPage9SecurityVelko::~CPage9SecurityVelko() = default;

