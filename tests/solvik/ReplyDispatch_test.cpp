/*
 * Feeds reply headers and bodies straight into the live and playback dispatchers and checks what
 * reaches the owner: messages, callbacks and the login flag. A recording owner takes the place of
 * the window, keeps the blocks it is handed and frees them when it is destroyed, so a test can
 * read a record as long as its owner lives. Tables cover the fixed replies, and further tests
 * cover frame delivery, failed posts, cut bodies and random bodies. A dispatcher returns false for
 * a malformed body, while an error status in a well-formed reply still returns true.
 */
#include "support/Gtest.h"

#include "CountingHeap.h"
#include "peers/WireBuilder.h"
#include "solvik/DVrProtocol.h"
#include "solvik/ReplyDispatch.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Owns the blocks recorded in both lists until its destructor runs. Tests therefore read blocks in
// place through l and must not free them themselves.
class CRecordingOwner : public IOwnerSink {
public:
    // Also used for callbacks, with message 0, the frame code in w and the block in l.
    struct Posted {
        unsigned message;
        uintptr_t w;
        intptr_t l;
    };
    // Frees what it was given with the heap it came from.
    explicit CRecordingOwner(const tagBlockHeap& heap = CrtBlockHeap()) : m_heap(heap) {}
    // The message decides whether l is a block at all: for WM_NET_ACK or WM_PB_POSITION it is a
    // plain number and must not be released. Content lists and GOP lists own further blocks, so
    // they go through their own free functions. Replies with an error status are recorded with l
    // 0, so the release paths used here also get null.
    ~CRecordingOwner() override
    {
        for (const Posted& p : posted) {
            void* block = reinterpret_cast<void*>(p.l);
            if (p.message == WM_PB_CONTENTS)
                FreeContentList(static_cast<tagPBContentList*>(block), m_heap);
            else if (p.message == WM_DVR_FRAME && p.w == FRAME_GOP)
                FreeMpeg4List(static_cast<tagMPEG4FRAME*>(block), m_heap);
            else if (p.message == WM_DVR_FRAME || p.message == WM_PB_VERSION || p.message == WM_PB_HDDSTATUS)
                m_heap.release(block);
        }
        // Callbacks carry frames alone, so the code is enough to choose how to free the block.
        for (const Posted& c : called) {
            if (c.w == FRAME_GOP)
                FreeMpeg4List(reinterpret_cast<tagMPEG4FRAME*>(c.l), m_heap);
            else
                m_heap.release(reinterpret_cast<void*>(c.l));
        }
    }
    bool Post(unsigned message, uintptr_t w, intptr_t l) override
    {
        // Nothing is recorded on a refusal, so the block stays with the dispatcher, which has to
        // free it.
        if (refusePosts)
            return false;
        posted.push_back({message, w, l});
        return true;
    }
    bool HasCallback() const override { return withCallback; }
    // There is no result to report a refusal with, so the block belongs to the owner from here on,
    // even while refusePosts is set.
    void Callback(uint16_t code, void* block) override
    {
        called.push_back({0, code, reinterpret_cast<intptr_t>(block)});
    }
    void SetLoggedIn() override { loggedIn = true; }

    bool withCallback = false;
    bool refusePosts = false;
    bool loggedIn = false;
    std::vector<Posted> posted;
    std::vector<Posted> called;

private:
    // Held by reference, so the heap must outlive the owner. It must also be the heap given to the
    // dispatcher, or blocks would be released to the wrong one.
    const tagBlockHeap& m_heap;
};

// One row of a table: the reply to dispatch, then the single message and the login state expected
// from it.
struct ReplyCase {
    uint16_t command;
    uint16_t status;
    std::vector<uint8_t> body;
    unsigned message;  // 0: nothing posted
    uintptr_t w;
    intptr_t l;
    bool loggedIn;
};

