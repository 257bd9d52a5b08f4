#include "framework/Framework.h"

#include "moravel/media/AviWriter.h"

#include <algorithm>
#include <cstring>

#include "moravel/windows/DateTimeText.h"
#include "protocol/ByteWriter.h"

namespace {

bool WriteAt(HANDLE file, uint64_t position, const void* data, uint32_t size, DWORD* written = nullptr)
{
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(position);
    if (written)
        *written = 0;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        return false;
    DWORD done = 0;
    const bool ok = size == 0 || (WriteFile(file, data, size, &done, nullptr) && done == size);
    if (written)
        *written = done;
    return ok;
}

bool Append(HANDLE file, const std::string& text)
{
    DWORD done = 0;
    return SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
           WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) && done == text.size();
}

HANDLE CreateOutput(const char* path)
{
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The index, the header area over the first 2048 bytes, and the file cut
// at the end of what was written; -1 when the header could not be written.
int FinishAvi(avi_t* avi)
{
    const uint64_t moviEnd = avi->position;
    uint8_t head[8];
    PackAviChunkHeader("idx1", static_cast<uint32_t>(avi->index.size()), head);
    const bool indexOk = WriteAt(avi->file, avi->position, head, sizeof(head)) &&
                         WriteAt(avi->file, avi->position + 8, avi->index.data(), static_cast<uint32_t>(avi->index.size()));
    if (indexOk)
        avi->position += 8 + avi->index.size();

    AviLayoutInfo info;
    info.width = avi->width;
    info.height = avi->height;
    info.framesPerSecond = avi->fps;
    std::memcpy(info.compressor, avi->compressor, 4);
    info.audioChannels = avi->audioChannels;
    info.audioRate = avi->audioRate;
    info.audioBits = avi->audioBits;
    info.audioFormatTag = avi->audioFormat;
    info.audioBytes = avi->audioBytes;
    info.videoFrames = avi->videoFrames;
    info.moviEnd = moviEnd;
    info.fileSize = avi->position;
    info.indexWritten = indexOk;
    uint8_t area[kAviHeaderAreaSize];
    BuildAviHeaderArea(info, area);
    if (!WriteAt(avi->file, 0, area, sizeof(area)))
        return -1;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(avi->position);
    if (!SetFilePointerEx(avi->file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(avi->file))
        return -1;
    return indexOk ? 0 : -1;
}

// A write failed (a full disk): the chunks that reached the file whole stay,
// the rest is cut off, and the file is finished at once (with its index
// when there is room for it, else without), so that what was written
// plays. Nothing more is written to it.
void EndAtWholeChunks(avi_t* avi, uint64_t writtenEnd)
{
    auto word = [&](size_t entry, size_t field) {
        const uint8_t* p = &avi->index[entry * kAviIndexEntrySize + field * 4];
        return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    };
    auto chunkEnd = [&](size_t entry) {
        const uint64_t size = word(entry, 3);
        return uint64_t(word(entry, 2)) + 8 + size + (size & 1);
    };
    // The chunks wholly written, less the newest ones as far as the index
    // needs their room: the disk had room for as much as the file reached.
    LARGE_INTEGER reached = {};
    const uint64_t room = std::max<uint64_t>(
        writtenEnd, GetFileSizeEx(avi->file, &reached) ? static_cast<uint64_t>(reached.QuadPart) : 0);
    size_t keep = static_cast<size_t>(avi->IndexEntries());
    while (keep > 0 && (chunkEnd(keep - 1) > writtenEnd || chunkEnd(keep - 1) + 8 + keep * kAviIndexEntrySize > room))
        --keep;
    avi->index.resize(keep * kAviIndexEntrySize);
    avi->videoFrames = 0;
    avi->audioBytes = 0;
    for (size_t i = 0; i < keep; ++i) {
        const uint8_t* code = &avi->index[i * kAviIndexEntrySize];
        if (std::memcmp(code, "00dc", 4) == 0)
            ++avi->videoFrames;
        else if (std::memcmp(code, "01wb", 4) == 0)
            avi->audioBytes += word(i, 3);
    }
    avi->position = keep ? chunkEnd(keep - 1) : kAviHeaderAreaSize;
    avi->pending.clear();
    avi->writeFailed = true;
    avi->ended = true;
    FinishAvi(avi);
}

// Writes the waiting chunks. A failed write ends the file at its last whole
// chunk, so every later write and the close fail too.
bool FlushPending(avi_t* avi)
{
    if (avi->writeFailed)
        return false;
    if (avi->pending.empty())
        return true;
    DWORD done = 0;
    const bool ok = WriteAt(avi->file, avi->pendingAt, avi->pending.data(), static_cast<uint32_t>(avi->pending.size()),
                            &done);
    if (!ok) {
        EndAtWholeChunks(avi, avi->pendingAt + done);
        return false;
    }
    avi->pending.clear();
    return true;
}

// One chunk: its code, its size, then `lead` (when given: a 4-byte word in
// front of the data, counted in the size) and the data, padded to an even
// length.
int WriteChunk(avi_t* avi, const char code[4], const uint8_t* lead, const void* data, uint32_t size, uint32_t flags)
{
    if (!avi || avi->file == INVALID_HANDLE_VALUE || (size && !data) || avi->writeFailed)
        return -1;
    const uint32_t leadSize = lead ? 4 : 0;
    if (size > UINT32_MAX - leadSize || !AviChunkFits(avi->position, avi->IndexEntries(), uint64_t(size) + leadSize))
        return -1;
    const uint32_t total = size + leadSize;
    uint8_t entry[kAviIndexEntrySize];
    PackAviIndexEntry(code, flags, static_cast<uint32_t>(avi->position), total, entry);
    uint8_t head[8];
    PackAviChunkHeader(code, total, head);
    if (avi->pending.empty()) {
        avi->pendingAt = avi->position;
        avi->pending.reserve(avi->bufferBytes + kAviAudioStage + 64);
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    avi->pending.insert(avi->pending.end(), head, head + sizeof(head));
    if (lead)
        avi->pending.insert(avi->pending.end(), lead, lead + leadSize);
    avi->pending.insert(avi->pending.end(), bytes, bytes + size);
    if (total & 1)
        avi->pending.push_back(0);
    avi->index.insert(avi->index.end(), entry, entry + sizeof(entry));
    avi->position += 8 + total + (total & 1);
    if (avi->pending.size() >= avi->bufferBytes && !FlushPending(avi))
        return -1;
    return 0;
}

}  // namespace

avi_t* AVI_open_output_file(const char* path, const char* captionPath)
{
    if (!path)
        return nullptr;
    avi_t* avi = new (std::nothrow) avi_t;
    if (!avi)
        return nullptr;
    avi->file = CreateOutput(path);
    const std::vector<uint8_t> zeros(kAviHeaderAreaSize, 0);
    bool ok = avi->file != INVALID_HANDLE_VALUE && WriteAt(avi->file, 0, zeros.data(), kAviHeaderAreaSize);
    if (ok && captionPath) {
        avi->caption = CreateOutput(captionPath);
        ok = avi->caption != INVALID_HANDLE_VALUE && Append(avi->caption, SamiHead());
    }
    if (!ok) {
        if (avi->file != INVALID_HANDLE_VALUE) {
            CloseHandle(avi->file);
            DeleteFileA(path);
        }
        if (avi->caption != INVALID_HANDLE_VALUE) {
            CloseHandle(avi->caption);
            DeleteFileA(captionPath);
        }
        delete avi;
        return nullptr;
    }
    avi->position = kAviHeaderAreaSize;
    return avi;
}

int AVI_set_video(avi_t* avi, int width, int height, double framesPerSecond, const char* compressor)
{
    if (!avi)
        return -1;
    avi->width = width;
    avi->height = height;
    avi->fps = framesPerSecond;
    std::memset(avi->compressor, 0, 4);
    if (compressor)
        std::memcpy(avi->compressor, compressor, strnlen(compressor, 4));
    return 0;
}

int AVI_set_audio(avi_t* avi, int channels, int rate, int bits, int formatTag)
{
    if (!avi)
        return -1;
    avi->audioChannels = channels;
    avi->audioRate = rate;
    avi->audioBits = bits;
    avi->audioFormat = formatTag;
    return 0;
}

int AVI_write_frame(avi_t* avi, const void* data, uint32_t size, uint32_t flags)
{
    // A video chunk holds the picture's length, then the picture; an empty
    // frame holds only a length of 0.
    uint8_t length[4];
    CByteWriter(length, sizeof(length)).PutLE32(size);
    if (WriteChunk(avi, "00dc", length, data, size, flags) != 0)
        return -1;
    ++avi->videoFrames;
    return 0;
}

int AVI_write_audio(avi_t* avi, const void* data, uint32_t size)
{
    if (WriteChunk(avi, "01wb", nullptr, data, size, 0) != 0)
        return -1;
    avi->audioBytes += size;
    return 0;
}

int AVI_write_caption(avi_t* avi, int startMs, const char* text, int length, bool korean)
{
    if (!avi || !text || length < 0)
        return -1;
    if (avi->caption == INVALID_HANDLE_VALUE)
        return 0;
    const std::string line = FormatSamiCaption(startMs, korean ? "KRCC" : "EGCC", std::string(text, length).c_str());
    return Append(avi->caption, line) ? 0 : -1;
}

int AVI_close_output_file(avi_t* avi)
{
    if (!avi || avi->file == INVALID_HANDLE_VALUE)
        return -1;
    if (avi->ended)
        return -1;  // finished when a write failed
    if (!FlushPending(avi))
        return -1;
    return FinishAvi(avi);
}

int AVI_close(avi_t* avi)
{
    if (!avi)
        return -1;
    int result = AVI_close_output_file(avi);
    if (avi->file != INVALID_HANDLE_VALUE)
        CloseHandle(avi->file);
    if (avi->caption != INVALID_HANDLE_VALUE) {
        if (!Append(avi->caption, SamiFoot()))
            result = -1;
        CloseHandle(avi->caption);
    }
    delete avi;
    return result;
}

CAviWriter::CAviWriter() : m_stage(kAviAudioStage, 0)
{
}

CAviWriter::~CAviWriter()
{
    Close();
}

void CAviWriter::Reset()
{
    m_pAvi = nullptr;
    m_nStaged = 0;
    m_bStarted = false;
    m_bHaveFirstVideo = false;
    m_firstVideoMs = 0;
    m_nVideoFrames = 0;
    m_bHaveAudio = false;
    m_firstAudioMs = m_lastAudioMs = 0;
    m_lastCaptionSecond = -1;
    m_lastCaptionStart = -1;
    m_nTimeBases = 0;
}

bool CAviWriter::Check(int result)
{
    if (result != 0)
        m_bFailed = true;
    return result == 0;
}

bool CAviWriter::Open(const char* path, const char* captionPath, int width, int height, double framesPerSecond,
                      const char* compressor, bool fillGaps, bool videoOn, bool audioOn, bool captionOn,
                      bool secondLineOn)
{
    if (m_pAvi) {
        AVI_close(m_pAvi);  // staged sound of the previous file is dropped
        Reset();
    }
    m_bFailed = false;
    m_bVideo = videoOn;
    m_bAudio = audioOn;
    m_bCaption = captionOn;
    m_bSecondLine = secondLineOn;
    m_bFillGaps = fillGaps;
    m_fps = framesPerSecond;
    m_msPerFrame = framesPerSecond > 0 ? static_cast<float>(1000.0 / framesPerSecond) : 0.0f;
    std::memset(m_compressor, 0, sizeof(m_compressor));
    if (compressor)
        std::memcpy(m_compressor, compressor, strnlen(compressor, sizeof(m_compressor) - 1));
    m_secondLine.clear();

    m_pAvi = AVI_open_output_file(path, (captionOn || secondLineOn) ? captionPath : nullptr);
    if (!m_pAvi)
        return false;
    if (videoOn)
        AVI_set_video(m_pAvi, width, height, framesPerSecond, m_compressor);
    if (audioOn)
        AVI_set_audio(m_pAvi, 1, 8000, 16, 1);
    return true;
}

void CAviWriter::SetVideoFormat(int width, int height)
{
    if (m_pAvi)
        AVI_set_video(m_pAvi, width, height, m_fps, m_compressor);
}

bool CAviWriter::WriteVideo(tagAVIFRAME frame)
{
    if (!m_pAvi)
        return false;
    bool ok = true;
    if (m_bVideo) {
        if (!m_bStarted && !frame.keyFrame)
            return true;  // the file starts at a key frame
        m_bStarted = true;
        if (m_bFillGaps && m_bHaveFirstVideo &&
            AviClockJumped(frame.timeMs, m_firstVideoMs, m_msPerFrame, m_nVideoFrames)) {
            // The recorder's clock jumped: the file goes on from the next
            // slot on a new time base instead of filling the jump.
            m_firstVideoMs = AviRebasedFirstMs(frame.timeMs, m_msPerFrame, m_nVideoFrames);
            ++m_nTimeBases;
        }
        if (m_bFillGaps && m_bHaveFirstVideo) {
            const int missing = AviGapFrames(frame.timeMs, m_firstVideoMs, m_msPerFrame, m_nVideoFrames);
            for (int i = 0; i < missing && ok; ++i) {
                ok = Check(AVI_write_frame(m_pAvi, nullptr, 0, 0));
                if (ok)
                    ++m_nVideoFrames;
            }
        }
        if (ok) {
            ok = Check(AVI_write_frame(m_pAvi, frame.payload, frame.size, frame.keyFrame ? kAviKeyFrameFlag : 0));
            if (ok)
                ++m_nVideoFrames;
        }
    }
    if (!m_bHaveFirstVideo) {
        m_bHaveFirstVideo = true;
        m_firstVideoMs = frame.timeMs;
    }
    if (m_bCaption)
        ok = WriteCaption(frame) && ok;
    return ok;
}

bool CAviWriter::WriteCaption(const tagAVIFRAME& frame)
{
    const int64_t second = static_cast<int64_t>(frame.timeMs / 1000);
    if (second == m_lastCaptionSecond)
        return true;
    m_lastCaptionSecond = second;
    const std::string text = FormatCaptionTime(second, frame.biasMinutes, frame.dst, '.') + "<br>" + m_secondLine;
    int64_t start = (second - static_cast<int64_t>(m_firstVideoMs / 1000)) * 1000;
    // After a new time base the captions still follow one another.
    if (m_lastCaptionStart >= 0 && start <= m_lastCaptionStart)
        start = m_lastCaptionStart + 1;
    m_lastCaptionStart = start;
    return Check(AVI_write_caption(m_pAvi, static_cast<int>(start), text.c_str(), static_cast<int>(text.size()), true));
}

bool CAviWriter::WriteAudio(int bytes, const int16_t* pcm, uint64_t timeMs)
{
    if (!m_pAvi || !m_bAudio)
        return true;
    if (bytes < 0 || bytes > kAviAudioStage || (bytes && !pcm))
        return false;
    bool ok = true;
    if (!m_bHaveAudio && m_bFillGaps && m_bHaveFirstVideo && timeMs != m_firstVideoMs) {
        const int64_t gap = AviAudioGapSamples(timeMs, m_firstVideoMs);
        const int64_t whole = gap / 8192 * 8192;
        if (whole > 0) {
            // Silence up to the largest multiple of 8192 samples, written
            // one 16 KB chunk at a time.
            const std::vector<uint8_t> silence(kAviAudioStage, 0);
            for (int64_t left = whole * 2; left > 0 && ok; left -= kAviAudioStage)
                ok = Check(AVI_write_audio(m_pAvi, silence.data(), kAviAudioStage));
        }
        const int64_t rest = (gap - whole) * 2;
        std::memset(m_stage.data(), 0, static_cast<size_t>(rest));
        m_nStaged = static_cast<int>(rest);
    }
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pcm);
    int left = bytes;
    while (left > 0 && ok) {
        const int take = std::min(left, kAviAudioStage - m_nStaged);
        std::memcpy(m_stage.data() + m_nStaged, p, static_cast<size_t>(take));
        m_nStaged += take;
        p += take;
        left -= take;
        if (m_nStaged == kAviAudioStage) {
            ok = Check(AVI_write_audio(m_pAvi, m_stage.data(), kAviAudioStage));
            m_nStaged = 0;
        }
    }
    if (!m_bHaveAudio) {
        m_bHaveAudio = true;
        m_firstAudioMs = timeMs;
    }
    m_lastAudioMs = timeMs;
    return ok;
}

bool CAviWriter::Close()
{
    if (!m_pAvi)
        return !m_bFailed;
    if (m_nStaged > 0) {
        std::memset(m_stage.data() + m_nStaged, 0, static_cast<size_t>(kAviAudioStage - m_nStaged));
        Check(AVI_write_audio(m_pAvi, m_stage.data(), kAviAudioStage));
    }
    Check(AVI_close(m_pAvi));
    Reset();
    return !m_bFailed;
}
