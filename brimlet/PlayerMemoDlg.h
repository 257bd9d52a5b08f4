// The archive player's memo dialog: the shared memo dialog on the player's
// own template, with its texts.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/MemoDlg.h"

class CPlayerMemoDlg : public CMemoDlg {
public:
    CPlayerMemoDlg();

protected:
    void SetTexts() override;
};