// Each row gets a fresh owner, so nothing carries over from the row before. The dispatcher must
// return true for every row, including error statuses and codes it has no special treatment for.
void RunTable(const std::vector<ReplyCase>& cases, bool playback)
{
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.command << " status " << c.status);
        CRecordingOwner owner;
        tagNetMsgHeader header = {c.command, c.status, static_cast<uint32_t>(c.body.size())};
        const bool ok = playback ? DispatchPBMessage(header, c.body.data(), c.body.size(), CrtBlockHeap(), owner)
                                 : DispatchLiveMessage(header, c.body.data(), c.body.size(), CrtBlockHeap(), owner);
        EXPECT_TRUE(ok);
        EXPECT_EQ(owner.loggedIn, c.loggedIn);
        if (c.message == 0) {
            EXPECT_TRUE(owner.posted.empty());
            continue;
        }
        // Exactly one message is expected, and the check is fatal because the lines below index
        // posted[0].
        ASSERT_EQ(owner.posted.size(), 1u);
        EXPECT_EQ(owner.posted[0].message, c.message);
        EXPECT_EQ(owner.posted[0].w, c.w);
        EXPECT_EQ(owner.posted[0].l, c.l);
    }
}

TEST(ReplyDispatch, LiveRepliesReachOwnerAsTheTableSays)
{
    // The top bit is set so that a sign extension would show in a 64-bit l: the expected value is
    // 0x80000003, not a negative number.
    const std::vector<uint8_t> u32 = {0x80, 0, 0, 3};
    // A successful 0x2116 is the one reply here that sets the login flag, and a successful 0x2105
    // is silent. For 0x2108 and 0x2109 the body word goes to l, and a body too short for it, such
    // as {1, 2}, gives 0 instead of a partial value. Codes without a rule of their own end as
    // WM_NET_ERROR with the status in w, even when that status is 0.
    RunTable({
                 {0x2116, 0, {0, 5, 0, 1}, WM_NET_ACK, 0x2116, 0, true},
                 {0x2116, ST_AUTH_FAILED, {}, WM_NET_ERROR, ST_AUTH_FAILED, 0, false},
                 {0x2105, 0, {}, 0, 0, 0, false},
                 {0x2107, 0, {}, WM_NET_ACK, 0x2107, 0, false},
                 {0x2113, 0, {}, WM_NET_ACK, 0x2113, 0, false},
                 {0x2113, ST_NO_PERMISSION, {}, WM_NET_ERROR, ST_NO_PERMISSION, 0, false},
                 {0x2114, ST_CH_DISABLED, {}, WM_NET_ERROR, ST_CH_DISABLED, 0, false},
                 {0x2108, ST_SERVER_ERROR, u32, WM_NET_ACK, 0x2108, 0x80000003, false},  // whatever the status
                 {0x2109, 0, u32, WM_NET_NOTICE, 0, 0x80000003, false},
                 // A refusal may come without the word: reported with 0, the connection kept.
                 {0x2108, ST_NO_PERMISSION, {}, WM_NET_ACK, 0x2108, 0, false},
                 {0x2108, 0, {1, 2}, WM_NET_ACK, 0x2108, 0, false},
                 {0x2109, ST_SERVER_ERROR, {}, WM_NET_NOTICE, 0, 0, false},
                 {0x2117, 0, {}, WM_NET_ERROR, 0, 0, false},  // keep-alive reply: error with w 0
                 {0x2115, ST_IN_USE, {}, WM_NET_ERROR, ST_IN_USE, 0, false},
                 {0x2101, 0, std::vector<uint8_t>(64, 'a'), WM_NET_ERROR, 0, 0, false},
             },
             false);
}

