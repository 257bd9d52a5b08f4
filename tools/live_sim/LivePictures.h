// Moving pictures for a simulated recorder's live channels: generated
// 352 x 240 MPEG-4 pictures, each channel a little apart from the others.
#pragma once

class CRecorderSim;

// Offers channels 1..CHANNELS live at FPS pictures a second, and a day of
// recording to play back from 1700000000. False when the pictures cannot
// be made.
bool ScriptLivePictures(CRecorderSim& sim, int channels, int fps);
