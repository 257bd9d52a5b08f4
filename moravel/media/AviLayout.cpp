/*
 * Lays out the fixed parts of an AVI file and of a SAMI caption text, and works out where pictures
 * and sound belong on the file's time line. Nothing is written to disk here: the functions fill a
 * caller's buffer or return a value, and no changing state is kept between calls. The header area
 * depends on the final sizes and frame count, so it can only be filled correctly once the chunks
 * and index are accounted for. The timing functions all measure from the time of the first video
 * frame and the number of frames already written.
 */
#include "moravel/media/AviLayout.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "protocol/ByteWriter.h"

namespace {

// A chunk (or a list, with its type) whose size is filled in when it
// closes at the end of its scope: the bytes written in between.
class CRiffChunk {
public:
    // Remembers where the size field stands and writes zero there for now. The list type comes
    // after that field, so it counts as part of the size.
    CRiffChunk(CByteWriter& w, const char code[4], const char* listType = nullptr) : m_w(w)
    {
        w.PutBytes(code, 4);
        m_nSizeAt = w.offset();
        w.PutLE32(0);
        if (listType)
            w.PutBytes(listType, 4);
    }
    // The 4 taken off is the size field itself. A bitmap header with its size field at offset 4
    // ends at 48, which gives 48 - 4 - 4 = 40. Inner chunks must close before the outer one, which
    // the nested scopes in BuildAviHeaderArea ensure.
    ~CRiffChunk() { m_w.PatchLE32(m_nSizeAt, static_cast<uint32_t>(m_w.offset() - m_nSizeAt - 4)); }
    CRiffChunk(const CRiffChunk&) = delete;
    CRiffChunk& operator=(const CRiffChunk&) = delete;

private:
    CByteWriter& m_w;
    size_t m_nSizeAt;
};

}  // namespace

uint32_t AviMicrosecondsPerFrame(double fps)
{
    // Keeps out zero and negative rates; the slowest rate let through gives 1000000000, which
    // still fits the result.
    if (fps < 0.001)
        return 0;
    return static_cast<uint32_t>(std::lround(1000000.0 / fps));
}

// Bits are rounded up to whole bytes per channel: 16-bit mono gives 2, 4-bit mono gives 1. The
// result is at least 1 because the audio stream length is divided by it.
int AviBlockAlign(int bits, int channels)
{
    const int align = ((bits + 7) / 8) * channels;
    return align < 1 ? 1 : align;
}

