// A still picture as a bitmap file: the picture with channel, time and
// event captions, and a white memo band below it.
#pragma once

#include "framework/Framework.h"

#include <cstdint>

struct tagSnapshot {
    const uint8_t* picture = nullptr;  // bottom-up 24-bit BGR rows, 352 wide
    int width = 352;
    int height = 240;
    int channel = 1;
    const char* title = nullptr;       // the top caption; null: "Channel %d"
    const char* timeText = "";
    const char* eventText = "";        // empty: no event caption
    const char* memo = "";
};

// "CH%d_%02d%02d_%02d%02d%02d" of the channel and the (biased) time.
CString SnapshotFileName(int channel, int64_t localSeconds);

// Composes the picture (width x height + 20) and writes it as a 24-bit
// BMP. False when the file cannot be written: the caller tells the operator.
bool WriteSnapshot(const char* path, const tagSnapshot& shot);
