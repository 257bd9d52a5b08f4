#include "support/Gtest.h"

#include <cstring>
#include <string>

#include "moravel/media/AviLayout.h"

namespace {

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

std::string Code(const uint8_t* p)
{
    return std::string(reinterpret_cast<const char*>(p), 4);
}

AviLayoutInfo Info(bool audio)
{
    AviLayoutInfo i;
    i.width = 352;
    i.height = 240;
    i.framesPerSecond = 30;
    std::memcpy(i.compressor, "XVID", 4);
    i.audioChannels = 1;
    i.audioRate = 8000;
    i.audioBits = 16;
    i.audioFormatTag = 1;
    i.audioBytes = audio ? 32768 : 0;
    i.videoFrames = 90;
    i.moviEnd = 100000;
    i.fileSize = 101000;
    return i;
}

TEST(AviLayout, VideoOnlyHeaderHasOneStream)
{
    uint8_t h[kAviHeaderAreaSize];
    BuildAviHeaderArea(Info(false), h);
    EXPECT_EQ(Code(h), "RIFF");
    EXPECT_EQ(Le32(h + 4), 101000u - 8);
    EXPECT_EQ(Code(h + 8), "AVI ");
    EXPECT_EQ(Code(h + 12), "LIST");
    EXPECT_EQ(Le32(h + 16), 200u);
    EXPECT_EQ(Code(h + 24), "avih");
    EXPECT_EQ(Le32(h + 32), 33333u);      // microseconds per frame
    EXPECT_EQ(Le32(h + 44), 0x10010u);    // flags
    EXPECT_EQ(Le32(h + 48), 90u);         // frames
    EXPECT_EQ(Le32(h + 56), 1u);          // streams
    EXPECT_EQ(Le32(h + 64), 352u);
    EXPECT_EQ(Le32(h + 68), 240u);
    EXPECT_EQ(Code(h + 88), "LIST");
    EXPECT_EQ(Le32(h + 92), 124u);
    EXPECT_EQ(Code(h + 100), "strh");
    EXPECT_EQ(Code(h + 108), "vids");
    EXPECT_EQ(Code(h + 112), "XVID");
    EXPECT_EQ(Le32(h + 128), 33333u);     // scale
    EXPECT_EQ(Le32(h + 132), 1000000u);   // rate
    EXPECT_EQ(Le32(h + 140), 90u);        // length
    EXPECT_EQ(Code(h + 172), "strf");
    EXPECT_EQ(Le32(h + 180), 40u);
    EXPECT_EQ(Code(h + 196), "XVID");
    EXPECT_EQ(Le32(h + 200), 352u * 240u);
    EXPECT_EQ(Code(h + 220), "JUNK");
    EXPECT_EQ(Le32(h + 224), 2028u - 220u);
    EXPECT_EQ(Code(h + 2036), "LIST");
    EXPECT_EQ(Le32(h + 2040), 100000u - 2044u);
    EXPECT_EQ(Code(h + 2044), "movi");
}

TEST(AviLayout, AudioAddsSecondStreamList)
{
    uint8_t h[kAviHeaderAreaSize];
    AviLayoutInfo info = Info(true);
    info.indexWritten = false;
    BuildAviHeaderArea(info, h);
    EXPECT_EQ(Le32(h + 16), 308u);
    EXPECT_EQ(Le32(h + 44), 0x10000u);  // no index
    EXPECT_EQ(Le32(h + 56), 2u);
    EXPECT_EQ(Code(h + 220), "LIST");
    EXPECT_EQ(Le32(h + 224), 100u);
    EXPECT_EQ(Code(h + 232), "strh");
    EXPECT_EQ(Code(h + 240), "auds");
    EXPECT_EQ(Le32(h + 260), 2u);        // scale = block align
    EXPECT_EQ(Le32(h + 264), 16000u);    // rate
    EXPECT_EQ(Le32(h + 272), 16384u);    // length in blocks
    EXPECT_EQ(Code(h + 304), "strf");
    EXPECT_EQ(h[312], 1);                // PCM
    EXPECT_EQ(Le32(h + 316), 8000u);
    EXPECT_EQ(Le32(h + 320), 16000u);
    EXPECT_EQ(Code(h + 328), "JUNK");
    EXPECT_EQ(Le32(h + 332), 2028u - 328u);
}

TEST(AviLayout, ChunksStayBelowTheSizeCap)
{
    EXPECT_TRUE(AviChunkFits(2048, 0, 1000));
    EXPECT_TRUE(AviChunkFits(kAviSizeCap - 32 - 1600 - 100, 100, 100));
    EXPECT_FALSE(AviChunkFits(kAviSizeCap - 32 - 1600 - 100, 100, 101));
    EXPECT_FALSE(AviChunkFits(2048, 0, 0xFFFFFFFFull));
}

TEST(AviLayout, SamiCaptionsEndThePreviousOne)
{
    EXPECT_EQ(FormatSamiCaption(0, "KRCC", "2024.01.02 03:04:05<br>"),
              "<SYNC Start=0><P Class=KRCC>\n2024.01.02 03:04:05<br>\n");
    EXPECT_EQ(FormatSamiCaption(2000, "EGCC", "x"),
              "<SYNC Start=1999><P Class=EGCC>\n&nbsp;\n<SYNC Start=2000><P Class=EGCC>\nx\n");
    const std::string& head = SamiHead();
    EXPECT_EQ(head.rfind("<SAMI>\n", 0), 0u);
    EXPECT_NE(head.find(".KRCC { Name:\xC7\xD1\xB1\xDB; lang:ko-KR; SAMIType:CC;}"), std::string::npos);
    EXPECT_EQ(head.substr(head.size() - 6), "<BODY>");
    EXPECT_STREQ(SamiFoot(), "</BODY>\n</SAMI>");
}

TEST(AviLayout, CaptionTimeShowsLocalTime)
{
    struct Case {
        int64_t utc;
        int bias;
        bool dst;
        const char* text;
    } cases[] = {
        {0, 0, false, "1970.01.01 00:00:00"},
        {951782400, 0, false, "2000.02.29 00:00:00"},
        {1700000000, 540, false, "2023.11.15 07:13:20"},
        {1700000000, -300, true, "2023.11.14 18:13:20 DST"},
        {100, -2, false, "Time Error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCaptionTime(c.utc, c.bias, c.dst), c.text) << c.utc;
}

TEST(AviLayout, GapFramesPutEachPictureInItsOwnSlot)
{
    const float msPerFrame = 1000.0f / 30.0f;
    struct Case {
        uint64_t ms;
        uint32_t written;
        int empty;
    } cases[] = {
        {100, 1, 2},   // slots 1 and 2 empty, the picture in slot 3
        {33, 1, 0},
        {34, 1, 0},
        {67, 2, 0},    // jitter of a millisecond adds nothing
        {1000, 1, 29},
        {10, 5, 0},    // ahead of its slot: nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(AviGapFrames(5000 + c.ms, 5000, msPerFrame, c.written), c.empty) << c.ms;
    EXPECT_EQ(AviGapFrames(4000, 5000, msPerFrame, 1), 0);  // earlier than the first frame
}

TEST(AviLayout, AudioGapCountsEightSamplesAMillisecond)
{
    EXPECT_EQ(AviAudioGapSamples(6000, 5000), 8000);
    EXPECT_EQ(AviAudioGapSamples(5125, 5000), 1000);
    EXPECT_EQ(AviAudioGapSamples(5000, 5000), 0);
    EXPECT_EQ(AviAudioGapSamples(4000, 5000), 0);
}

}  // namespace
