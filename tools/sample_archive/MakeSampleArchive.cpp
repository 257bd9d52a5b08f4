// Writes a sample archive of generated media:
//   MakeSampleArchive OUTPUT.dv4 [SECONDS] [CHANNELS] [PASSWORD]
#include "framework/Framework.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/sample_archive/SampleArchive.h"

namespace {
const int kSampleZoneGmt = 24;  // the zone table's first zone of bias 0
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: MakeSampleArchive OUTPUT.dv4 [SECONDS] [CHANNELS] [PASSWORD]\n");
        return 2;
    }
    SampleArchiveSpec spec;
    spec.videoMark = true;  // archives for the players: their channels are found by the mark
    // The pictures carry a zero zone bias, so the archive names a zone of
    // bias 0 too; the players' captions and time line then agree.
    spec.timeZoneIndex = kSampleZoneGmt;
    if (argc > 2)
        spec.seconds = std::atoi(argv[2]);
    if (argc > 3)
        spec.channels = std::atoi(argv[3]);
    if (argc > 4)
        spec.password = argv[4];
    if (spec.seconds < 1 || spec.seconds > 86400 || spec.channels < 1 || spec.channels > 16) {
        std::fprintf(stderr, "MakeSampleArchive: 1 to 86400 seconds and 1 to 16 channels\n");
        return 2;
    }
    const std::string path = argv[1];
    const size_t slash = path.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int result = WriteSampleArchive(folder.c_str(), name.c_str(), spec);
    if (result != 0) {
        std::fprintf(stderr, "MakeSampleArchive: cannot write %s (%d)\n", path.c_str(), result);
        return 1;
    }
    std::printf("%s: %d s, %d channels\n", path.c_str(), spec.seconds, spec.channels);
    return 0;
}
