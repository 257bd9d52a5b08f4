// The screen's size for a window that draws many pictures a second: asking
// the system each time costs more than drawing a picture under Wine, so the
// size is kept and read again at most twice a second (a display change
// shows within half a second; a child window never hears of it itself).
#pragma once

#include "framework/Framework.h"

class CScreenSize {
public:
    // The kept size, read again when half a second has passed.
    void Get(int& width, int& height);
    // Reads it now (at creation, or when the owner hears of a change).
    void Renew();

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    DWORD m_nReadAt = 0;
    bool m_bRead = false;
};
