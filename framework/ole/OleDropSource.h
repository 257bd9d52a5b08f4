// COleDropSource: the side of an OLE drag that decides, while the drag
// runs, whether it goes on, drops or is cancelled, and what the cursor
// shows. The standard one drops when the mouse buttons are released and
// cancels on Escape. It belongs to whoever made it.
#pragma once

#include "framework/ole/OleInit.h"
#include "framework/window/CmdTarget.h"

class COleDropSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropSource)
public:
    COleDropSource();
    ~COleDropSource() override;

    // S_OK to go on, DRAGDROP_S_DROP or DRAGDROP_S_CANCEL.
    virtual SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState);
    virtual SCODE GiveFeedback(DROPEFFECT dropEffect);

    // The interface OLE sees (no reference added).
    LPDROPSOURCE GetDropSource();

private:
    class CDropSource;  // the IDropSource of this object
    CDropSource* m_pDropSource;
};
