// The archive player's windows seen from outside its process, as the
// program tests find them on the screen: the frame's view, control panel
// and video dialog, what the screen shows of a window, and the pictures
// the sample archives hold, decoded here to compare with.
#pragma once

#include "framework/Framework.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr DWORD kGuardMs = 60000;  // a bound for a broken program, not a speed check
constexpr int kWidth = 352;
constexpr int kHeight = 240;

// Polls the condition every 20 ms until it holds or the bound passes.
bool WaitFor(const std::function<bool()>& done, DWORD bound = kGuardMs);

std::string WindowText(HWND w);
std::string ClassName(HWND w);

// The main frame's view, and the view's video dialog and control panel.
HWND View(HWND frame);
HWND FindVideo(HWND frame);
HWND FindPanel(HWND frame);
bool Enabled(HWND panel, int id);
// The text a control shows (the skinned labels keep it as their window
// text).
std::string ControlText(HWND parent, int id);

// What the screen shows in the window's client area, 0x00RRGGBB top-down.
std::vector<DWORD> CaptureScreen(HWND w, int& width, int& height);

// Pictures first..last of a channel as the sample archive holds them,
// decoded here: bottom-up BGR rows. `first` must be a key frame.
std::vector<std::vector<uint8_t>> DecodedPictures(int channel, int first, int last, int keyInterval);

// How many points of a grid over the picture (above the caption) match
// the reference within a tolerance per colour channel.
int MatchingPoints(const std::vector<DWORD>& shown, int width, int height, const std::vector<uint8_t>& reference,
                   int& total);

// Which of the references the video dialog shows (every grid point
// matching), or -1.
int ShownPicture(HWND video, const std::vector<std::vector<uint8_t>>& references);
