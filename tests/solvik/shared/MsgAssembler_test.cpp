/*
 * Checks that CMsgAssembler turns a byte stream, cut at arbitrary places, back into whole
 * messages. Bytes go in through Append, or through FreeSpace followed by Commit. Messages come out
 * through NextMessage, or through Peek for the header followed by Take for the body. The tests
 * also pin down how the buffer grows, and that a message longer than the bound given to the
 * constructor is refused on its header alone.
 */
#include "support/Gtest.h"

#include "peers/WireBuilder.h"
#include "solvik/shared/MsgAssembler.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kBound = 3 * 131072 + 100;  // a protocol's largest body

// Keeps a copy of the body, so expectations do not depend on how long the assembler's pointer
// stays good.
struct Seen {
    uint16_t command;
    uint16_t status;
    std::vector<uint8_t> body;
};

// Feeds bytes in the given pieces, collecting messages after each piece.
std::vector<Seen> Feed(CMsgAssembler& assembler, const std::vector<uint8_t>& stream, const std::vector<size_t>& pieces,
                       bool* oversized = nullptr)
{
    std::vector<Seen> seen;
    size_t at = 0;
    for (size_t piece : pieces) {
        EXPECT_TRUE(assembler.Append(stream.data() + at, piece));
        at += piece;
        // One piece can complete several messages, so the assembler is drained until it asks for
        // more before the next piece goes in.
        for (;;) {
            tagNetMsgHeader header;
            const uint8_t* body = nullptr;
            const CMsgAssembler::Next next = assembler.NextMessage(header, body);
            if (next == CMsgAssembler::Next::Oversized) {
                // The flag is only ever set here, so the caller must clear it beforehand. Pieces
                // after an oversized header are not fed.
                if (oversized)
                    *oversized = true;
                return seen;
            }
            if (next == CMsgAssembler::Next::NeedMore)
                break;
            EXPECT_EQ(next, CMsgAssembler::Next::Message);
            if (next != CMsgAssembler::Next::Message)
                return seen;
            seen.push_back({header.command, header.status, std::vector<uint8_t>(body, body + header.length)});
        }
    }
    return seen;
}

std::vector<uint8_t> Concat(std::vector<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(MsgAssembler, SplitsAndJoinsMessages)
{
    const auto a = CWireBuilder::Message(0x2116, 0, {0, 1, 0, 0});
    const auto b = CWireBuilder::Message(0x2113, 0xF307, {});
    const auto c = CWireBuilder::Message(0x2203, 0, std::vector<uint8_t>(300, 0x42));
    const auto stream = Concat({a, b, c});
    struct Case {
        const char* name;
        std::vector<size_t> pieces;
    };
    // With 8-byte headers the messages take 12, 8 and 308 bytes, 328 in all. In the last case 12
    // bytes are the whole first message, 14 are the second plus 6 header bytes of the third, 100
    // are its last 2 header bytes and 98 of body, and the remaining 202 finish the body.
    const Case cases[] = {
        {"all in one receive", {stream.size()}},
        {"header split 3 + 5", {3, 5, stream.size() - 8}},
        {"byte by byte", std::vector<size_t>(stream.size(), 1)},
        {"body split", {12, 14, 100, stream.size() - 126}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        CMsgAssembler assembler(kBound);
        const std::vector<Seen> seen = Feed(assembler, stream, cs.pieces);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].command, 0x2116);
        EXPECT_EQ(seen[0].body, (std::vector<uint8_t>{0, 1, 0, 0}));
        EXPECT_EQ(seen[1].command, 0x2113);
        EXPECT_EQ(seen[1].status, 0xF307);
        EXPECT_TRUE(seen[1].body.empty());
        EXPECT_EQ(seen[2].body.size(), 300u);
        // Nothing may be left behind once the last message is out.
        EXPECT_EQ(assembler.Buffered(), 0u);
    }
}

TEST(MsgAssembler, MessageIsHandedOutOnceWhenLastByteArrives)
{
    const auto m = CWireBuilder::Message(0x4105, 0, std::vector<uint8_t>(32, 'v'));
    CMsgAssembler assembler(kBound);
    // The message is 40 bytes, so 39 of them must yield nothing; the same assembler then gets the
    // last byte alone.
    EXPECT_TRUE(Feed(assembler, m, {m.size() - 1}).empty());
    EXPECT_EQ(Feed(assembler, std::vector<uint8_t>(m.end() - 1, m.end()), {1}).size(), 1u);
    tagNetMsgHeader header;
    const uint8_t* body;
    EXPECT_EQ(assembler.NextMessage(header, body), CMsgAssembler::Next::NeedMore);
}

