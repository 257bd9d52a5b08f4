// A recorder's live text input: every text frame becomes a text record
// for the event panel.
#pragma once

#include "framework/Framework.h"

#include "quillon/StreamNetCtrl.h"

class CTextNetCtrl : public CStreamNetCtrl {
public:
    explicit CTextNetCtrl(CWnd* owner);

protected:
    void OnStreamFrame(tagETCFRAME* frame) override;
};
