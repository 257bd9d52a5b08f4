#include "framework/Framework.h"

#include "support/Gtest.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "moravel/media/Adpcm.h"
#include "moravel/media/AviWriter.h"
#include "tests/moravel/media/MediaTestSupport.h"

namespace {

constexpr uint64_t kStartMs = 1700000000000ull;

uint32_t LE32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A chunk of the movie list as a reader walking the file finds it.
struct ParsedChunk {
    std::string code;
    size_t position;  // of the chunk header, from the start of the file
    std::vector<uint8_t> data;
};

// Walks the RIFF structure of an AVI file: the chunks of its movie list
// in file order, and the idx1 entries (code, flags, position, size).
struct ParsedAvi {
    bool ok = false;
    std::vector<ParsedChunk> chunks;
    struct Entry {
        std::string code;
        uint32_t flags, position, size;
    };
    std::vector<Entry> index;
};

ParsedAvi ParseAvi(const std::string& unixPath)
{
    ParsedAvi out;
    std::ifstream in(unixPath, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto code = [&](size_t at) { return std::string(reinterpret_cast<const char*>(&b[at]), 4); };
    if (b.size() < 2048 + 8 || code(0) != "RIFF" || LE32(b, 4) != b.size() - 8 || code(2036) != "LIST" ||
        code(2044) != "movi")
        return out;
    const size_t moviEnd = 2044 + LE32(b, 2040);
    size_t at = 2048;
    while (at + 8 <= moviEnd) {
        const uint32_t size = LE32(b, at + 4);
        if (at + 8 + size > moviEnd)
            return out;
        out.chunks.push_back({code(at), at, std::vector<uint8_t>(b.begin() + at + 8, b.begin() + at + 8 + size)});
        at += 8 + size + (size & 1);
    }
    if (at != moviEnd || at + 8 > b.size() || code(at) != "idx1")
        return out;
    const uint32_t indexSize = LE32(b, at + 4);
    if (indexSize % 16 || at + 8 + indexSize != b.size())
        return out;
    for (size_t e = at + 8; e < b.size(); e += 16)
        out.index.push_back({code(e), LE32(b, e + 4), LE32(b, e + 8), LE32(b, e + 12)});
    out.ok = true;
    return out;
}

class AviWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        pictures = EncodeSamplePictures(352, 240, 40, 15, 1);
        ASSERT_EQ(pictures.size(), 40u);
    }

    // The recorder payload of picture n without its tag, as the export
    // hands it over.
    std::vector<uint8_t> Untagged(size_t n)
    {
        VideoPayloadSpec spec;
        spec.keyFrame = pictures[n].keyFrame;
        const std::vector<uint8_t> p = MakeVideoPayload(spec, pictures[n].bitstream);
        return std::vector<uint8_t>(p.begin() + 8, p.end());
    }

    bool Write(CAviWriter& w, size_t n, uint64_t timeMs, std::vector<uint8_t>& keep)
    {
        keep = Untagged(n);
        tagAVIFRAME f = {};
        f.size = static_cast<uint32_t>(keep.size());
        f.keyFrame = pictures[n].keyFrame ? 1 : 0;
        f.payload = keep.data();
        f.timeMs = timeMs;
        f.biasMinutes = 540;
        return w.WriteVideo(f);
    }

