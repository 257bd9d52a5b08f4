// AVI export: the AVI writer (AVI_* functions: a RIFF AVI file with an
// "idx1" index, and a SAMI caption file beside it) and CAviWriter, which
// turns recorder frames and decoded sound into that file: it starts at the
// first key frame, fills time gaps with empty frames, stages sound into
// 16 KB chunks and adds a caption each second.
#pragma once

#include "framework/Framework.h"

#include <cstdint>
#include <string>
#include <vector>

#include "moravel/media/AviLayout.h"

struct avi_t {
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE caption = INVALID_HANDLE_VALUE;  // none when no caption file
    int mode = 0;                           // 0 writing
    int width = 0;
    int height = 0;
    double fps = 0;
    char compressor[4] = {};
    int audioChannels = 0;
    int audioRate = 0;
    int audioBits = 0;
    int audioFormat = 0;
    uint64_t audioBytes = 0;
    uint32_t videoFrames = 0;
    uint64_t position = 0;
    std::vector<uint8_t> index;  // 16-byte entries
    // Chunks collect here and go to the file in one write when this many
    // bytes are waiting (0: each chunk at once), and on close.
    size_t bufferBytes = 1024 * 1024;
    std::vector<uint8_t> pending;  // the bytes from pendingAt on
    uint64_t pendingAt = 0;
    bool writeFailed = false;      // a write failed: the file takes nothing more
    bool ended = false;            // finished at its last whole chunk after that failure
    uint64_t IndexEntries() const { return index.size() / kAviIndexEntrySize; }
};

// Each returns 0 on success and -1 on failure unless stated.
avi_t* AVI_open_output_file(const char* path, const char* captionPath);
int AVI_set_video(avi_t* avi, int width, int height, double framesPerSecond, const char* compressor);
int AVI_set_audio(avi_t* avi, int channels, int rate, int bits, int formatTag);
// One "00dc" chunk: the picture's length (little-endian u32), then the
// picture; an empty frame (size 0) is a chunk holding only a length of 0.
int AVI_write_frame(avi_t* avi, const void* data, uint32_t size, uint32_t flags);
int AVI_write_audio(avi_t* avi, const void* data, uint32_t size);
int AVI_write_caption(avi_t* avi, int startMs, const char* text, int length, bool korean);
int AVI_close_output_file(avi_t* avi);
// Finishes and frees the context; -1 when any step failed.
int AVI_close(avi_t* avi);

struct tagAVIFRAME {
    uint32_t size;              // payload bytes
    uint8_t keyFrame;
    const uint8_t* payload;     // without its integrity tag
    uint64_t timeMs;            // UTC seconds x 1000 + milliseconds
    int16_t biasMinutes;        // the recorder's time-zone bias
    uint8_t dst;                // daylight saving in effect
};

constexpr int kAviAudioStage = 16384;

class CAviWriter {
public:
    CAviWriter();
    ~CAviWriter();

    bool Open(const char* path, const char* captionPath, int width, int height, double framesPerSecond,
              const char* compressor, bool fillGaps, bool videoOn, bool audioOn, bool captionOn,
              bool secondLineOn);
    // Each returns false when the file could not take the data (a failed
    // write, or a chunk past the 2 GB cap); the export then reports failure.
    bool WriteVideo(tagAVIFRAME frame);
    bool WriteAudio(int bytes, const int16_t* pcm, uint64_t timeMs);
    void SetVideoFormat(int width, int height);
    bool Close();

    bool IsOpen() const { return m_pAvi != nullptr; }
    // Something written since Open was lost.
    bool HasFailed() const { return m_bFailed; }
    uint32_t VideoFrames() const { return m_nVideoFrames; }
    // New time bases started after jumps of the recorder's clock.
    int TimeBases() const { return m_nTimeBases; }

private:
    bool WriteCaption(const tagAVIFRAME& frame);
    bool Check(int result);
    void Reset();

    avi_t* m_pAvi = nullptr;
    std::vector<uint8_t> m_stage;
    int m_nStaged = 0;
    bool m_bVideo = false, m_bAudio = false, m_bCaption = false, m_bSecondLine = false, m_bFillGaps = false;
    bool m_bStarted = false;
    bool m_bFailed = false;
    double m_fps = 0;
    float m_msPerFrame = 0;
    char m_compressor[8] = {};
    bool m_bHaveFirstVideo = false;
    uint64_t m_firstVideoMs = 0;
    uint32_t m_nVideoFrames = 0;
    bool m_bHaveAudio = false;
    uint64_t m_firstAudioMs = 0, m_lastAudioMs = 0;
    int64_t m_lastCaptionSecond = -1;
    int64_t m_lastCaptionStart = -1;
    int m_nTimeBases = 0;
    std::string m_secondLine;
};
