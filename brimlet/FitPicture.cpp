#include "brimlet/FitPicture.h"

void FitPicture(int w, int h, int& width, int& height)
{
    int aw = w - 44;
    int ah = h - 126;
    // In whole numbers: 352 wide must give exactly 240 high.
    if (aw * 240 <= ah * 352) {
        width = aw;
        height = aw * 240 / 352;
    } else {
        height = ah;
        width = ah * 352 / 240;
    }
}
