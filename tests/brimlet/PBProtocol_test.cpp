/*
 * Runs hand-built message bodies through the brimlet decoders and checks the result field by
 * field, then does the reverse for requests by marshalling them and comparing bytes. Dispatched
 * messages end up in a recording owner, where w carries a small value and l may carry a pointer to
 * a record taken from the heap passed in. Whoever receives such a record has to release it to the
 * same heap, and the tests do so themselves. Refused bodies are checked to leave nothing behind
 * that would need releasing.
 */
#include "support/Gtest.h"

#include "brimlet/PBProtocol.h"
#include "peers/WireBuilder.h"
#include "protocol/DeviceUtil.h"
#include "protocol/Md4.h"

#include <cstring>
#include <vector>

namespace {

struct tagPosted {
    unsigned message;
    uintptr_t w;
    intptr_t l;
};

// Callback drops its arguments, so a test sees a message only if it came through Post. Pointers in
// l are stored as they come and are not released here.
class CRecordingOwner : public IOwnerSink {
public:
    bool Post(unsigned message, uintptr_t w, intptr_t l) override
    {
        posted.push_back({message, w, l});
        return true;
    }
    bool HasCallback() const override { return false; }
    void Callback(uint16_t, void*) override {}
    void SetLoggedIn() override { loggedIn = true; }

    std::vector<tagPosted> posted;
    bool loggedIn = false;
};

tagNetMsgHeader Header(uint16_t command, uint16_t status, size_t length)
{
    return {command, status, static_cast<uint32_t>(length)};
}

TEST(BrimletProtocol, DiskStatusKeepsBothMicrosecondWords)
{
    // Eight 4-byte words and two 2-byte ones make 36 bytes. The microsecond values differ from
    // each other, so a word that is dropped or swapped shows up in the comparison.
    const std::vector<uint8_t> body = CWireBuilder()
                                          .U32(1234)
                                          .U32(0)
                                          .U32(1100000000)
                                          .U32(250000)
                                          .U32(1100003600)
                                          .U32(999999)
                                          .U32(1100000000)
                                          .U32(4242)
                                          .U16(41)
                                          .U16(1)
                                          .bytes();
    ASSERT_EQ(body.size(), 36u);
    CRecordingOwner owner;
    ASSERT_TRUE(brimlet::DispatchPBMessage(Header(0x410C, 0, body.size()), body.data(), body.size(), CrtBlockHeap(),
                                           owner));
    ASSERT_EQ(owner.posted.size(), 1u);
    EXPECT_EQ(owner.posted[0].message, WM_PB_HDDSTATUS);
    EXPECT_EQ(owner.posted[0].w, 0u);
    auto* status = reinterpret_cast<tagPBHddStatus*>(owner.posted[0].l);
    ASSERT_NE(status, nullptr);
    const uint32_t words[8] = {1234, 0, 1100000000, 250000, 1100003600, 999999, 1100000000, 4242};
    // Compares the first 32 bytes of the record at once, which needs the eight words to lead the
    // structure in this order without padding.
    EXPECT_EQ(std::memcmp(status, words, sizeof(words)), 0);
    EXPECT_EQ(status->timeZone, 41);
    EXPECT_EQ(status->dstFlag, 1);
    CrtBlockHeap().release(status);
}

TEST(BrimletProtocol, RecorderStyleDiskStatusIsRefused)
{
    // 28 bytes is two 4-byte words short of the 36 accepted above.
    const std::vector<uint8_t> body(28, 0);
    CRecordingOwner owner;
    EXPECT_FALSE(brimlet::DispatchPBMessage(Header(0x410C, 0, body.size()), body.data(), body.size(), CrtBlockHeap(),
                                            owner));
    EXPECT_TRUE(owner.posted.empty());
    // A status is passed on without a record.
    EXPECT_TRUE(brimlet::DispatchPBMessage(Header(0x410C, 0xF30A, 0), nullptr, 0, CrtBlockHeap(), owner));
    // The count of one also relies on the refused body having posted nothing, because the owner is
    // shared. With a non-zero status an empty body is accepted, and l is 0, so there is nothing to
    // release.
    ASSERT_EQ(owner.posted.size(), 1u);
    EXPECT_EQ(owner.posted[0].w, 0xF30Au);
    EXPECT_EQ(owner.posted[0].l, 0);
}

TEST(BrimletProtocol, ContentTableReadsWhatFollowsUpTo64Words)
{
    struct Case {
        int words;
        int kept;
    } cases[] = {{32, 32}, {0, 0}, {64, 64}, {70, 64}, {5, 5}};
    for (const Case& c : cases) {
        CWireBuilder builder;
        // The fixed part takes 12 bytes and the extra data 3, so the table starts at the odd
        // offset 15. The expected values agree with 0x0E01 >> 10 = 3 for the kind, bit 9 for the
        // flag and the low bits for channel 1; likewise 0x0402 >> 10 = 1.
        builder.U16(16).U16(2).U16(0x0E01).U16(0).U16(0x0402).U16(3).Bytes("\x01\x02\x03", 3);
        for (int i = 0; i < c.words; ++i)
            builder.U32(0x1000 + i);
        builder.U16(0xABCD);  // a stray half word is not a table word
        const std::vector<uint8_t> body = builder.bytes();
        brimlet::tagPBContentList* list = brimlet::DecodeContentList(body.data(), body.size(), CrtBlockHeap());
        ASSERT_NE(list, nullptr) << c.words;
        EXPECT_EQ(list->firstWord, 16);
        ASSERT_EQ(list->count, 2);
        EXPECT_EQ(list->items[0].kind, 3u);
        EXPECT_EQ(list->items[0].flag, 1u);
        EXPECT_EQ(list->items[0].channel, 1);
        EXPECT_EQ(list->items[1].kind, 1u);
        ASSERT_EQ(list->items[1].length, 3);
        EXPECT_EQ(list->items[1].data[2], 3);
        // Words past the supplied ones must read as zero: with 5 words, events[4] is 0x1004 and
        // events[5] is 0. With 70, the last six are dropped.
        for (int i = 0; i < brimlet::kContentTableWords; ++i)
            EXPECT_EQ(list->events[i], i < c.kept ? 0x1000u + i : 0u) << c.words << " word " << i;
        brimlet::FreeContentList(list, CrtBlockHeap());
    }
}

TEST(BrimletProtocol, ContentListThatOverrunsItsBodyIsRefused)
{
    const std::vector<std::vector<uint8_t>> bodies = {
        CWireBuilder().U16(1).U16(3).U16(0x0E01).U16(0).bytes(),             // count beyond the body
        CWireBuilder().U16(1).U16(1).U16(0x0E01).U16(200).U32(0).bytes(),    // extra length beyond the body
        CWireBuilder().U16(1).bytes(),
    };
    // The third body ends after two bytes, before its count. A refusal returns null, so no list
    // has to be freed.
    for (const auto& body : bodies)
        EXPECT_EQ(brimlet::DecodeContentList(body.data(), body.size(), CrtBlockHeap()), nullptr);
}

TEST(BrimletProtocol, PasswordChangeSendsDigestsAndTheNewPasswordScrambled)
{
    tagDVrReqMsg* request = brimlet::NewPasswordChangeMsg("admin", "old-secret", "new-secret-123");
    ASSERT_NE(request, nullptr);
    uint8_t buffer[kPBSendBufferSize];
    int offset = 0;
    const int n = brimlet::MarshallPBMsg(buffer, offset, request, sizeof(buffer));
    // The request is freed before the buffer is examined, so the marshalled bytes have to stand on
    // their own.
    brimlet::FreePBMsg(request);
    // An 8-byte header is followed by three 16-byte fields: user digest at 8, old password digest
    // at 24, scrambled new password at 40.
    ASSERT_EQ(n, 8 + 48);
    EXPECT_EQ(offset, n);
    uint8_t user[16], old[16];
    DigestField("admin", user);
    DigestField("old-secret", old);
    const std::vector<uint8_t> header = CWireBuilder().U16(0x4006).U16(0).U32(48).bytes();
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8), header);
    EXPECT_EQ(std::memcmp(buffer + 8, user, 16), 0);
    EXPECT_EQ(std::memcmp(buffer + 24, old, 16), 0);
    char field[16];
    std::memcpy(field, buffer + 40, 16);
    EXPECT_NE(std::memcmp(field, "new-secret-123", 14), 0) << "the new password never travels in clear";
    UnscrambleField16(field);
    // The array is zero-filled after the 14 characters, so the comparison also checks the two
    // padding bytes.
    char expected[16] = "new-secret-123";
    EXPECT_EQ(std::memcmp(field, expected, 16), 0);
}

