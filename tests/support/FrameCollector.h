// The frames one frame message yields, decoded by the recorder client's own
// codec and kept in order; freed with the collector, each by its kind.
#pragma once

#include "solvik/FrameBlock.h"

#include <cstdint>
#include <utility>
#include <vector>

class CFrameCollector : public IFrameSink {
public:
    ~CFrameCollector() override
    {
        for (auto& f : frames) {
            if (f.first == FRAME_GOP)
                FreeMpeg4List(static_cast<tagMPEG4FRAME*>(f.second), CrtBlockHeap());
            else
                CrtBlockHeap().release(f.second);
        }
    }
    void OnFrame(uint16_t code, void* block) override { frames.emplace_back(code, block); }
    void OnFrameStatus(uint16_t status) override { statuses.push_back(status); }

    std::vector<std::pair<uint16_t, void*>> frames;
    std::vector<uint16_t> statuses;
};