TEST(MsgAssembler, GrowsToTheAnnouncedMessageUpToItsBound)
{
    // A message at the bound passes whole, in pieces that arrive through
    // FreeSpace/Commit as a socket receive would write them; the buffer
    // grows to exactly what the message needs.
    const auto full = CWireBuilder::Message(0x2203, 0, std::vector<uint8_t>(kBound, 3));
    CMsgAssembler assembler(kBound);
    // The starting buffer is too small for the message, so the loop below cannot succeed without
    // growth.
    EXPECT_LT(assembler.Capacity(), full.size());
    size_t at = 0;
    tagNetMsgHeader header;
    const uint8_t* body = nullptr;
    CMsgAssembler::Next next = CMsgAssembler::Next::NeedMore;
    while (at < full.size()) {
        const size_t n = std::min<size_t>(assembler.FreeRoom(), std::min<size_t>(40000, full.size() - at));
        // Without room the loop would make no progress and never end.
        ASSERT_GT(n, 0u);
        // FreeSpace is asked anew in each round because the buffer grows during the loop.
        std::copy(full.begin() + at, full.begin() + at + n, assembler.FreeSpace());
        assembler.Commit(n);
        at += n;
        next = assembler.NextMessage(header, body);
        if (next != CMsgAssembler::Next::NeedMore)
            break;
    }
    ASSERT_EQ(next, CMsgAssembler::Next::Message);
    // The loop stops at the first result other than NeedMore, so this shows the message came with
    // its last byte and not before.
    EXPECT_EQ(at, full.size());
    EXPECT_EQ(header.length, kBound);
    EXPECT_EQ(assembler.Capacity(), full.size());  // exactly what the message needs
    EXPECT_EQ(body[kBound - 1], 3);

    // Just a header, announcing 393317 bytes where 393316 are allowed.
    CWireBuilder announce;
    announce.U16(0x2203).U16(0).U32(kBound + 1);
    bool oversized = false;
    CMsgAssembler second(kBound);
    EXPECT_TRUE(Feed(second, announce.bytes(), {8}, &oversized).empty());
    EXPECT_TRUE(oversized);
    EXPECT_LT(second.Capacity(), size_t(kBound));  // nothing was reserved for it

    // In 32 bits this length plus the 8-byte header would wrap round to 7, so the case also guards
    // the size arithmetic.
    CWireBuilder huge;
    huge.U16(0x4105).U16(0).U32(0xFFFFFFFF);
    oversized = false;
    CMsgAssembler third(kBound);
    Feed(third, huge.bytes(), {8}, &oversized);
    EXPECT_TRUE(oversized);
}

TEST(MsgAssembler, PeekReadsTheHeaderAndTakeHandsTheBodyOutOnce)
{
    const auto a = CWireBuilder::Message(0x2116, 0, {0, 9, 0, 1});
    const auto b = CWireBuilder::Message(0x2108, 0xF307, {});
    CMsgAssembler assembler(kBound);
    ASSERT_TRUE(assembler.Append(a.data(), a.size()));
    ASSERT_TRUE(assembler.Append(b.data(), 3));  // the second header is cut
    tagNetMsgHeader header = {};
    EXPECT_EQ(assembler.Take(), nullptr);  // nothing peeked yet
    ASSERT_EQ(assembler.Peek(header), CMsgAssembler::Next::Message);
    EXPECT_EQ(header.command, 0x2116);
    EXPECT_EQ(header.length, 4u);
    const uint8_t* body = assembler.Take();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(body, body + 4), (std::vector<uint8_t>{0, 9, 0, 1}));
    EXPECT_EQ(assembler.Take(), nullptr);  // handed out once
    EXPECT_EQ(assembler.Peek(header), CMsgAssembler::Next::NeedMore);
    // The 5 missing header bytes complete a message whose length is 0.
    ASSERT_TRUE(assembler.Append(b.data() + 3, b.size() - 3));
    ASSERT_EQ(assembler.Peek(header), CMsgAssembler::Next::Message);
    EXPECT_EQ(header.status, 0xF307);
    // An empty body still gives a non-null pointer, so null from Take means that there is no
    // message to take.
    EXPECT_NE(assembler.Take(), nullptr);
    EXPECT_EQ(assembler.Buffered(), 0u);
}

TEST(MsgAssembler, RefusesAppendBeyondRoom)
{
    // The bound covers the body only: 16 plus the 8-byte header makes room for 24 bytes. The
    // refused 25 must leave nothing behind, or the following 24 would not fit.
    CMsgAssembler assembler(16);
    const std::vector<uint8_t> bytes(25, 0);
    EXPECT_FALSE(assembler.Append(bytes.data(), bytes.size()));
    EXPECT_TRUE(assembler.Append(bytes.data(), 24));
}

}  // namespace