// Writes strictly front to back, from the RIFF tag to the movie list's type. Without audio the
// second stream list is left out and the filler grows by as much, so the movie list starts at the
// same offset either way.
void BuildAviHeaderArea(const AviLayoutInfo& info, uint8_t out[kAviHeaderAreaSize])
{
    std::memset(out, 0, kAviHeaderAreaSize);
    const bool audio = info.audioBytes > 0;
    const uint32_t usPerFrame = AviMicrosecondsPerFrame(info.framesPerSecond);
    CByteWriter w(out, kAviHeaderAreaSize);

    // The file and movie list sizes reach past this area: they come from
    // what the export wrote.
    w.PutBytes("RIFF", 4);
    // A RIFF size leaves out its own tag and size field, hence the 8.
    w.PutLE32(static_cast<uint32_t>(info.fileSize - 8));
    w.PutBytes("AVI ", 4);
    {
        CRiffChunk hdrl(w, "LIST", "hdrl");
        {
            CRiffChunk avih(w, "avih");
            w.PutLE32(usPerFrame);
            w.PutLE32(10000000);               // maximum bytes per second
            w.PutLE32(0);                      // padding granularity
            w.PutLE32(info.indexWritten ? 0x10010 : 0x10000);  // capture file, has index
            w.PutLE32(info.videoFrames);       // total frames
            w.PutLE32(0);                      // initial frames
            w.PutLE32(audio ? 2 : 1);          // streams
            w.PutLE32(0);                      // suggested buffer
            w.PutLE32(info.width);
            w.PutLE32(info.height);
            w.PutZeros(16);
        }
        {
            CRiffChunk strl(w, "LIST", "strl");
            {
                CRiffChunk strh(w, "strh");
                w.PutBytes("vids", 4);
                w.PutBytes(info.compressor, 4);  // handler
                w.PutLE32(0);                    // flags
                w.PutLE32(0);                    // priority, language
                w.PutLE32(0);                    // initial frames
                // Rate divided by scale is the frame rate: 1000000 / 33367 gives about 29.97.
                w.PutLE32(usPerFrame);           // scale
                w.PutLE32(1000000);              // rate
                w.PutLE32(0);                    // start
                w.PutLE32(info.videoFrames);     // length
                w.PutLE32(0);                    // suggested buffer
                w.PutLE32(0xFFFFFFFF);           // quality
                w.PutLE32(0);                    // sample size
                w.PutZeros(16);
            }
            {
                CRiffChunk strf(w, "strf");
                w.PutLE32(40);                   // bitmap header size
                w.PutLE32(info.width);
                w.PutLE32(info.height);
                w.PutLE16(1);                    // planes
                w.PutLE16(24);                   // bit count
                w.PutBytes(info.compressor, 4);
                w.PutLE32(static_cast<uint32_t>(info.width * info.height));
                w.PutZeros(16);
            }
        }
        if (audio) {
            const uint32_t align = AviBlockAlign(info.audioBits, info.audioChannels);
            CRiffChunk strl(w, "LIST", "strl");
            {
                CRiffChunk strh(w, "strh");
                w.PutBytes("auds", 4);
                w.PutLE32(0);                    // handler
                w.PutLE32(0);                    // flags
                w.PutLE32(0);                    // priority, language
                w.PutLE32(0);                    // initial frames
                // Scale, sample size and length all count in aligned units, so rate / scale is the
                // sample rate. For 16-bit mono at 8000 Hz that is 16000 / 2, and 16000 bytes of
                // sound make a length of 8000.
                w.PutLE32(align);                // scale
                w.PutLE32(align * info.audioRate);  // rate
                w.PutLE32(0);                    // start
                w.PutLE32(static_cast<uint32_t>(info.audioBytes / align));  // length
                w.PutLE32(0);                    // suggested buffer
                w.PutLE32(0xFFFFFFFF);           // quality
                w.PutLE32(align);                // sample size
                w.PutZeros(16);
            }
            {
                CRiffChunk strf(w, "strf");
                w.PutLE16(static_cast<uint16_t>(info.audioFormatTag));
                w.PutLE16(static_cast<uint16_t>(info.audioChannels));
                w.PutLE32(info.audioRate);
                w.PutLE32(info.audioRate * align);  // average bytes per second
                w.PutLE16(static_cast<uint16_t>(align));
                w.PutLE16(static_cast<uint16_t>(info.audioBits));
            }
        }
    }
    {
        // Fills the area up to the movie list.
        CRiffChunk junk(w, "JUNK");
        // The filler's own tag and size are already written when the offset is read, so the zeros
        // end exactly at the movie list. The headers must not reach past that offset, since the
        // subtraction is unsigned.
        w.PutZeros(kAviMoviListOffset - w.offset());
    }
    w.PutBytes("LIST", 4);
    // Counts from the list type onwards, so a movie list without chunks has size 4.
    w.PutLE32(static_cast<uint32_t>(info.moviEnd - (kAviMoviListOffset + 8)));
    w.PutBytes("movi", 4);
}

// The index grows with the chunks and must fit under the same cap, so its entries are counted
// along with the data. A total exactly at the cap still fits.
bool AviChunkFits(uint64_t position, uint64_t indexEntries, uint64_t size)
{
    return position + kAviIndexEntrySize * indexEntries + size + 32 <= kAviSizeCap;
}

void PackAviChunkHeader(const char code[4], uint32_t size, uint8_t out[8])
{
    CByteWriter w(out, 8);
    w.PutBytes(code, 4);
    w.PutLE32(size);
}

void PackAviIndexEntry(const char code[4], uint32_t flags, uint32_t position, uint32_t size, uint8_t out[16])
{
    CByteWriter w(out, kAviIndexEntrySize);
    w.PutBytes(code, 4);
    w.PutLE32(flags);
    w.PutLE32(position);
    w.PutLE32(size);
}

