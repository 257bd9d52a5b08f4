// Helpers of the media tests: a scratch folder that both the Win32 side
// (as a Z: path) and Unix tools (ffprobe) can reach, frame blocks built in
// code, and running a tool.
#pragma once

#include "framework/Framework.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "solvik/FrameBlock.h"
#include "support/UnixCommand.h"
#include "tools/sample_archive/SampleMedia.h"

class CScratchFolder {
public:
    CScratchFolder()
    {
        // mkdtemp writes the unique name over the X's, so the pattern has to be a writable array.
        // If it fails, m_unix stays empty and ok() reports it.
        char pattern[] = "/tmp/media-test-XXXXXX";
        if (mkdtemp(pattern))
            m_unix = pattern;
    }
    ~CScratchFolder()
    {
        // Without this check a folder that was not made would send rm an empty path.
        if (!m_unix.empty())
            Run("rm -rf '" + m_unix + "'");
    }
    bool ok() const { return !m_unix.empty(); }
    // The Win32 form: "Z:\tmp\media-test-..."
    std::string Win() const
    {
        // Z: stands for the Unix root, so /tmp/media-test-ab becomes Z:\tmp\media-test-ab.
        std::string w = "Z:" + m_unix;
        for (char& c : w)
            if (c == '/')
                c = '\\';
        return w;
    }
    std::string Win(const std::string& name) const { return Win() + "\\" + name; }
    std::string Unix(const std::string& name) const { return m_unix + "/" + name; }
    std::vector<std::string> Files() const
    {
        // readdir gives no particular order, so a caller that expects several names must sort them
        // or search. A folder that cannot be opened gives an empty list.
        std::vector<std::string> names;
        if (DIR* d = opendir(m_unix.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }

    // Runs a shell command; returns its output and sets the exit status.
    static std::string Run(const std::string& command, int* status = nullptr)
    {
        return RunUnixCommand(command, status);
    }

private:
    std::string m_unix;
};

// The blocks come from calloc, so the default delete of unique_ptr would not match their
// allocation.
struct FreeBlock {
    void operator()(void* p) const { free(p); }
};
using VideoBlock = std::unique_ptr<tagVIDEOFRAME, FreeBlock>;
using EtcBlock = std::unique_ptr<tagETCFRAME, FreeBlock>;

inline VideoBlock MakeVideoBlock(const VideoPayloadSpec& spec, uint32_t seconds, uint32_t millis,
                                 const std::vector<uint8_t>& picture)
{
    // calloc leaves the fields not set below at zero. The block has the fixed size of the
    // structure, so the payload must fit into its data array; the copy does not check this.
    VideoBlock f(static_cast<tagVIDEOFRAME*>(calloc(1, sizeof(tagVIDEOFRAME))));
    const std::vector<uint8_t> payload = MakeVideoPayload(spec, picture);
    f->kind = FRAME_VIDEO;
    f->channel = static_cast<uint8_t>(spec.channel);
    f->infoByte1 = 0x5A;
    f->infoByte2 = 0xA5;
    // The length is that of the payload MakeVideoPayload returns, not that of the picture passed
    // in.
    f->length = static_cast<uint32_t>(payload.size());
    f->tagged = spec.tagged ? 1 : 0;
    f->gopNumber = 0x11223344;
    f->seconds = seconds;
    f->milliseconds = millis;
    f->keyFrame = spec.keyFrame ? 1 : 0;
    f->bit5 = spec.carried ? 1 : 0;
    memcpy(f->data, payload.data(), payload.size());
    return f;
}

inline EtcBlock MakeEtcBlock(uint32_t kind, int channel, uint32_t seconds, uint32_t subSeconds,
                             const std::vector<uint8_t>& data)
{
    EtcBlock f(static_cast<tagETCFRAME*>(calloc(1, sizeof(tagETCFRAME))));
    f->kind = kind;
    f->channel = static_cast<uint8_t>(channel);
    f->infoByte1 = 0x33;
    f->length = static_cast<uint32_t>(data.size());
    f->seconds = seconds;
    f->subSeconds = subSeconds;
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!data.empty())
        memcpy(f->data, data.data(), data.size());
    return f;
}
