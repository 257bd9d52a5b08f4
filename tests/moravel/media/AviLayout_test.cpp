#include "support/Gtest.h"

#include <cstring>
#include <string>
#include <vector>

#include "moravel/media/AviLayout.h"

namespace {

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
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

// One chunk of the header area as a reader of RIFF finds it: its path of
// list types and codes ("hdrl/strl/strh"), where its data starts, its size.
struct Chunk {
    std::string path;
    size_t data;
    uint32_t size;
};

// Walks the chunks of [begin, end) in order, into every list; a chunk that
// runs past its parent, or a parent not filled to its end, fails the test.
void Walk(const uint8_t* area, size_t begin, size_t end, const std::string& prefix, std::vector<Chunk>& out)
{
    size_t at = begin;
    while (at + 8 <= end) {
        const std::string code = Code(area + at);
        const uint32_t size = Le32(area + at + 4);
        const size_t data = at + 8;
        ASSERT_LE(data + size, end) << prefix << code << " at " << at << " runs past its parent";
        if (code == "LIST") {
            ASSERT_GE(size, 4u);
            const std::string path = prefix + Code(area + data);
            out.push_back({path, data + 4, size - 4});
            Walk(area, data + 4, data + size, path + "/", out);
        } else {
            out.push_back({prefix + code, data, size});
        }
        at = data + size + (size & 1);
    }
    EXPECT_EQ(at, end) << prefix << " is not filled to its end";
}

// The header area up to the movie list, walked; the movie list itself runs
// past the area into the chunks.
std::vector<Chunk> WalkHeaderArea(const uint8_t* h, const AviLayoutInfo& info)
{
    EXPECT_EQ(Code(h), "RIFF");
    EXPECT_EQ(Le32(h + 4), info.fileSize - 8);
    EXPECT_EQ(Code(h + 8), "AVI ");
    std::vector<Chunk> chunks;
    Walk(h, 12, kAviMoviListOffset, "", chunks);
    EXPECT_EQ(Code(h + kAviMoviListOffset), "LIST");
    EXPECT_EQ(Le32(h + kAviMoviListOffset + 4), info.moviEnd - (kAviMoviListOffset + 8));
    EXPECT_EQ(Code(h + kAviMoviListOffset + 8), "movi");
    return chunks;
}

std::vector<std::string> Paths(const std::vector<Chunk>& chunks)
{
    std::vector<std::string> paths;
    for (const Chunk& c : chunks)
        paths.push_back(c.path);
    return paths;
}

TEST(AviLayout, VideoOnlyHeaderHasOneStream)
{
    uint8_t h[kAviHeaderAreaSize];
    const AviLayoutInfo info = Info(false);
    BuildAviHeaderArea(info, h);
    const std::vector<Chunk> c = WalkHeaderArea(h, info);
    ASSERT_EQ(Paths(c), (std::vector<std::string>{"hdrl", "hdrl/avih", "hdrl/strl", "hdrl/strl/strh",
                                                   "hdrl/strl/strf", "JUNK"}));
    EXPECT_EQ(c[0].size + 4, 200u);  // the header list of a file of video only
    const uint8_t* avih = h + c[1].data;
    EXPECT_EQ(c[1].size, 56u);
    EXPECT_EQ(Le32(avih + 0), 33333u);      // microseconds per frame
    EXPECT_EQ(Le32(avih + 12), 0x10010u);   // flags
    EXPECT_EQ(Le32(avih + 16), 90u);        // frames
    EXPECT_EQ(Le32(avih + 24), 1u);         // streams
    EXPECT_EQ(Le32(avih + 32), 352u);
    EXPECT_EQ(Le32(avih + 36), 240u);
    const uint8_t* strh = h + c[3].data;
    EXPECT_EQ(c[3].size, 64u);
    EXPECT_EQ(Code(strh), "vids");
    EXPECT_EQ(Code(strh + 4), "XVID");
    EXPECT_EQ(Le32(strh + 20), 33333u);     // scale
    EXPECT_EQ(Le32(strh + 24), 1000000u);   // rate
    EXPECT_EQ(Le32(strh + 32), 90u);        // length
    EXPECT_EQ(Le32(strh + 40), 0xFFFFFFFFu);  // quality
    const uint8_t* strf = h + c[4].data;
    EXPECT_EQ(c[4].size, 40u);
    EXPECT_EQ(Le32(strf), 40u);             // bitmap header size
    EXPECT_EQ(Le32(strf + 4), 352u);
    EXPECT_EQ(Le32(strf + 8), 240u);
    EXPECT_EQ(Code(strf + 16), "XVID");
    EXPECT_EQ(Le32(strf + 20), 352u * 240u);
}

TEST(AviLayout, AudioAddsSecondStreamList)
{
    uint8_t h[kAviHeaderAreaSize];
    AviLayoutInfo info = Info(true);
    info.indexWritten = false;
    BuildAviHeaderArea(info, h);
    const std::vector<Chunk> c = WalkHeaderArea(h, info);
    ASSERT_EQ(Paths(c), (std::vector<std::string>{"hdrl", "hdrl/avih", "hdrl/strl", "hdrl/strl/strh",
                                                   "hdrl/strl/strf", "hdrl/strl", "hdrl/strl/strh",
                                                   "hdrl/strl/strf", "JUNK"}));
    EXPECT_EQ(c[0].size + 4, 308u);  // the header list with a sound stream
    EXPECT_EQ(Le32(h + c[1].data + 12), 0x10000u);  // no index
    EXPECT_EQ(Le32(h + c[1].data + 24), 2u);        // streams
    const uint8_t* strh = h + c[6].data;
    EXPECT_EQ(c[6].size, 64u);
    EXPECT_EQ(Code(strh), "auds");
    EXPECT_EQ(Le32(strh + 20), 2u);         // scale = block align
    EXPECT_EQ(Le32(strh + 24), 16000u);     // rate
    EXPECT_EQ(Le32(strh + 32), 16384u);     // length in blocks
    EXPECT_EQ(Le32(strh + 44), 2u);         // sample size
    const uint8_t* strf = h + c[7].data;
    EXPECT_EQ(c[7].size, 16u);
    EXPECT_EQ(Le16(strf), 1u);              // PCM
    EXPECT_EQ(Le16(strf + 2), 1u);          // channels
    EXPECT_EQ(Le32(strf + 4), 8000u);
    EXPECT_EQ(Le32(strf + 8), 16000u);      // bytes per second
    EXPECT_EQ(Le16(strf + 12), 2u);         // block align
    EXPECT_EQ(Le16(strf + 14), 16u);        // bits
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

// The count of empty frames is one less than the rule "slot - frames written
// + 1" gives (pictures 100 ms apart at 30 frames a second: 2, not 3): with
// the + 1 every picture after a gap would land one frame late, behind its
// own time and its caption. The count here puts it in its own slot.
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

TEST(AviLayout, AJumpOfTheClockBeyondFiveSecondsStartsANewTimeBase)
{
    const float msPerFrame = 1000.0f / 30.0f;
    struct Case {
        int64_t offsetMs;  // of the frame from the slot after the frames written
        bool jumped;
    } cases[] = {
        // A slot of 1000/30 ms is not a whole millisecond: the cases keep a
        // millisecond or two from the five-second bound, so that rounding of
        // the slot's time cannot decide them.
        {0, false}, {33, false}, {4999, false}, {5002, true}, {86400000, true},
        {-4999, false}, {-5002, true}, {-3600000, true},
    };
    const uint64_t first = 1700000000000ull;
    const uint32_t written = 300;  // ten seconds of frames
    const int64_t slot = static_cast<int64_t>(written * msPerFrame);
    for (const Case& c : cases) {
        const uint64_t t = first + static_cast<uint64_t>(slot + c.offsetMs);
        EXPECT_EQ(AviClockJumped(t, first, msPerFrame, written), c.jumped) << c.offsetMs;
        if (c.jumped) {
            // On the new base the frame takes the next slot, with no gap.
            const uint64_t rebased = AviRebasedFirstMs(t, msPerFrame, written);
            EXPECT_EQ(AviGapFrames(t, rebased, msPerFrame, written), 0) << c.offsetMs;
            EXPECT_FALSE(AviClockJumped(t, rebased, msPerFrame, written)) << c.offsetMs;
            EXPECT_EQ(AviGapFrames(t + 100, rebased, msPerFrame, written + 1), 2) << c.offsetMs;
        }
    }
}

TEST(AviLayout, AudioGapCountsEightSamplesAMillisecond)
{
    EXPECT_EQ(AviAudioGapSamples(6000, 5000), 8000);
    EXPECT_EQ(AviAudioGapSamples(5125, 5000), 1000);
    EXPECT_EQ(AviAudioGapSamples(5000, 5000), 0);
    EXPECT_EQ(AviAudioGapSamples(4000, 5000), 0);
}

}  // namespace
