// Media benchmarks, run by hand (not part of the tests):
//   MediaBench seek FOLDER     a 24-hour, 16-channel archive; time and index
//                              reads per seek by time
//   MediaBench avi FOLDER      AVI export of a sample archive (read with
//                              CArchiveFile, written with CAviWriter) beside
//                              "ffmpeg -i the-same.avi -c copy" in one run
// FOLDER is a Win32 path (Z:\tmp\bench) of a Unix folder for ffmpeg.
#include "framework/Framework.h"

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "moravel/media/Adpcm.h"
#include "moravel/media/ArchiveFile.h"
#include "moravel/media/ArchiveSearch.h"
#include "moravel/media/AviWriter.h"
#include "solvik/FrameBlock.h"
#include "tools/sample_archive/SampleArchive.h"
#include "tools/sample_archive/SampleMedia.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

std::string UnixPath(const std::string& win)
{
    std::string u = win.size() > 2 && win[1] == ':' ? win.substr(2) : win;
    for (char& c : u)
        if (c == '\\')
            c = '/';
    return u;
}

int BenchSeek(const std::string& folder)
{
    constexpr uint32_t kStart = 1700000000;
    constexpr int kChannels = 16;
    constexpr uint32_t kSeconds = 24 * 3600;
    const std::string name = "day.dv4";
    {
        // One small frame a second per channel: the index is what a seek reads.
        CArchiveFile w;
        if (w.Open(folder.c_str(), name.c_str(), 0, 0, 0) != 0)
            return 1;
        struct Free { void operator()(void* p) const { free(p); } };
        std::unique_ptr<tagVIDEOFRAME, Free> f(static_cast<tagVIDEOFRAME*>(calloc(1, sizeof(tagVIDEOFRAME))));
        std::vector<uint8_t> picture(32, 0x11);
        const Clock::time_point t0 = Clock::now();
        for (uint32_t s = 0; s < kSeconds; ++s) {
            for (int ch = 1; ch <= kChannels; ++ch) {
                VideoPayloadSpec spec;
                spec.channel = ch;
                spec.keyFrame = true;
                const std::vector<uint8_t> payload = MakeVideoPayload(spec, picture);
                f->kind = FRAME_VIDEO;
                f->channel = static_cast<uint8_t>(ch);
                f->length = static_cast<uint32_t>(payload.size());
                f->seconds = kStart + s;
                memcpy(f->data, payload.data(), payload.size());
                if (w.AddFrames(FRAME_VIDEO, f.get(), 1) == 0)
                    return 1;
            }
        }
        if (w.Close() != 0)
            return 1;
        printf("wrote %u entries in %.1f s\n", kSeconds * kChannels, Seconds(t0));
    }
    CArchiveFile r;
    if (r.Open(folder.c_str(), name.c_str(), 1, 0, 0) != 0)
        return 1;
    std::mt19937 random(7);
    const int seeks = 2000;
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < seeks; ++i) {
        int64_t index = 0;
        if (!r.FindFrame(kStart + random() % kSeconds, index, (i & 1) == 0))
            return 1;
    }
    const double perSeek = Seconds(t0) / seeks;
    // The same searches through a counting reader: index entries read.
    ArchiveIndexAccess a;
    int64_t reads = 0;
    a.count = r.Header().indexCount;
    a.firstVideoTime = r.Header().firstVideoTime;
    a.lastVideoTime = r.Header().lastVideoTime;
    a.readEntry = [&](int64_t i, tagARCHIVEINDEX& e) {
        ++reads;
        int64_t one = 1;
        return r.ReadIndex(i, one, &e);
    };
    a.isCarried = [&](const tagARCHIVEINDEX& e) { return r.IsCarriedKeyFrame(e); };
    for (int i = 0; i < seeks; ++i) {
        int64_t index = 0;
        SearchFrameByTime(a, kStart + random() % kSeconds, (i & 1) == 0, index);
    }
    printf("seek: %lld entries, %.1f us a seek, %.1f index reads a seek\n", static_cast<long long>(a.count),
           perSeek * 1e6, double(reads) / seeks);
    return 0;
}

int BenchAvi(const std::string& folder)
{
    SampleArchiveSpec spec;
    spec.seconds = 120;
    spec.channels = 1;
    spec.framesPerSecond = 30;
    spec.keyInterval = 30;
    if (WriteSampleArchive(folder.c_str(), "export.dv4", spec) != 0)
        return 1;
    const std::string avi = folder + "\\export.avi";
    const int rounds = 5;
    double ours = 0;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point t0 = Clock::now();
        CArchiveFile r;
        if (r.Open(folder.c_str(), "export.dv4", 1, 0, 0) != 0)
            return 1;
        CAviWriter w;
        if (!w.Open(avi.c_str(), nullptr, 352, 240, 30, "XVID", true, true, true, false, false))
            return 1;
        std::vector<tagARCHIVEINDEX> entries(4096);
        std::vector<uint8_t> payload(kMaxVideoData);
        std::vector<int16_t> pcm(5120);
        for (int64_t first = 0; first < r.Header().indexCount; first += 4096) {
            int64_t n = 4096;
            if (!r.ReadIndex(first, n, entries.data()))
                return 1;
            for (int64_t i = 0; i < n; ++i) {
                const tagARCHIVEINDEX& e = entries[static_cast<size_t>(i)];
                if (!r.ReadFrameData(e, payload.data(), static_cast<uint32_t>(payload.size())))
                    return 1;
                const int kind = StreamKeyKind(e.streamKey);
                if (kind == KIND_VIDEO) {
                    tagAVIFRAME f = {};
                    f.size = e.size - 8;
                    f.payload = payload.data() + 8;
                    f.keyFrame = e.keyFrame;
                    f.timeMs = uint64_t(e.seconds) * 1000 + e.micros / 1000;
                    if (!w.WriteVideo(f))
                        return 1;
                } else if (kind == KIND_AUDIO) {
                    tagAdpcmState state;
                    AdpcmResetState(state);
                    const int samples = AdpcmDecodeBlock(payload.data(), e.size, pcm.data(),
                                                         std::min<int>(5120, AdpcmSamplesForBlock(e.size)), state);
                    if (!w.WriteAudio(samples * 2, pcm.data(), uint64_t(e.seconds) * 1000 + e.micros / 1000))
                        return 1;
                }
            }
        }
        if (!w.Close())
            return 1;
        ours += Seconds(t0);
    }
    double theirs = 0;
    const std::string command = "ffmpeg -nostdin -v error -y -i '" + UnixPath(avi) + "' -c copy '" +
                                UnixPath(folder) + "/copy.avi'";
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point t0 = Clock::now();
        if (system(command.c_str()) != 0)
            return 1;
        theirs += Seconds(t0);
    }
    printf("avi: ours %.1f ms, ffmpeg -c copy %.1f ms, ratio %.2f (ours / ffmpeg)\n", ours / rounds * 1000,
           theirs / rounds * 1000, ours / theirs);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: MediaBench seek|avi FOLDER\n");
        return 2;
    }
    const std::string what = argv[1];
    if (what == "seek")
        return BenchSeek(argv[2]);
    if (what == "avi")
        return BenchAvi(argv[2]);
    return 2;
}
