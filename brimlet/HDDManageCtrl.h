// The thread of the archive player's authenticity check: the playback
// program's job thread in check mode, showing the archive player's check
// dialog as its main window, so that a long check never holds up the
// player's own windows. It ends when the dialog is destroyed.
#pragma once

#include "framework/Framework.h"

#include "brimlet/AuthenticityDlg.h"
#include "moravel/media/HDDManageCtrl.h"

#include <memory>

namespace brimlet {

class CHDDManageCtrl : public ::CHDDManageCtrl {
    DECLARE_DYNAMIC(CHDDManageCtrl)
public:
    // Created suspended; the creator resumes it.
    CHDDManageCtrl(const tagJobSource& source, std::shared_ptr<tagJobLink> link);

protected:
    CDialog* MakeDialog() override;
};

}  // namespace brimlet