// Built on the first call and kept, so the reference stays valid. Captions pick up this style only
// when their class is KRCC.
const std::string& SamiHead()
{
    // The class name of KRCC is "Korean" in code page 949.
    static const std::string head =
        "<SAMI>\n \t\t\t<HEAD>\n \t\t\t<Title></Title>\n \t\t\t<STYLE TYPE=\"text/css\">\n \t\t\t<!--\n"
        " \t\t\tP { margin-top:2pt; margin-bottom:2pt; margin-left:8pt; margin-right:8pt; \n"
        " \t\t\t\ttext-align:center;\n"
        " \t\t\t\tfont-size:10pt; font-family:arial, sans-serif; font-weight:normal; color:white; }\n"
        " \t\t\t.KRCC { Name:\xC7\xD1\xB1\xDB; lang:ko-KR; SAMIType:CC;}\n"
        " \t\t\t-->\n \t\t\t</Style>\n \t\t\t</HEAD>\n \t\t\t<BODY>";
    return head;
}

const char* SamiFoot()
{
    return "</BODY>\n</SAMI>";
}

std::string FormatSamiCaption(int startMs, const char* captionClass, const char* text)
{
    std::string out;
    char line[512];
    // An empty caption one millisecond earlier clears the previous text: a start of 5000 blanks at
    // 4999. At 0 there is no earlier moment, so it is left out.
    if (startMs > 0) {
        std::snprintf(line, sizeof(line), "<SYNC Start=%d><P Class=%s>\n&nbsp;\n", startMs - 1, captionClass);
        out += line;
    }
    // Text that does not fit the line buffer is cut, along with the closing newline.
    std::snprintf(line, sizeof(line), "<SYNC Start=%d><P Class=%s>\n%s\n", startMs, captionClass, text);
    out += line;
    return out;
}

// Tells how many frame slots lie empty before a picture. At 40 ms per frame, a picture 1000 ms
// after the first belongs in slot 25; with 20 frames written, 5 are missing.
int AviGapFrames(uint64_t timeMs, uint64_t firstVideoMs, float msPerFrame, uint32_t framesWritten)
{
    if (msPerFrame <= 0)
        return 0;
    // Read as signed, so a picture earlier than the first gives a negative slot and no gap.
    const int32_t diff = static_cast<int32_t>(static_cast<uint32_t>(timeMs - firstVideoMs));
    const int64_t slot = static_cast<int64_t>(diff / msPerFrame);
    const int64_t missing = slot - framesWritten;
    if (missing <= 0)
        return 0;
    return missing > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(missing);
}

// Compares the picture's time with the slot the written frames have reached, in both directions.
// The difference keeps 64 bits, so it also shows jumps that would wrap in AviGapFrames.
bool AviClockJumped(uint64_t timeMs, uint64_t firstVideoMs, float msPerFrame, uint32_t framesWritten)
{
    if (msPerFrame <= 0)
        return false;
    const double slotMs = static_cast<double>(framesWritten) * msPerFrame;
    const double offsetMs = static_cast<double>(static_cast<int64_t>(timeMs - firstVideoMs)) - slotMs;
    return offsetMs > static_cast<double>(kAviMostFilledGapMs) || -offsetMs > static_cast<double>(kAviMostFilledGapMs);
}

// Moves the first time so that this picture falls into the next free slot. With 100 frames of 40
// ms written, a picture at 10000 gives 6000, and AviGapFrames then finds no gap.
uint64_t AviRebasedFirstMs(uint64_t timeMs, float msPerFrame, uint32_t framesWritten)
{
    const double slotMs = static_cast<double>(framesWritten) * (msPerFrame > 0 ? msPerFrame : 0);
    // Rounded up so that the picture does not land a slot too early: 10 frames of 33.37 ms need
    // 334, as 333 would still fall in slot 9.
    const uint64_t back = static_cast<uint64_t>(std::ceil(slotMs));
    return timeMs > back ? timeMs - back : 0;
}

// Gives the block's place in samples since the first picture, not since the last sound written:
// 250 ms later is 2000. A block at or before the first picture gives 0, which also keeps the
// unsigned subtraction from wrapping.
int64_t AviAudioGapSamples(uint64_t blockMs, uint64_t firstVideoMs)
{
    if (blockMs <= firstVideoMs)
        return 0;
    return static_cast<int64_t>(blockMs - firstVideoMs) * 8;  // 8000 samples a second
}
