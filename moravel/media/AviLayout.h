// Byte layout of the AVI files this system writes (RIFF AVI with an "idx1"
// index; MPEG-4 video "00dc", PCM audio "01wb") and of the SAMI caption
// file beside them, with the time arithmetic of the AVI export.
//
// File: 2048-byte header area (written last) | chunks from 2048 | idx1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kAviHeaderAreaSize = 2048;
constexpr uint64_t kAviMoviListOffset = 2036;
constexpr uint64_t kAviSizeCap = 2000000000;  // file, index and header stay below this
constexpr int kAviIndexEntrySize = 16;
constexpr uint32_t kAviKeyFrameFlag = 0x10;

struct AviLayoutInfo {
    int width = 0;
    int height = 0;
    double framesPerSecond = 0;
    char compressor[4] = {};
    int audioChannels = 0;
    int audioRate = 0;
    int audioBits = 0;
    int audioFormatTag = 0;
    uint64_t audioBytes = 0;    // 0: no audio stream
    uint32_t videoFrames = 0;
    uint64_t moviEnd = 0;       // end of the last chunk
    uint64_t fileSize = 0;      // with the index
    bool indexWritten = true;
};

uint32_t AviMicrosecondsPerFrame(double framesPerSecond);
int AviBlockAlign(int bits, int channels);

// Fills the 2048-byte header area: RIFF, hdrl with avih and one or two
// stream lists, JUNK up to 2036, and the head of the movi list.
void BuildAviHeaderArea(const AviLayoutInfo& info, uint8_t out[kAviHeaderAreaSize]);

// Whether a chunk of `size` data bytes may still be added at `position`
// with `indexEntries` entries already collected.
bool AviChunkFits(uint64_t position, uint64_t indexEntries, uint64_t size);

void PackAviChunkHeader(const char code[4], uint32_t size, uint8_t out[8]);
void PackAviIndexEntry(const char code[4], uint32_t flags, uint32_t position, uint32_t size, uint8_t out[16]);

// SAMI caption file: the head written at creation, one caption (with the
// blank caption that ends the previous one when startMs > 0), the foot.
const std::string& SamiHead();
const char* SamiFoot();
std::string FormatSamiCaption(int startMs, const char* captionClass, const char* text);

// Empty frames to write before a frame at timeMs so that it lands in its
// own frame slot counted from the first frame.
int AviGapFrames(uint64_t timeMs, uint64_t firstVideoMs, float msPerFrame, uint32_t framesWritten);

// A gap in the recorder's clock is filled with empty frames up to this
// long; a frame further from its slot than this (the clock was set forward
// or back) starts a new time base instead, from the next slot: a clock set
// a day forward would otherwise fill the file with millions of empty frames.
constexpr uint64_t kAviMostFilledGapMs = 5000;

// Whether a frame at timeMs lies more than kAviMostFilledGapMs from the slot
// after the framesWritten frames, before or after it.
bool AviClockJumped(uint64_t timeMs, uint64_t firstVideoMs, float msPerFrame, uint32_t framesWritten);
// The first frame's time of a new time base on which a frame at timeMs
// takes the slot after the framesWritten frames.
uint64_t AviRebasedFirstMs(uint64_t timeMs, float msPerFrame, uint32_t framesWritten);

// Silent samples (8000 Hz) before the first audio block at blockMs when the
// video started at firstVideoMs; 0 when the audio is not later.
int64_t AviAudioGapSamples(uint64_t blockMs, uint64_t firstVideoMs);