TEST(ReplyDispatch, PlaybackRepliesReachOwnerAsTheTableSays)
{
    // Results have messages of their own, with the status in w when the request failed. A login
    // body of 0, 9, 0, 1 gives w 9 and l 1, while a failed login has l -1. Position and region
    // size put the second 32-bit word in w and the first in l, so 7 followed by 3 arrives as w 3,
    // l 7. For 0x410E, ST_NO_DATA also passes the reply code in l, but ST_SECTOR_ERROR passes 0.
    RunTable({
                 {0x4101, 0, {0, 9, 0, 1}, WM_PB_LOGIN, 9, 1, true},
                 {0x4101, ST_AUTH_FAILED, {}, WM_PB_LOGIN, ST_AUTH_FAILED, -1, false},
                 {0x4105, ST_SERVER_ERROR, {}, WM_PB_VERSION, ST_SERVER_ERROR, 0, false},
                 {0x410C, ST_HDD_NOT_FOUND, {}, WM_PB_HDDSTATUS, ST_HDD_NOT_FOUND, 0, false},
                 {0x410D, ST_NO_PERMISSION, {}, WM_PB_CONTENTS, ST_NO_PERMISSION, 0, false},
                 {0x410E, ST_NO_DATA, {}, WM_NET_ERROR, ST_NO_DATA, 0x410E, false},
                 {0x410E, 0, {}, WM_NET_ACK, 0x410E, 0, false},
                 {0x410E, ST_SECTOR_ERROR, {}, WM_NET_ERROR, ST_SECTOR_ERROR, 0, false},
                 {0x4110, ST_POSITION, {0, 0, 0x10, 0, 0, 0, 0, 1}, WM_PB_POSITION, 1, 0x1000, false},
                 {0x4110, 0, {}, WM_NET_ACK, 0x4110, 0, false},
                 {0x4110, ST_NO_DATA, {}, WM_NET_ERROR, ST_NO_DATA, 0, false},
                 {0x4106, 0, {}, WM_NET_ACK, 0x4106, 0, false},
                 {0x4108, 0, {}, WM_NET_ACK, 0x4108, 0, false},
                 {0x4109, ST_SERVER_ERROR, {}, WM_NET_ERROR, ST_SERVER_ERROR, 0, false},
                 {0x4111, 0, {0, 0, 0, 7, 0, 0, 0, 3}, WM_PB_REGIONSIZE, 3, 7, false},
                 {0x4111, ST_NO_DATA, {}, WM_PB_REGIONSIZE, ST_NO_DATA, 0, false},
                 {0x4112, 0, {}, WM_NET_ERROR, 0, 0, false},
                 {0x410F, ST_IN_USE, {}, WM_NET_ERROR, ST_IN_USE, 0, false},
             },
             true);
}

TEST(ReplyDispatch, PlaybackResultRecordsArePosted)
{
    CRecordingOwner owner;
    CWireBuilder version;
    // Two 16-byte text fields make up the 32 bytes announced in the header.
    version.Text("A1", 16).Text("B2", 16);
    tagNetMsgHeader header = {0x4105, 0, 32};
    ASSERT_TRUE(DispatchPBMessage(header, version.bytes().data(), version.size(), CrtBlockHeap(), owner));
    ASSERT_EQ(owner.posted.size(), 1u);
    EXPECT_EQ(owner.posted[0].message, WM_PB_VERSION);
    EXPECT_EQ(owner.posted[0].w, 0u);
    EXPECT_STREQ(reinterpret_cast<tagPBVersion*>(owner.posted[0].l)->text2, "B2");

    CWireBuilder contents;
    // The second word is the number of items. With 0 the list has no item array, so items is null,
    // and the 32 event words follow directly.
    contents.U16(4).U16(0);
    for (int i = 0; i < 32; ++i)
        contents.U32(i);
    header = {0x410D, 0, static_cast<uint32_t>(contents.size())};
    ASSERT_TRUE(DispatchPBMessage(header, contents.bytes().data(), contents.size(), CrtBlockHeap(), owner));
    // The same owner is used for both replies, so the version record is still at index 0 and the
    // content list at index 1.
    ASSERT_EQ(owner.posted.size(), 2u);
    const auto* list = reinterpret_cast<tagPBContentList*>(owner.posted[1].l);
    EXPECT_EQ(list->firstWord, 4);
    EXPECT_EQ(list->items, nullptr);
    EXPECT_EQ(list->events[31], 31u);
}

