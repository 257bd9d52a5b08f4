// Writes a sample archive of generated media through CArchiveFile: video
// of several channels (MPEG-4 from xvidcore, with integrity tags), ADPCM
// sound on channel 1, a text frame every 5 seconds and log records.
#pragma once

#include <cstdint>

struct SampleArchiveSpec {
    uint32_t startTime = 1700000000;  // UTC seconds of the first frame
    int seconds = 60;
    int channels = 2;
    int framesPerSecond = 10;
    int keyInterval = 10;             // frames per GOP
    bool audio = true;
    bool text = true;
    bool log = true;
    const char* password = nullptr;
    int timeZoneIndex = 0;
    int dstFlag = 0;
    bool videoMark = false;           // stream-key bit 9 on video, as recorders set it
};

// Returns 0, or the archive's error code, or -1 when writing failed.
int WriteSampleArchive(const char* folder, const char* name, const SampleArchiveSpec& spec);
