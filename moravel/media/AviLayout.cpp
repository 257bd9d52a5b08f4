#include "moravel/media/AviLayout.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "moravel/windows/ByteOrder.h"

namespace {

class CLayoutWriter {
public:
    explicit CLayoutWriter(uint8_t* out) : m_p(out) {}
    void Code(const char* code) { std::memcpy(m_p + m_n, code, 4); m_n += 4; }
    void U32(uint32_t v) { PackLE32(v, m_p + m_n); m_n += 4; }
    void U16(uint16_t v) { PackLE16(v, m_p + m_n); m_n += 2; }
    void Zeros(int n) { std::memset(m_p + m_n, 0, n); m_n += n; }
    size_t Offset() const { return m_n; }

private:
    uint8_t* m_p;
    size_t m_n = 0;
};

}  // namespace

uint32_t AviMicrosecondsPerFrame(double fps)
{
    if (fps < 0.001)
        return 0;
    return static_cast<uint32_t>(std::lround(1000000.0 / fps));
}

int AviBlockAlign(int bits, int channels)
{
    const int align = ((bits + 7) / 8) * channels;
    return align < 1 ? 1 : align;
}

void BuildAviHeaderArea(const AviLayoutInfo& info, uint8_t out[kAviHeaderAreaSize])
{
    std::memset(out, 0, kAviHeaderAreaSize);
    const bool audio = info.audioBytes > 0;
    const uint32_t usPerFrame = AviMicrosecondsPerFrame(info.framesPerSecond);
    CLayoutWriter w(out);

    w.Code("RIFF");
    w.U32(static_cast<uint32_t>(info.fileSize - 8));
    w.Code("AVI ");

    w.Code("LIST");
    w.U32(audio ? 308 : 200);
    w.Code("hdrl");

    w.Code("avih");
    w.U32(56);
    w.U32(usPerFrame);
    w.U32(10000000);               // maximum bytes per second
    w.U32(0);                      // padding granularity
    w.U32(info.indexWritten ? 0x10010 : 0x10000);  // capture file, has index
    w.U32(info.videoFrames);       // total frames
    w.U32(0);                      // initial frames
    w.U32(audio ? 2 : 1);          // streams
    w.U32(0);                      // suggested buffer
    w.U32(info.width);
    w.U32(info.height);
    w.Zeros(16);

    w.Code("LIST");
    w.U32(124);
    w.Code("strl");
    w.Code("strh");
    w.U32(64);
    w.Code("vids");
    w.Code(info.compressor);       // handler
    w.U32(0);                      // flags
    w.U32(0);                      // priority, language
    w.U32(0);                      // initial frames
    w.U32(usPerFrame);             // scale
    w.U32(1000000);                // rate
    w.U32(0);                      // start
    w.U32(info.videoFrames);       // length
    w.U32(0);                      // suggested buffer
    w.U32(0xFFFFFFFF);             // quality
    w.U32(0);                      // sample size
    w.Zeros(16);

    w.Code("strf");
    w.U32(40);
    w.U32(40);                     // bitmap header size
    w.U32(info.width);
    w.U32(info.height);
    w.U16(1);                      // planes
    w.U16(24);                     // bit count
    w.Code(info.compressor);
    w.U32(static_cast<uint32_t>(info.width * info.height));
    w.Zeros(16);

    if (audio) {
        const uint32_t align = AviBlockAlign(info.audioBits, info.audioChannels);
        w.Code("LIST");
        w.U32(100);
        w.Code("strl");
        w.Code("strh");
        w.U32(64);
        w.Code("auds");
        w.U32(0);                  // handler
        w.U32(0);                  // flags
        w.U32(0);                  // priority, language
        w.U32(0);                  // initial frames
        w.U32(align);              // scale
        w.U32(align * info.audioRate);  // rate
        w.U32(0);                  // start
        w.U32(static_cast<uint32_t>(info.audioBytes / align));  // length
        w.U32(0);                  // suggested buffer
        w.U32(0xFFFFFFFF);         // quality
        w.U32(align);              // sample size
        w.Zeros(16);
        w.Code("strf");
        w.U32(16);
        w.U16(static_cast<uint16_t>(info.audioFormatTag));
        w.U16(static_cast<uint16_t>(info.audioChannels));
        w.U32(info.audioRate);
        w.U32(info.audioRate * align);  // average bytes per second
        w.U16(static_cast<uint16_t>(align));
        w.U16(static_cast<uint16_t>(info.audioBits));
    }

    const size_t junk = w.Offset();
    w.Code("JUNK");
    w.U32(static_cast<uint32_t>(2028 - junk));
    w.Zeros(static_cast<int>(kAviMoviListOffset - w.Offset()));
    w.Code("LIST");
    w.U32(static_cast<uint32_t>(info.moviEnd - (kAviMoviListOffset + 8)));
    w.Code("movi");
}

bool AviChunkFits(uint64_t position, uint64_t indexEntries, uint64_t size)
{
    return position + kAviIndexEntrySize * indexEntries + size + 32 <= kAviSizeCap;
}

void PackAviChunkHeader(const char code[4], uint32_t size, uint8_t out[8])
{
    std::memcpy(out, code, 4);
    PackLE32(size, out + 4);
}

void PackAviIndexEntry(const char code[4], uint32_t flags, uint32_t position, uint32_t size, uint8_t out[16])
{
    std::memcpy(out, code, 4);
    PackLE32(flags, out + 4);
    PackLE32(position, out + 8);
    PackLE32(size, out + 12);
}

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
    if (startMs > 0) {
        std::snprintf(line, sizeof(line), "<SYNC Start=%d><P Class=%s>\n&nbsp;\n", startMs - 1, captionClass);
        out += line;
    }
    std::snprintf(line, sizeof(line), "<SYNC Start=%d><P Class=%s>\n%s\n", startMs, captionClass, text);
    out += line;
    return out;
}

std::string FormatCaptionTime(int64_t utcSeconds, int biasMinutes, bool dst)
{
    int64_t t = utcSeconds + int64_t(biasMinutes) * 60 + (dst ? 3600 : 0);
    if (t < 0)
        return "Time Error";
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    int64_t days = t / 86400;
    const int64_t secs = t % 86400;
    days += 719468;
    const int64_t era = days / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t year = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2)
        ++year;
    char text[64];
    std::snprintf(text, sizeof(text), "%04d.%02d.%02d %02d:%02d:%02d%s", static_cast<int>(year),
                  static_cast<int>(month), static_cast<int>(day), static_cast<int>(secs / 3600),
                  static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60), dst ? " DST" : "");
    return text;
}

int AviGapFrames(uint64_t timeMs, uint64_t firstVideoMs, float msPerFrame, uint32_t framesWritten)
{
    if (msPerFrame <= 0)
        return 0;
    const int32_t diff = static_cast<int32_t>(static_cast<uint32_t>(timeMs - firstVideoMs));
    const int64_t slot = static_cast<int64_t>(diff / msPerFrame);
    const int64_t missing = slot - framesWritten;
    if (missing <= 0)
        return 0;
    return missing > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(missing);
}

int64_t AviAudioGapSamples(uint64_t blockMs, uint64_t firstVideoMs)
{
    if (blockMs <= firstVideoMs)
        return 0;
    return static_cast<int64_t>(blockMs - firstVideoMs) * 8;  // 8000 samples a second
}