TEST(ReplyDispatch, MalformedRepliesAreRefused)
{
    struct Case {
        bool playback;
        uint16_t command;
        uint16_t status;
        std::vector<uint8_t> body;
    };
    // Each body ends before its fields do: 2 of 4 login bytes, 20 of 32 version bytes, 27 of 28
    // disk status bytes, 4 of 8 position bytes and 5 of 8 region bytes. The content list announces
    // 0xFFFF items and holds none. The statuses are ones for which the body is read, since an
    // error status is accepted with an empty body.
    const Case cases[] = {
        {false, 0x2203, 0, {0x0C}},
        {true, 0x4101, 0, {0, 1}},
        {true, 0x4105, 0, std::vector<uint8_t>(20, 'x')},
        {true, 0x410C, 0, std::vector<uint8_t>(27, 0)},
        {true, 0x410D, 0, {0, 1, 0xFF, 0xFF}},
        {true, 0x4110, ST_POSITION, {0, 0, 0, 1}},
        {true, 0x4111, 0, {0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.command);
        CRecordingOwner owner;
        tagNetMsgHeader header = {c.command, c.status, static_cast<uint32_t>(c.body.size())};
        const bool ok = c.playback ? DispatchPBMessage(header, c.body.data(), c.body.size(), CrtBlockHeap(), owner)
                                   : DispatchLiveMessage(header, c.body.data(), c.body.size(), CrtBlockHeap(), owner);
        EXPECT_FALSE(ok);
        // A refused reply must leave no trace at the owner, neither a message nor a login.
        EXPECT_TRUE(owner.posted.empty());
        EXPECT_FALSE(owner.loggedIn);
    }
}

std::vector<uint8_t> OneAudioFrame()
{
    // The frame kind sits above the low ten bits: kind 1 shifted by 10, plus 2, gives 0x0402.
    const uint16_t group = (1 << 10) | 2;
    CWireBuilder body;
    // The 8-byte frame header holds the group, a record count of 1 and a zero word. The record
    // repeats the group, then has two single bytes, the seconds (5), another word (6), the data
    // length 2 and the two data bytes, 26 bytes in all.
    body.U16(group).U16(1).U32(0).U16(group).U8(0).U8(0).U32(5).U32(6).U32(2).U8(1).U8(2);
    return body.bytes();
}

TEST(ReplyDispatch, FramesGoToCallbackOrWindow)
{
    const std::vector<uint8_t> body = OneAudioFrame();
    tagNetMsgHeader header = {0x2203, 0, static_cast<uint32_t>(body.size())};
    // Both clients must route a frame alike: to the window when the owner has no callback,
    // otherwise to the callback and not to the window as well.
    for (bool playback : {false, true}) {
        CRecordingOwner byMessage;
        ASSERT_TRUE(playback ? DispatchPBMessage(header, body.data(), body.size(), CrtBlockHeap(), byMessage)
                             : DispatchLiveMessage(header, body.data(), body.size(), CrtBlockHeap(), byMessage));
        ASSERT_EQ(byMessage.posted.size(), 1u);
        EXPECT_EQ(byMessage.posted[0].message, WM_DVR_FRAME);
        EXPECT_EQ(byMessage.posted[0].w, FRAME_AUDIO);
        EXPECT_EQ(reinterpret_cast<tagETCFRAME*>(byMessage.posted[0].l)->seconds, 5u);

        CRecordingOwner byCallback;
        byCallback.withCallback = true;
        ASSERT_TRUE(playback ? DispatchPBMessage(header, body.data(), body.size(), CrtBlockHeap(), byCallback)
                             : DispatchLiveMessage(header, body.data(), body.size(), CrtBlockHeap(), byCallback));
        EXPECT_TRUE(byCallback.posted.empty());
        ASSERT_EQ(byCallback.called.size(), 1u);
        EXPECT_EQ(byCallback.called[0].w, FRAME_AUDIO);
    }
}

TEST(ReplyDispatch, FrameStatusRuleDiffersBetweenClients)
{
    // A frame header for group 0x0C01 with a record count of 0, so the body is whole at 8 bytes.
    const std::vector<uint8_t> body = {0x0C, 0x01, 0, 0, 0, 0, 0, 0};
    tagNetMsgHeader header = {0x2203, ST_AUTH_FAILED, 8};
    CRecordingOwner live;
    live.withCallback = true;
    ASSERT_TRUE(DispatchLiveMessage(header, body.data(), body.size(), CrtBlockHeap(), live));
    EXPECT_EQ(live.called.size(), 1u);
    EXPECT_TRUE(live.posted.empty());  // once: the callback only

    // With an error status the playback client reports twice, by callback and by message, each
    // time with the status in place of the frame code and no block.
    CRecordingOwner playback;
    playback.withCallback = true;
    ASSERT_TRUE(DispatchPBMessage(header, body.data(), body.size(), CrtBlockHeap(), playback));
    ASSERT_EQ(playback.called.size(), 1u);
    EXPECT_EQ(playback.called[0].w, ST_AUTH_FAILED);
    EXPECT_EQ(playback.called[0].l, 0);
    ASSERT_EQ(playback.posted.size(), 1u);  // and by message
    EXPECT_EQ(playback.posted[0].message, WM_DVR_FRAME);
    EXPECT_EQ(playback.posted[0].w, ST_AUTH_FAILED);
    EXPECT_EQ(playback.posted[0].l, 0);

    // Without a callback the live client does pass the status on, in w of the frame message.
    CRecordingOwner noCallback;
    ASSERT_TRUE(DispatchLiveMessage(header, body.data(), body.size(), CrtBlockHeap(), noCallback));
    ASSERT_EQ(noCallback.posted.size(), 1u);
    EXPECT_EQ(noCallback.posted[0].w, ST_AUTH_FAILED);
}

TEST(ReplyDispatch, BlocksThatCannotBePostedAreFreed)
{
    // The leak checker of the sanitized build fails this test if a block
    // whose post failed were kept.
    CRecordingOwner owner;
    owner.refusePosts = true;
    const std::vector<uint8_t> body = OneAudioFrame();
    tagNetMsgHeader header = {0x2203, 0, static_cast<uint32_t>(body.size())};
    // The result stays true because it tells whether the body was well formed, not whether the
    // owner took the block.
    EXPECT_TRUE(DispatchLiveMessage(header, body.data(), body.size(), CrtBlockHeap(), owner));
    CWireBuilder version;
    version.Text("A", 16).Text("B", 16);
    header = {0x4105, 0, 32};
    EXPECT_TRUE(DispatchPBMessage(header, version.bytes().data(), version.size(), CrtBlockHeap(), owner));
    EXPECT_TRUE(owner.posted.empty());
}

}  // namespace

