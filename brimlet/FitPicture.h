// Picture size of the archive player's main view: the recorder's 352:240
// ratio fitted into the area the skin leaves free.
#pragma once

void FitPicture(int clientWidth, int clientHeight, int& width, int& height);