TEST(BrimletProtocol, OtherRequestsAndRepliesAreTheRecorderClients)
{
    tagDVrReqMsg* request = NewReqMsg(REQ_PB_HDDSTATUS);
    uint8_t ours[64], theirs[64];
    int a = 0, b = 0;
    // The unqualified call is the global function. Both marshal the same request with their own
    // offsets, which start at 0.
    EXPECT_EQ(brimlet::MarshallPBMsg(ours, a, request, sizeof(ours)), MarshallPBMsg(theirs, b, request, sizeof(theirs)));
    EXPECT_EQ(std::memcmp(ours, theirs, static_cast<size_t>(a)), 0);
    brimlet::FreePBMsg(request);

    const std::vector<uint8_t> login = CWireBuilder().U16(41).U16(1).bytes();
    CRecordingOwner owner;
    ASSERT_TRUE(brimlet::DispatchPBMessage(Header(0x4101, 0, login.size()), login.data(), login.size(),
                                           CrtBlockHeap(), owner));
    ASSERT_EQ(owner.posted.size(), 1u);
    EXPECT_EQ(owner.posted[0].message, WM_PB_LOGIN);
    // For a login, w holds the first word of the body, 41, where the disk status put the header's
    // status there.
    EXPECT_EQ(owner.posted[0].w, 41u);
    EXPECT_TRUE(owner.loggedIn);
}

}  // namespace