namespace {

// Every prefix of a valid message, in an exact-size heap block so that the
// sanitizers see any read past it, dispatches cleanly: the whole message
// is accepted, a cut one is refused.
TEST(ReplyDispatch, EveryTruncationIsRefusedWithoutOverRead)
{
    struct Case {
        bool playback;
        uint16_t command;
        uint16_t status;
        std::vector<uint8_t> body;
        size_t minimumAccepted;  // shorter bodies that are still whole messages
    };
    CWireBuilder video;
    video.U16(0x0C01).U16(2).U32(0);
    // The length 24 covers the four 0xFF bytes and the 20 filler bytes. With its 20 bytes of
    // fields a record takes 44, so the whole body is 8 + 2 * 44 = 96 bytes.
    for (int i = 0; i < 2; ++i)
        video.U16(0x0C01).U8(1).U8(2).U32(3).U32(4).U32(5).U32(24).U32(0xFFFFFFFF).Fill(7, 20);
    CWireBuilder batch;
    batch.U16(0x0C02).U16(2).U32(1);
    for (int i = 0; i < 2; ++i)
        batch.U16(0x0C02).U8(1).U8(2).U32(3).U32(4).U32(5).U32(6).Fill(9, 6);
    CWireBuilder log;
    // A record of this kind has one 32-bit word fewer before its data than the video records
    // above: 16 bytes of fields, then 16 of data.
    log.U16(0x1C00).U16(1).U32(0).U16(0x1C00).U8(0).U8(1).U32(1).U32(2).U32(16).Fill(0x33, 16);
    CWireBuilder contents;
    // The first item has 2 in its second word and two bytes after it; the second has 0 there and
    // nothing after it. Cuts therefore fall inside an item, between items and inside the event
    // words.
    contents.U16(16).U16(2).U16(0x0C01).U16(2).U8(1).U8(2).U16(0x0402).U16(0);
    for (int i = 0; i < 32; ++i)
        contents.U32(i);
    CWireBuilder hdd;
    hdd.U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).U16(7).U16(8);
    const Case cases[] = {
        {false, 0x2203, 0, video.bytes(), 0},
        {true, 0x2203, 0, batch.bytes(), 0},
        {true, 0x2203, 0, log.bytes(), 0},
        {true, 0x410D, 0, contents.bytes(), 0},
        {true, 0x410C, 0, hdd.bytes(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.command);
        for (size_t n = 0; n <= c.body.size(); ++n) {
            // malloc(0) may return null, so the empty body asks for one byte to get a real
            // pointer.
            auto* copy = static_cast<uint8_t*>(malloc(n ? n : 1));
            if (n)
                std::memcpy(copy, c.body.data(), n);
            CRecordingOwner owner;
            // The header announces the cut length, so header and body agree and the refusal has to
            // come from reading the fields.
            tagNetMsgHeader header = {c.command, c.status, static_cast<uint32_t>(n)};
            const bool ok = c.playback ? DispatchPBMessage(header, copy, n, CrtBlockHeap(), owner)
                                       : DispatchLiveMessage(header, copy, n, CrtBlockHeap(), owner);
            EXPECT_EQ(ok, n == c.body.size()) << "prefix " << n;
            free(copy);
        }
    }
}

// The data bytes a delivered frame block says it holds; a block never holds
// more than the body it came from.
size_t DeliveredBytes(uint16_t code, const void* block)
{
    // A frame reported with an error status comes without a block and counts as no data.
    if (!block)
        return 0;
    if (code == FRAME_VIDEO)
        return static_cast<const tagVIDEOFRAME*>(block)->length;
    if (code == FRAME_AUDIO || code == FRAME_TEXT || code == FRAME_LOG)
        return static_cast<const tagETCFRAME*>(block)->length;
    // A GOP block is an array that ends at an entry with null data, so the lengths are summed up
    // to there: two entries of 6 bytes give 12. Other codes count as 0.
    size_t bytes = 0;
    if (code == FRAME_GOP)
        for (const auto* entry = static_cast<const tagMPEG4FRAME*>(block); entry->data; ++entry)
            bytes += entry->length;
    return bytes;
}

// Random bodies for every reply code the clients read: never a read past
// the body (the sanitizers watch the exact-size body), every block given
// back once its receiver frees what it was given, and no delivered frame
// holding more data than its body had.
TEST(ReplyDispatch, RandomBodiesAreHandledSafely)
{
    const uint16_t live[] = {0x2116, 0x2105, 0x2107, 0x2108, 0x2109, 0x2113, 0x2203, 0x2101, 0x2112};
    const uint16_t playback[] = {0x4101, 0x4105, 0x410C, 0x410D, 0x410E, 0x4110, 0x4111, 0x2203};
    const uint16_t statuses[] = {0, ST_VIDEO_LOSS, ST_POSITION, ST_NO_DATA};
    // A fixed start value makes a failing round come back on the next run of the same build.
    uint32_t seed = 12345;
    auto next = [&] {
        // The product wraps at 32 bits. The low byte is dropped because the low bits of such a
        // generator repeat quickly: with an odd factor and an odd increment the lowest bit just
        // alternates, which would make next() & 1 predictable.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    size_t deliveries = 0;
    for (int round = 0; round < 3000; ++round) {
        const bool pb = next() & 1;
        // Half the rounds are frame messages, where the records are.
        const uint16_t command = next() % 2 ? 0x2203 : pb ? playback[next() % 8] : live[next() % 9];
        std::vector<uint8_t> bytes(next() % 200);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(next());
        if (bytes.size() >= 4 && (next() & 1))
            bytes[2] = bytes[3] = 0;  // small counts reach the records more often
        if (command == 0x2203 && (next() % 4)) {
            // A frame message of a few records, then a few bytes changed and
            // maybe cut, so that the records are read and their lengths lie.
            const uint32_t kinds[] = {1, 2, 3, 7, 19};
            // The kind goes above the low ten bits and still fits 16 bits for the largest one: 19
            // shifted by 10 is 0x4C00.
            const uint16_t group = static_cast<uint16_t>((kinds[next() % 5] << 10) | (next() % 2));
            const uint16_t count = static_cast<uint16_t>(next() % 5);
            CWireBuilder b;
            b.U16(group).U16(count).U32(next() % 2);
            for (uint16_t r = 0; r < count; ++r) {
                const std::vector<uint8_t> data(next() % 4 ? next() % 40 : 0, static_cast<uint8_t>(next()));
                // About one record in eight carries a group other than the frame's, to reach the
                // handling of a mismatch.
                b.U16(next() % 8 ? group : static_cast<uint16_t>(group + 1)).U8(0).U8(0).U32(r);
                // Video and GOP records have one more 32-bit word before the length. Without it
                // the length would be read from the wrong place.
                if (GroupKind(group) == FRAME_VIDEO || GroupKind(group) == FRAME_GOP)
                    b.U32(r);
                b.U32(0).U32(static_cast<uint32_t>(data.size())).Bytes(data);
            }
            bytes = b.bytes();
            // Up to two bytes are overwritten anywhere in the body, so a count, a group or a
            // length may no longer match the data.
            for (int flips = next() % 3; flips > 0 && !bytes.empty(); --flips)
                bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
            if (next() % 4 == 0)
                bytes.resize(next() % (bytes.size() + 1));
        }
        const size_t n = bytes.size();
        auto* body = static_cast<uint8_t*>(malloc(n ? n : 1));  // exact size for the sanitizers
        if (n)
            std::memcpy(body, bytes.data(), n);
        // The counters restart before the owner exists, and the inner block ends its life before
        // they are compared. Its destructor gives back the delivered blocks, so comparing any
        // earlier would count them as kept.
        CCountingHeap::Reset();
        {
            CRecordingOwner owner(CCountingHeap::Heap());
            owner.withCallback = next() & 1;
            // At least three in four frame messages get status 0, so that their records are
            // usually read instead of just the status being reported.
            const uint16_t status = command == 0x2203 && (next() % 4) ? 0 : statuses[next() % 4];
            tagNetMsgHeader header = {command, status, static_cast<uint32_t>(n)};
            // The result is ignored: a random body may be accepted or refused, and the checks
            // below must hold in both cases.
            if (pb)
                DispatchPBMessage(header, body, n, CCountingHeap::Heap(), owner);
            else
                DispatchLiveMessage(header, body, n, CCountingHeap::Heap(), owner);
            for (const auto& p : owner.posted)
                if (p.message == WM_DVR_FRAME && p.l) {
                    ASSERT_LE(DeliveredBytes(static_cast<uint16_t>(p.w), reinterpret_cast<void*>(p.l)), n);
                    ++deliveries;
                }
            for (const auto& c : owner.called)
                if (c.l) {
                    ASSERT_LE(DeliveredBytes(static_cast<uint16_t>(c.w), reinterpret_cast<void*>(c.l)), n);
                    ++deliveries;
                }
        }
        // Equal counts also cover refused bodies: blocks allocated before the fault was noticed
        // must have been released by the dispatcher.
        ASSERT_EQ(CCountingHeap::Releases(), CCountingHeap::Allocs())
            << "round " << round << ", reply " << std::hex << command << ", " << std::dec << n << " bytes";
        free(body);
    }
    // If no round delivered a block, the length checks above would have passed without testing
    // anything.
    EXPECT_GT(deliveries, 0u) << "the bodies reached the frame records";
}

}  // namespace
