// The seed writer of the fuzz targets: every target's seed corpus, made
// with the project's own encoders (and the test peers' builders where the
// project has no encoder of its own, as for replies it only reads).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// One target's seed folder, emptied when opened.
class CSeedFolder {
public:
    CSeedFolder(const std::string& root, const std::string& target);
    void Write(const std::string& name, const Bytes& bytes);
    int count() const { return m_nCount; }

private:
    std::string m_path;
    int m_nCount = 0;
};

// A parameter byte (or several) before a payload.
Bytes Prefixed(std::initializer_list<uint8_t> head, const Bytes& payload);
// n bytes of a pattern that differs per seed.
Bytes Pattern(size_t n, uint8_t seed);

void WriteWireSeeds(const std::string& root);
void WriteFileSeeds(const std::string& root);
void WriteMediaSeeds(const std::string& root);
