/*
 * Binds the page to its dialog template and supplies its run-time class; behaviour comes from
 * CSettingsPage.
 */
#include "framework/Framework.h"

#include "tessaly/pages/Page16Event.h"

#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CPage16Event, CSettingsPage)

CPage16Event::CPage16Event() : CSettingsPage(IDD) {}

CPage16Event::~CPage16Event() = default;