    std::string Probe(const std::string& name, const std::string& what)
    {
        int status = -1;
        const std::string out = CScratchFolder::Run(
            "ffprobe -v error " + what + " -of default=noprint_wrappers=1 '" + folder.Unix(name) + "'", &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }

    // The MD5 of each picture a player decodes, one a line, in order.
    std::string FrameDigests(const std::string& input, int& status)
    {
        return CScratchFolder::Run("ffmpeg -nostdin -v quiet " + input +
                                       " -fps_mode passthrough -f framemd5 - | grep -v '^#' | awk -F', *' '{print $NF}'",
                                   &status);
    }

    int DecodedAudioBytes(const std::string& name)
    {
        int status = -1;
        const std::string out = CScratchFolder::Run(
            "ffmpeg -nostdin -v error -i '" + folder.Unix(name) + "' -map 0:a -f s16le - | wc -c", &status);
        return std::atoi(out.c_str());
    }

    CScratchFolder folder;
    std::vector<SamplePicture> pictures;
};

TEST_F(AviWriterTest, ExportPassesFfprobeAndDecodesCleanly)
{
    CAviWriter w;
    ASSERT_TRUE(w.Open(folder.Win("out.avi").c_str(), folder.Win("out.smi").c_str(), 352, 240, 30, "XVID", true, true,
                       true, true, false));
    std::vector<uint8_t> keep;
    // Two pictures that are not key frames come first and are dropped.
    EXPECT_TRUE(Write(w, 14, kStartMs - 66, keep));
    EXPECT_TRUE(Write(w, 13, kStartMs - 33, keep));
    // 30 pictures at 30 per second: two GOPs, two seconds of time.
    for (size_t n = 0; n < 30; ++n)
        ASSERT_TRUE(Write(w, n, kStartMs + n * 1000 / 30 + (n >= 15 ? 1000 : 0), keep)) << n;
    // Sound: 2 s of tone in ADPCM blocks, decoded as the export does.
    for (int b = 0; b < 16; ++b) {
        const std::vector<int16_t> tone = ToneSamples(1016, 440, b * 1016);
        const std::vector<uint8_t> block = EncodeAdpcmBlock(tone.data(), 1016);
        std::vector<int16_t> pcm(5120);
        tagAdpcmState state;
        AdpcmResetState(state);
        const int samples = AdpcmDecodeBlock(block.data(), block.size(), pcm.data(), AdpcmSamplesForBlock(block.size()), state);
        ASSERT_EQ(samples, 1016);
        ASSERT_TRUE(w.WriteAudio(samples * 2, pcm.data(), kStartMs + uint64_t(b) * 127));
    }
    EXPECT_EQ(w.VideoFrames(), 60u);  // 30 pictures and 30 empty frames for the 1 s gap
    ASSERT_TRUE(w.Close());

    const std::string streams = Probe("out.avi", "-show_entries stream=codec_type,codec_name,codec_tag_string,width,height");
    EXPECT_NE(streams.find("codec_type=video"), std::string::npos) << streams;
    EXPECT_NE(streams.find("codec_tag_string=XVID"), std::string::npos);
    EXPECT_NE(streams.find("codec_name=mpeg4"), std::string::npos);
    EXPECT_NE(streams.find("width=352"), std::string::npos);
    EXPECT_NE(streams.find("height=240"), std::string::npos);
    EXPECT_NE(streams.find("codec_type=audio"), std::string::npos);
    EXPECT_NE(streams.find("codec_name=pcm_s16le"), std::string::npos);

    const std::string frames = Probe("out.avi", "-select_streams v:0 -show_entries stream=nb_frames,r_frame_rate");
    EXPECT_NE(frames.find("nb_frames=60"), std::string::npos) << frames;
    EXPECT_NE(frames.find("r_frame_rate=30/1"), std::string::npos) << frames;
    // The file starts at the first key frame: the two earlier pictures are gone.
    const std::string first = Probe("out.avi", "-select_streams v:0 -read_intervals %+#1 -show_entries packet=pts,flags");
    EXPECT_EQ(first.rfind("pts=0\nflags=K", 0), 0u) << first;
    const std::string duration = Probe("out.avi", "-select_streams v:0 -show_entries stream=duration");
    ASSERT_EQ(duration.rfind("duration=", 0), 0u) << duration;
    EXPECT_NEAR(std::stod(duration.substr(9)), 2.0, 0.001);
    // 16 blocks of 1016 samples staged into 16 KB chunks: the last chunk
    // is padded with silence, so two chunks of 8192 samples.
    const std::string audio = Probe("out.avi", "-select_streams a:0 -show_entries stream=sample_rate,channels");
    EXPECT_NE(audio.find("sample_rate=8000\nchannels=1"), std::string::npos) << audio;
    EXPECT_EQ(DecodedAudioBytes("out.avi"), 32768);

    // Every picture decodes as the recorder's own stream does: the frames
    // a player decodes from the file are those of the bare bitstream of
    // the 30 pictures. The gap frames, chunks holding only a length of 0,
    // carry no picture; a player says so of them and shows the picture
    // before on.
    std::string stream;
    for (size_t n = 0; n < 30; ++n)
        stream.append(pictures[n].bitstream.begin(), pictures[n].bitstream.end());
    {
        std::ofstream raw(folder.Unix("pictures.m4v"), std::ios::binary);
        raw << stream;
    }
    int status = -1;
    const std::string fromFile = FrameDigests("-i '" + folder.Unix("out.avi") + "' -map 0:v", status);
    EXPECT_EQ(status, 0);
    const std::string fromStream = FrameDigests("-f m4v -i '" + folder.Unix("pictures.m4v") + "'", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::count(fromFile.begin(), fromFile.end(), '\n'), 30) << fromFile;
    EXPECT_EQ(fromFile, fromStream);
    const std::string errors =
        CScratchFolder::Run("ffmpeg -nostdin -v error -i '" + folder.Unix("out.avi") + "' -map 0:v -f null - 2>&1 >/dev/null"
                            " | grep -v -e 'header damaged' -e 'Invalid data found' -e 'Last message repeated'", &status);
    EXPECT_EQ(errors, "") << "other complaints than about the gap frames";
    EXPECT_EQ(DecodedAudioBytes("out.avi"), 32768);

    // The caption file: one caption a second, read by ffmpeg's SAMI reader.
    std::ifstream smi(folder.Unix("out.smi"), std::ios::binary);
    std::stringstream text;
    text << smi.rdbuf();
    const std::string captions = text.str();
    EXPECT_EQ(captions.rfind(SamiHead(), 0), 0u);
    EXPECT_NE(captions.find("<SYNC Start=0><P Class=KRCC>\n2023.11.15 07:13:20<br>\n"), std::string::npos) << captions;
    EXPECT_NE(captions.find("<SYNC Start=999><P Class=KRCC>\n&nbsp;\n<SYNC Start=1000><P Class=KRCC>\n2023.11.15 07:13:21<br>\n"),
              std::string::npos) << captions;
    EXPECT_EQ(captions.substr(captions.size() - 15), "</BODY>\n</SAMI>");
    const std::string srt = CScratchFolder::Run("ffmpeg -nostdin -v error -i '" + folder.Unix("out.smi") + "' -f srt -", &status);
    EXPECT_EQ(status, 0) << srt;
    // (ffmpeg's reader says so of the blank caption that ends the first one.)
    EXPECT_NE(srt.find("00:00:00,000 --> 00:00:00,999\n2023.11.15 07:13:20"), std::string::npos) << srt;
    EXPECT_NE(srt.find("00:00:01,000 --> "), std::string::npos) << srt;
    EXPECT_NE(srt.find("2023.11.15 07:13:21"), std::string::npos) << srt;
}

TEST_F(AviWriterTest, FillsAGapWithEmptyFramesInTheirSlots)
{
    CAviWriter w;
    ASSERT_TRUE(w.Open(folder.Win("gap.avi").c_str(), nullptr, 352, 240, 30, "XVID", true, true, false, false, false));
    std::vector<uint8_t> keep;
    ASSERT_TRUE(Write(w, 0, kStartMs, keep));
    ASSERT_TRUE(Write(w, 1, kStartMs + 100, keep));
    EXPECT_EQ(w.VideoFrames(), 4u);  // the picture 100 ms on lands in slot 3
    ASSERT_TRUE(w.Close());
    const std::string packets = Probe("gap.avi", "-select_streams v:0 -show_entries packet=pts,size");
    EXPECT_NE(packets.find("pts=0\nsize="), std::string::npos) << packets;
    EXPECT_NE(packets.find("pts=3\nsize="), std::string::npos) << packets;
    const std::string streams = Probe("gap.avi", "-show_entries format=nb_streams");
    EXPECT_NE(streams.find("nb_streams=1"), std::string::npos) << streams;
    EXPECT_TRUE(folder.Files() == std::vector<std::string>{"gap.avi"});
}

// A recorder whose clock is set a day forward in the middle of an export:
// the jump is not filled (it would take millions of empty frames); the file
// goes on from the next slot on a new time base, and its captions still
// follow one another. A short gap is still filled.
TEST_F(AviWriterTest, AClockJumpStartsANewTimeBaseInsteadOfFillingIt)
{
    CAviWriter w;
    ASSERT_TRUE(w.Open(folder.Win("jump.avi").c_str(), folder.Win("jump.smi").c_str(), 352, 240, 30, "XVID", true,
                       true, false, true, false));
    std::vector<uint8_t> keep;
    const uint64_t day = 86400000;
    for (size_t n = 0; n < 15; ++n)
        ASSERT_TRUE(Write(w, n, kStartMs + n * 1000 / 30, keep)) << n;
    for (size_t n = 15; n < 30; ++n)
        ASSERT_TRUE(Write(w, n, kStartMs + day + n * 1000 / 30, keep)) << n;
    EXPECT_EQ(w.VideoFrames(), 30u);
    EXPECT_EQ(w.TimeBases(), 1);
    // Three seconds later: filled as before.
    ASSERT_TRUE(Write(w, 0, kStartMs + day + 3000 + 1000, keep));
    EXPECT_EQ(w.VideoFrames(), 30u + 90u + 1u);
    EXPECT_EQ(w.TimeBases(), 1);
    ASSERT_TRUE(w.Close());
    const std::string frames = Probe("jump.avi", "-count_packets -select_streams v -show_entries stream=nb_read_packets");
    EXPECT_NE(frames.find("nb_read_packets=121\n"), std::string::npos) << frames;
    std::ifstream in(folder.Unix("jump.smi"), std::ios::binary);
    const std::string sami((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<long> starts;
    for (size_t at = sami.find("<SYNC Start="); at != std::string::npos; at = sami.find("<SYNC Start=", at + 1))
        starts.push_back(std::atol(sami.c_str() + at + 12));
    ASSERT_GE(starts.size(), 4u) << sami;
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end())) << sami;
    EXPECT_LT(starts.back(), 10000) << "the captions follow the file's own time" << sami;
}

// Each video chunk is the picture's length and the picture; a gap frame
// is a chunk holding only a length of 0; the index agrees with the chunks.
TEST_F(AviWriterTest, VideoChunksHoldThePictureLengthThenThePicture)
{
    CAviWriter w;
    ASSERT_TRUE(w.Open(folder.Win("chunks.avi").c_str(), nullptr, 352, 240, 30, "XVID", true, true, true, false, false));
    std::vector<uint8_t> first, second;
    ASSERT_TRUE(Write(w, 0, kStartMs, first));
    std::vector<int16_t> pcm(1000, 7);
    ASSERT_TRUE(w.WriteAudio(2000, pcm.data(), kStartMs));
    ASSERT_TRUE(Write(w, 1, kStartMs + 100, second));  // two empty frames before it
    ASSERT_TRUE(w.Close());

    const ParsedAvi avi = ParseAvi(folder.Unix("chunks.avi"));
    ASSERT_TRUE(avi.ok);
    std::vector<const ParsedChunk*> video;
    for (const ParsedChunk& c : avi.chunks)
        if (c.code == "00dc")
            video.push_back(&c);
    ASSERT_EQ(video.size(), 4u);
    const std::vector<uint8_t>* pictures[4] = {&first, nullptr, nullptr, &second};
    for (size_t i = 0; i < video.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t>& data = video[i]->data;
        ASSERT_GE(data.size(), 4u);
        const uint32_t length = LE32(data, 0);
        EXPECT_EQ(data.size(), length + 4u);
        if (pictures[i]) {
            EXPECT_EQ(length, pictures[i]->size());
            EXPECT_TRUE(std::equal(pictures[i]->begin(), pictures[i]->end(), data.begin() + 4));
        } else {
            EXPECT_EQ(data, std::vector<uint8_t>(4, 0));
        }
    }
    ASSERT_EQ(avi.index.size(), avi.chunks.size());
    for (size_t i = 0; i < avi.chunks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(avi.index[i].code, avi.chunks[i].code);
        EXPECT_EQ(avi.index[i].position, avi.chunks[i].position);
        EXPECT_EQ(avi.index[i].size, avi.chunks[i].data.size());
        const bool key = avi.chunks[i].code == "00dc" && &avi.chunks[i] == video[0];
        EXPECT_EQ(avi.index[i].flags, key ? 0x10u : 0u);
    }
}

TEST_F(AviWriterTest, LateFirstSoundIsPrecededBySilence)
{
    CAviWriter w;
    ASSERT_TRUE(w.Open(folder.Win("late.avi").c_str(), nullptr, 352, 240, 30, "XVID", true, true, true, false, false));
    std::vector<uint8_t> keep;
    ASSERT_TRUE(Write(w, 0, kStartMs, keep));
    std::vector<int16_t> pcm(1000, 1000);
    // 2.5 s late: 20000 silent samples, of which 16384 go out at once.
    ASSERT_TRUE(w.WriteAudio(2000, pcm.data(), kStartMs + 2500));
    ASSERT_TRUE(w.Close());
    // 16384 silent samples at once, then one chunk of the staged rest and
    // the block, padded: three chunks of 8192 samples.
    EXPECT_EQ(DecodedAudioBytes("late.avi"), 3 * 16384);
    // The block's first sample sits 2.5 s in: (20000 - 16384) x 2 bytes into the last chunk.
    int status = -1;
    const std::string raw = CScratchFolder::Run("ffmpeg -nostdin -v error -i '" + folder.Unix("late.avi") +
                                                    "' -map 0:a -f s16le - | od -An -td2 -v -w2 | awk 'NR==20001 || NR==20000'",
                                                &status);
    EXPECT_EQ(raw, "      0\n   1000\n");
}

// The same export through the write buffer (flushed at its size and at
// close), through a small one and chunk by chunk: the same file, byte for
// byte, whose chunks and index a reader walks.
TEST_F(AviWriterTest, BufferedExportIsTheChunkByChunkFileByteForByte)
{
    const size_t buffers[] = {0, 1000, avi_t().bufferBytes};
    std::vector<std::vector<uint8_t>> files;
    for (size_t buffer : buffers) {
        SCOPED_TRACE(buffer);
        const std::string name = "b" + std::to_string(buffer) + ".avi";
        avi_t* avi = AVI_open_output_file(folder.Win(name).c_str(), nullptr);
        ASSERT_NE(avi, nullptr);
        avi->bufferBytes = buffer;
        ASSERT_EQ(AVI_set_video(avi, 352, 240, 30, "XVID"), 0);
        ASSERT_EQ(AVI_set_audio(avi, 1, 8000, 16, 1), 0);
        std::vector<uint8_t> sound(kAviAudioStage);
        for (size_t i = 0; i < sound.size(); ++i)
            sound[i] = static_cast<uint8_t>(i * 13);
        for (size_t n = 0; n < pictures.size(); ++n) {
            const std::vector<uint8_t> p = Untagged(n);
            ASSERT_EQ(AVI_write_frame(avi, p.data(), static_cast<uint32_t>(p.size()),
                                      pictures[n].keyFrame ? kAviKeyFrameFlag : 0), 0);
            if (n % 7 == 3)
                ASSERT_EQ(AVI_write_frame(avi, nullptr, 0, 0), 0);  // a gap
            if (n % 10 == 9)
                ASSERT_EQ(AVI_write_audio(avi, sound.data(), static_cast<uint32_t>(sound.size() - n)), 0);
        }
        ASSERT_EQ(AVI_close(avi), 0);
        const ParsedAvi parsed = ParseAvi(folder.Unix(name));
        ASSERT_TRUE(parsed.ok);
        ASSERT_EQ(parsed.index.size(), parsed.chunks.size());
        for (size_t i = 0; i < parsed.chunks.size(); ++i) {
            EXPECT_EQ(parsed.index[i].code, parsed.chunks[i].code);
            EXPECT_EQ(parsed.index[i].position, parsed.chunks[i].position);
            EXPECT_EQ(parsed.index[i].size, parsed.chunks[i].data.size());
        }
        std::ifstream in(folder.Unix(name), std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(files[0].size(), 100000u);
    EXPECT_TRUE(files[1] == files[0]);
    EXPECT_TRUE(files[2] == files[0]);
    // A player reads every picture of it (the gap chunks hold none).
    const std::string frames = Probe(std::string("b") + std::to_string(buffers[2]) + ".avi",
                                     "-count_frames -select_streams v -show_entries stream=nb_read_frames");
    EXPECT_NE(frames.find("nb_read_frames=40\n"), std::string::npos) << frames;
}

// A disk that fills up in the middle of a long export: the write that finds
// it full reports the failure (not only the close), and so does every later
// one and the close.
TEST_F(AviWriterTest, ADiskFullInTheMiddleOfABufferedExportIsReported)
{
    CAviWriter w;
    ASSERT_TRUE(w.Open(folder.Win("mid.avi").c_str(), nullptr, 352, 240, 30, "XVID", false, true, false, false, false));
    std::vector<uint8_t> picture(30000, 0x5A);
    picture[0] = 0;
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 3 * 1024 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    int firstFailure = -1;
    int failures = 0;
    for (int n = 0; n < 200; ++n) {
        tagAVIFRAME f = {};
        f.size = static_cast<uint32_t>(picture.size());
        f.keyFrame = n % 30 == 0;
        f.payload = picture.data();
        f.timeMs = kStartMs + uint64_t(n) * 33;
        if (!w.WriteVideo(f)) {
            ++failures;
            if (firstFailure < 0)
                firstFailure = n;
        }
    }
    const bool closed = w.Close();
    setrlimit(RLIMIT_FSIZE, &saved);
    // 3 MB hold about a hundred pictures; the failure shows within a
    // buffer's worth of them.
    EXPECT_GE(firstFailure, 60);
    EXPECT_LE(firstFailure, 140);
    EXPECT_EQ(failures, 200 - firstFailure);
    EXPECT_TRUE(w.HasFailed());
    EXPECT_FALSE(closed);
    // What reached the disk whole is a finished file, with its index, that
    // a player reads: the file ends at its last whole picture.
    const ParsedAvi avi = ParseAvi(folder.Unix("mid.avi"));
    ASSERT_TRUE(avi.ok);
    EXPECT_GE(avi.chunks.size(), 50u);
    EXPECT_LE(avi.chunks.size(), static_cast<size_t>(firstFailure));
    EXPECT_EQ(avi.index.size(), avi.chunks.size());
    const std::string frames = Probe("mid.avi", "-count_packets -select_streams v -show_entries stream=nb_read_packets");
    EXPECT_NE(frames.find("nb_read_packets=" + std::to_string(avi.chunks.size()) + "\n"), std::string::npos) << frames;
}

TEST_F(AviWriterTest, ReportsChunksPastTheCapAndFailedWrites)
{
    CAviWriter w;
    ASSERT_TRUE(w.Open(folder.Win("cap.avi").c_str(), nullptr, 352, 240, 30, "XVID", false, true, false, false, false));
    std::vector<uint8_t> keep;
    ASSERT_TRUE(Write(w, 0, kStartMs, keep));
    tagAVIFRAME huge = {};
    huge.size = 2000000000u;  // refused before any byte is read
    huge.keyFrame = 1;
    huge.payload = keep.data();
    huge.timeMs = kStartMs + 33;
    EXPECT_FALSE(w.WriteVideo(huge));
    EXPECT_TRUE(w.HasFailed());
    EXPECT_FALSE(w.Close());

    CAviWriter f;
    ASSERT_TRUE(f.Open(folder.Win("full.avi").c_str(), nullptr, 352, 240, 30, "XVID", false, true, false, false, false));
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 2100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    Write(f, 0, kStartMs, keep);
    // The picture may still wait in the write buffer: the failure is
    // reported when the file is closed at the latest.
    const bool closed = f.Close();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(f.HasFailed());

    EXPECT_EQ(AVI_open_output_file("Z:\\no\\such\\folder\\x.avi", nullptr), nullptr);
    CAviWriter bad;
    EXPECT_FALSE(bad.Open("Z:\\no\\such\\folder\\x.avi", nullptr, 352, 240, 30, "XVID", true, true, true, true, false));
}

}  // namespace
