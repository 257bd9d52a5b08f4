// fuzz_seeds OUTPUT: writes OUTPUT/<target>/<seed> for every fuzz target.
#include "FuzzSeeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

CSeedFolder::CSeedFolder(const std::string& root, const std::string& target) : m_path(root + "/" + target)
{
    // Seeds left by an earlier run go first, so the folder ends up with just what this run writes;
    // a folder that does not exist yet is no error.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

void CSeedFolder::Write(const std::string& name, const Bytes& bytes)
{
    std::ofstream out(m_path + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, since writing to an unopened stream leaves it failed.
    if (!out) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", m_path.c_str(), name.c_str());
        std::exit(1);
    }
    ++m_nCount;
}

Bytes Prefixed(std::initializer_list<uint8_t> head, const Bytes& payload)
{
    Bytes out(head);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes Pattern(size_t n, uint8_t seed)
{
    Bytes out(n);
    // Each value wraps at 256, so seed 250 gives 250, 1, 8; as 7 is odd, the pattern repeats only
    // after 256 bytes.
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(seed + i * 7);
    return out;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string root = argv[1];
    std::filesystem::create_directories(root);
    WriteWireSeeds(root);
    WriteFileSeeds(root);
    WriteMediaSeeds(root);
    return 0;
}
