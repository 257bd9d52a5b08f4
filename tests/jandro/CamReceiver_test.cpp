/*
 * Cuts camera byte streams into chosen pieces, pushes them through CCamReceiver and checks the
 * messages that come out. Feed appends one piece, then calls NextMessage until it asks for more,
 * so several messages in one piece come out together and a partial one waits for the next piece.
 * Since the receiver keeps that partial data between calls, the tests can spread a message over
 * two Feed calls. The size limit and Reset are tested on the same path.
 */
#include "support/Gtest.h"

#include "jandro/CamReceiver.h"
#include "peers/WireBuilder.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace jandro;

namespace {

struct Received {
    uint16_t command;
    uint16_t status;
    std::vector<uint8_t> body;
};

// Feeds the pieces one receive at a time and collects what comes out.
std::vector<Received> Feed(CCamReceiver& receiver, const std::vector<uint8_t>& bytes, const std::vector<size_t>& pieces,
                           bool* oversized = nullptr)
{
    std::vector<Received> out;
    size_t at = 0;
    for (size_t piece : pieces) {
        EXPECT_TRUE(receiver.Append(bytes.data() + at, piece));
        at += piece;
        tagNetMsgHeader header;
        const uint8_t* body = nullptr;
        for (;;) {
            const CCamReceiver::Next next = receiver.NextMessage(header, body);
            if (next == CCamReceiver::Next::Oversized) {
                // Feeding ends at an oversized message, and the messages taken out before it are
                // still returned.
                if (oversized)
                    *oversized = true;
                return out;
            }
            if (next == CCamReceiver::Next::NeedMore)
                break;
            // The body is copied at once, so the collected result does not depend on what later
            // calls do to the receiver's data.
            out.push_back({header.command, header.status, std::vector<uint8_t>(body, body + header.length)});
        }
    }
    return out;
}

TEST(CamReceiver, HeaderSplitThreeAndFive)
{
    auto receiver = std::make_unique<CCamReceiver>();
    const std::vector<uint8_t> message = CWireBuilder::Message(0x2102, 0, {});
    EXPECT_EQ(receiver->Needed(), 8u);
    std::vector<Received> got = Feed(*receiver, message, {3});
    EXPECT_TRUE(got.empty());
    // A header is 8 bytes; with 3 of them in, 5 are still needed.
    EXPECT_EQ(receiver->Needed(), 5u);
    const std::vector<uint8_t> rest(message.begin() + 3, message.end());
    got = Feed(*receiver, rest, {5});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].command, 0x2102);
    EXPECT_EQ(receiver->Buffered(), 0u);
}

TEST(CamReceiver, MessagesOutInOrderWhateverTheCuts)
{
    CWireBuilder stream;
    stream.Bytes(CWireBuilder::Message(0x2102, 0, {}));
    stream.Bytes(CWireBuilder::Message(0x2108, 7, {1, 2, 3, 4}));
    stream.Bytes(CWireBuilder::Message(0x2202, 0, std::vector<uint8_t>(1000, 9)));
    // The messages take 8, 12 and 1008 bytes, 1028 together. The cut at 20 falls exactly between
    // the second and third message. The last row cuts at 9, 13, 18 and 31, which is inside the
    // second header twice, inside its body, and 3 bytes into the third body.
    const std::vector<std::vector<size_t>> cuts = {{stream.size()}, {1, 2, 3, 4, 5, 6, stream.size() - 21},
                                                   {20, stream.size() - 20}, {9, 4, 5, 13, stream.size() - 31}};
    for (const auto& pieces : cuts) {
        auto receiver = std::make_unique<CCamReceiver>();
        const std::vector<Received> got = Feed(*receiver, stream.bytes(), pieces);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].command, 0x2102);
        EXPECT_EQ(got[1].status, 7);
        EXPECT_EQ(got[1].body, (std::vector<uint8_t>{1, 2, 3, 4}));
        EXPECT_EQ(got[2].body.size(), 1000u);
    }
}

TEST(CamReceiver, ReportsMessageBeyondBuffer)
{
    struct Case {
        uint32_t length;
        bool oversized;
    };
    // Header and body must fit together: a body of the buffer size less 8 fills it exactly, and
    // one byte more is refused. Adding 8 to 0xFFFFFFFF in 32 bits would wrap to 7 and look small.
    const Case cases[] = {{static_cast<uint32_t>(kCamReceiveBuffer - 8), false},
                          {static_cast<uint32_t>(kCamReceiveBuffer - 7), true},
                          {0xFFFFFFFF, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        auto receiver = std::make_unique<CCamReceiver>();
        CWireBuilder header;
        header.U16(0x2202).U16(0).U32(c.length);
        bool oversized = false;
        Feed(*receiver, header.bytes(), {8}, &oversized);
        EXPECT_EQ(oversized, c.oversized);
        if (!c.oversized) {
            // The largest message that fits does complete.
            std::vector<uint8_t> body(c.length, 1);
            size_t at = 0;
            tagNetMsgHeader h;
            const uint8_t* p;
            while (at < body.size()) {
                const size_t n = std::min(receiver->FreeRoom(), body.size() - at);
                // Without free room the loop would append nothing and never end.
                ASSERT_GT(n, 0u);
                ASSERT_TRUE(receiver->Append(body.data() + at, n));
                at += n;
            }
            ASSERT_EQ(receiver->NextMessage(h, p), CCamReceiver::Next::Message);
            EXPECT_EQ(h.length, c.length);
        }
    }
}

TEST(CamReceiver, ResetDropsPartialMessage)
{
    auto receiver = std::make_unique<CCamReceiver>();
    const std::vector<uint8_t> message = CWireBuilder::Message(0x2104, 0, {5, 6});
    // Six bytes are less than a header; left in place, they would be read as the start of the next
    // message.
    Feed(*receiver, message, {6});
    receiver->Reset();
    const std::vector<Received> got = Feed(*receiver, message, {message.size()});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, (std::vector<uint8_t>{5, 6}));
}

}  // namespace
