/*
 * Replays a fixed set of camera messages, and pseudo-random mutations of them, through
 * CamCodecFuzzOne. Seeds builds inputs in the fuzzer's format, a cut byte followed by wire bytes,
 * and the test runs each seed as it is and then in 200 mutated forms. A broken invariant aborts
 * the process inside CamCodecFuzzOne, so reaching the end is the real result.
 */
#include "support/Gtest.h"

#include "CamCodecFuzz.h"
#include "jandro/CamProtocol.h"
#include "peers/WireBuilder.h"

#include <vector>

namespace {

// Hostile messages of every parsed code, then deterministic mutations of
// them, through the same checks the fuzzer runs.
std::vector<std::vector<uint8_t>> Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    auto add = [&](uint8_t cut, const std::vector<uint8_t>& message) {
        std::vector<uint8_t> input{cut};
        input.insert(input.end(), message.begin(), message.end());
        seeds.push_back(input);
    };
    CWireBuilder frame, hugeH, ptz, ptzHuge, chinfo, version;
    // These fields fill the 34-byte fixed part of a frame: header length 32, size code 2 at offset
    // 7 and a data length of 100, matched by the 100 bytes that follow.
    frame.U16(32).U32(0).U8(1).U8(2).U16(0).U8(3).U8(0).U8(0).U8(4).U32(5).U32(0).U32(0).U32(100).U16(0).U16(6);
    frame.Fill(0x08, 100);
    hugeH.U16(0xFFFF).Fill(0, 32).Fill(1, 40);
    ptz.U32(1).U32(7).Text("p", 24).U32(1).U32(1).U32(2).Text("e", 24);
    // Both counts are far larger than the 8-byte body can hold.
    ptzHuge.U32(0x7FFFFFFF).U32(0x7FFFFFFF);
    chinfo.U16(0xFFFF).Fill(1, 10);
    version.Text("a", 32).Text("b", 32);
    add(63, CWireBuilder::Message(0x2202, 0, frame.bytes()));
    add(2, CWireBuilder::Message(0x2202, 0, hugeH.bytes()));
    add(0, CWireBuilder::Message(0x2202, 0, {0, 1}));
    add(7, CWireBuilder::Message(0x2117, 0, ptz.bytes()));
    add(5, CWireBuilder::Message(0x2117, 0, ptzHuge.bytes()));
    add(9, CWireBuilder::Message(0x2106, 0, chinfo.bytes()));
    add(31, CWireBuilder::Message(0x2101, 0, version.bytes()));
    // Written by hand because the length field claims 0xFFFFFFFF bytes while three follow.
    add(3, {0x22, 0x02, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3});
    add(11, CWireBuilder::Message(0x2108, 0, {1, 2}));
    return seeds;
}

TEST(CamCodecFuzz, CorpusReplaysCleanly)
{
    // The fixed start value makes every run produce the same mutations, so a failure can be
    // repeated.
    uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped.
        return state >> 8;
    };
    int inputs = 0;
    for (const std::vector<uint8_t>& seed : Seeds()) {
        ASSERT_EQ(CamCodecFuzzOne(seed.data(), seed.size()), 0);
        ++inputs;
        for (int round = 0; round < 200; ++round) {
            std::vector<uint8_t> input = seed;
            const int edits = 1 + next() % 4;
            for (int e = 0; e < edits; ++e) {
                switch (next() % 3) {
                case 0:
                    input[next() % input.size()] = static_cast<uint8_t>(next());
                    break;
                case 1:
                    // At most half of the input goes: 10 bytes shrink to between 5 and 9. The
                    // input therefore never becomes empty, which keeps the modulo by its size
                    // valid.
                    if (input.size() > 2)
                        input.resize(input.size() - 1 - next() % (input.size() / 2));
                    break;
                default:
                    input.insert(input.end(), input.begin() + 1, input.end());  // two messages back to back
                    break;
                }
            }
            ASSERT_EQ(CamCodecFuzzOne(input.data(), input.size()), 0);
            ++inputs;
        }
    }
    // Nine seeds with 201 runs each make 1809 inputs.
    EXPECT_GT(inputs, 1000);
}

}  // namespace
