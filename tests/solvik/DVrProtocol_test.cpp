/*
 * Checks the wire format without a network: requests are built, encoded and compared byte by byte,
 * and hand-made reply bodies are run through the decoders. A request begins with an 8-byte header
 * of command, status and body length, high byte first, and is released after encoding. Builders
 * return null for input that could not be sent, and encoders return 0 and leave the offset alone.
 * Decoders return null or false for a body that is too short, except the PTZ one, which keeps the
 * entries that fit.
 */
#include "support/Gtest.h"

#include "peers/WireBuilder.h"
#include "solvik/DVrProtocol.h"
#include "solvik/FrameBlock.h"
#include "protocol/Md4.h"

#include <cstring>
#include <vector>

namespace {

// Encodes from offset 0, so the returned length and the advanced offset must agree. The buffer is
// prefilled with 0xCC, which makes a byte the encoder skipped show up in the comparison, and is 64
// bytes longer than the default capacity. A refused request gives an empty vector.
std::vector<uint8_t> EncodeLive(const tagDVrReqMsg* request, int capacity = kLiveSendBufferSize)
{
    std::vector<uint8_t> buffer(kLiveSendBufferSize + 64, 0xCC);
    int offset = 0;
    const int n = MarshallLiveMsg(buffer.data(), offset, request, capacity);
    EXPECT_EQ(n, offset);
    buffer.resize(n);
    return buffer;
}

// The playback counterpart. It passes no capacity, so the encoder's own default limit applies.
std::vector<uint8_t> EncodePB(const tagDVrReqMsg* request)
{
    std::vector<uint8_t> buffer(kPBSendBufferSize + 64, 0xCC);
    int offset = 0;
    const int n = MarshallPBMsg(buffer.data(), offset, request);
    EXPECT_EQ(n, offset);
    buffer.resize(n);
    return buffer;
}

// Copies at most 16 characters and no terminator. Shorter texts end at the zeros already in the
// record, while a text of 16 characters fills its field completely.
UserInfoParm Credentials(const char* user, const char* password)
{
    UserInfoParm parm = {};
    std::memcpy(parm.user, user, std::min<size_t>(strlen(user), 16));
    std::memcpy(parm.password, password, std::min<size_t>(strlen(password), 16));
    return parm;
}

// Digests a terminated string. Comparing this with an encoded login shows that a full,
// unterminated field gives the same digest as the plain text.
std::vector<uint8_t> Digest(const char* text)
{
    uint8_t out[kDigestSize];
    DigestField(text, out);
    return std::vector<uint8_t>(out, out + kDigestSize);
}

// expectedStatus is what remains of slowLink in the 16-bit status field: 0xFFFFFFFF is sent as
// 0xFFFF.
struct LoginCase {
    uint16_t command;
    bool playback;
    uint32_t slowLink;
    uint16_t expectedStatus;
};

TEST(DVrProtocol, LoginRequestsCarryDigestsAndSlowLink)
{
    const LoginCase cases[] = {
        {REQ_LIVE_LOGIN, false, 0, 0},      {REQ_LIVE_LOGIN, false, 1, 1},
        {REQ_LIVE_LOGIN, false, 0xFFFFFFFF, 0xFFFF}, {REQ_LIVE_VERSION, false, 0, 0},
        {REQ_LIVE_CONTENTS, false, 0, 0},   {REQ_PB_LOGIN, true, 0, 0},
        {REQ_PB_LOGIN, true, 1, 1},
    };
    // A 16-character name fills its field with no terminator.
    const UserInfoParm user = Credentials("sixteen-chars-ab", "secret");
    // The version and contents requests of the live side carry the same credentials as a login, so
    // one expected layout serves all the cases.
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.command);
        tagDVrReqMsg* request = NewLoginMsg(c.command, user, c.slowLink);
        ASSERT_NE(request, nullptr);
        const std::vector<uint8_t> bytes = c.playback ? EncodePB(request) : EncodeLive(request);
        CWireBuilder expected;
        // The body length is 32 in all cases, two digests of 16 bytes, whatever the length of the
        // texts.
        expected.U16(c.command).U16(c.expectedStatus).U32(32).Bytes(Digest("sixteen-chars-ab")).Bytes(Digest("secret"));
        EXPECT_EQ(bytes, expected.bytes());
        // A request is released by the function of the side that encoded it.
        if (c.playback)
            FreePBMsg(request);
        else
            FreeLiveMsg(request);
    }
}

TEST(DVrProtocol, FixedRequestsEncodeExactBytes)
{
    struct Case {
        uint16_t command;
        bool playback;
        std::vector<uint8_t> expected;
    };
    // These two requests carry a body and are filled by hand, so they are kept apart from the
    // table of requests that consist of a header only.
    tagDVrReqMsg* ack = NewReqMsg(REQ_FRAME_ACK);
    ack->body.ackCode = FRAME_ACK_CODE;
    tagDVrReqMsg* relay = NewReqMsg(REQ_RELAY);
    relay->body.relayBits = 0x80000005;
    const Case cases[] = {
        {REQ_LIVE_LOGOUT, false, {0x20, 0x05, 0, 0, 0, 0, 0, 0}},
        {REQ_KEEPALIVE, false, {0x20, 0x17, 0, 0, 0, 0, 0, 0}},
        {REQ_PB_VERSION, true, {0x40, 0x05, 0, 0, 0, 0, 0, 0}},
        {REQ_PB_LOGOUT, true, {0x40, 0x09, 0, 0, 0, 0, 0, 0}},
        {REQ_PB_HDDSTATUS, true, {0x40, 0x0C, 0, 0, 0, 0, 0, 0}},
        {REQ_PB_CONTENTS, true, {0x40, 0x0D, 0, 0, 0, 0, 0, 0}},
        {REQ_PB_KEEPALIVE, true, {0x40, 0x12, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        tagDVrReqMsg* request = NewReqMsg(c.command);
        EXPECT_EQ(c.playback ? EncodePB(request) : EncodeLive(request), c.expected);
        FreeLiveMsg(request);
    }
    // The code takes two bytes and the relay bits four, high byte first. The length field differs
    // accordingly, 2 and 4.
    EXPECT_EQ(EncodeLive(ack), (std::vector<uint8_t>{0x23, 0x02, 0, 0, 0, 0, 0, 2, 0x22, 0x02}));
    EXPECT_EQ(EncodeLive(relay), (std::vector<uint8_t>{0x20, 0x08, 0, 0, 0, 0, 0, 4, 0x80, 0, 0, 5}));
    FreeLiveMsg(ack);
    FreeLiveMsg(relay);
}

TEST(DVrProtocol, TimeRangeRequestsCarryFromThenTo)
{
    // The three commands share one body layout of 8 bytes. As a signed time the second value is
    // -2, below the first, and it still goes out in second place: the encoder neither sorts nor
    // checks the range.
    for (uint16_t command : {REQ_PB_DELETE, REQ_PB_LOG, REQ_PB_REGIONSIZE}) {
        tagDVrReqMsg* request = NewReqMsg(command);
        request->body.range.from = 0x11223344;
        request->body.range.to = 0xFFFFFFFE;  // a negative time travels as its bits
        CWireBuilder expected;
        expected.U16(command).U16(0).U32(8).U32(0x11223344).U32(0xFFFFFFFE);
        EXPECT_EQ(EncodePB(request), expected.bytes());
        FreePBMsg(request);
    }
}

TEST(DVrProtocol, UnknownCodeEncodesNothing)
{
    tagDVrReqMsg* request = NewReqMsg(0x2999);
    uint8_t buffer[64];
    // A start other than zero tells an untouched offset from one that was reset.
    int offset = 5;
    EXPECT_EQ(MarshallLiveMsg(buffer, offset, request), 0);
    EXPECT_EQ(MarshallPBMsg(buffer, offset, request), 0);
    EXPECT_EQ(offset, 5);
    // A live code is unknown to the playback encoder and the other way round.
    request->command = REQ_LIVE_LOGOUT;
    EXPECT_EQ(MarshallPBMsg(buffer, offset, request), 0);
    request->command = REQ_PB_LOGOUT;
    EXPECT_EQ(MarshallLiveMsg(buffer, offset, request), 0);
    // A null request counts as nothing to encode, and the release functions below accept null as
    // well, so callers need no test of their own.
    EXPECT_EQ(MarshallLiveMsg(buffer, offset, nullptr), 0);
    FreeLiveMsg(request);
    FreeLiveMsg(nullptr);
    FreePBMsg(nullptr);
}

TEST(DVrProtocol, VideoServiceCopiesEachEntryWithParameters)
{
    // Each parameter record is four single bytes followed by two words, 12 bytes on the wire.
    tagReqVideoParm parms[2] = {{{2, 2, 1, 0}, 0x08000000, 0x08000000}, {{9, 8, 7, 6}, 1, 2}};
    tagReqServiceItem items[2] = {{0x0C01, 0, &parms[0]}, {0x0C02, 0, &parms[1]}};
    tagReqServiceParm parm = {FRAME_VIDEO, 2, items};
    // Building the request copies the items and the parameters they point to. The changes made to
    // both arrays afterwards must not reach the encoded bytes.
    tagDVrReqMsg* request = NewServiceMsg(REQ_ADD_SERVICE, parm);
    ASSERT_NE(request, nullptr);
    // The caller's records may change once the request is built.
    parms[0].word1 = 0xDEAD;
    items[1].content = 0xFFFF;
    CWireBuilder expected;
    // The body is the entry count, 4 bytes, and two entries of 4 + 12 bytes, 36 in total.
    expected.U16(REQ_ADD_SERVICE).U16(0).U32(4 + 2 * 16).U32(2);
    // The second field of an entry is the length of the parameters that follow. It is 12 here
    // although the item was given a content of 0.
    expected.U16(0x0C01).U16(12).U8(2).U8(2).U8(1).U8(0).U32(0x08000000).U32(0x08000000);
    expected.U16(0x0C02).U16(12).U8(9).U8(8).U8(7).U8(6).U32(1).U32(2);
    EXPECT_EQ(EncodeLive(request), expected.bytes());
    FreeLiveMsg(request);
}

TEST(DVrProtocol, NonVideoServiceEntriesAreFourBytes)
{
    // The content values 12 and 7 are set on purpose to something other than zero: without
    // parameters the second field goes out as 0, whatever the item says.
    tagReqServiceItem items[2] = {{0x0401, 12, nullptr}, {0x0402, 7, nullptr}};
    for (uint16_t command : {REQ_ADD_SERVICE, REQ_MODIFY_SERVICE, REQ_DELETE_SERVICE}) {
        tagReqServiceParm parm = {FRAME_AUDIO, 2, items};
        tagDVrReqMsg* request = NewServiceMsg(command, parm);
        ASSERT_NE(request, nullptr);
        // Two entries of 4 bytes and the count make a body of 12 bytes, the same for adding,
        // modifying and deleting.
        CWireBuilder expected;
        expected.U16(command).U16(0).U32(12).U32(2).U16(0x0401).U16(0).U16(0x0402).U16(0);
        EXPECT_EQ(EncodeLive(request), expected.bytes());
        FreeLiveMsg(request);
    }
}

TEST(DVrProtocol, RefusesServiceTooLargeForSendBuffer)
{
    std::vector<tagReqVideoParm> parms(200);
    std::vector<tagReqServiceItem> items(200);
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = {static_cast<uint16_t>(0x0C00 + i), 0, &parms[i]};
    // 12 + 191 * 16 = 3068 fits the 3072-byte buffer, 192 entries do not.
    tagReqServiceParm fits = {FRAME_VIDEO, 191, items.data()};
    // One entry more gives 12 + 192 * 16 = 3084 bytes. The builder refuses it, so a request that
    // could never be encoded does not come into being.
    tagReqServiceParm tooMany = {FRAME_VIDEO, 192, items.data()};
    tagDVrReqMsg* request = NewServiceMsg(REQ_ADD_SERVICE, fits);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(EncodeLive(request).size(), 3068u);
    FreeLiveMsg(request);
    EXPECT_EQ(NewServiceMsg(REQ_ADD_SERVICE, tooMany), nullptr);
    // A count without an item array is refused rather than read through the null pointer.
    tagReqServiceParm noItems = {FRAME_VIDEO, 1, nullptr};
    EXPECT_EQ(NewServiceMsg(REQ_ADD_SERVICE, noItems), nullptr);
}

TEST(DVrProtocol, PlayControlPadsChannelsWithFF)
{
    struct Case {
        std::vector<uint8_t> channels;
        // The channel count rounded up to a multiple of four: 3 becomes 4, 5 becomes 8, while 0
        // and 4 stay as they are.
        uint32_t padded;
        std::vector<uint8_t> tail;
    };
    const Case cases[] = {
        {{1, 2, 3}, 4, {1, 2, 3, 0xFF}},
        {{1, 2, 3, 4}, 4, {1, 2, 3, 4}},
        {{}, 0, {}},
        {{1, 2, 3, 4, 5}, 8, {1, 2, 3, 4, 5, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels.size());
        std::vector<uint8_t> channels = c.channels;
        // With no channels the array pointer is null, which is accepted because the count is 0
        // too.
        tagPBCtrlParm parm = {1, 2, 3, 4, 0xFFFFFFFF, 0x40000000, static_cast<uint32_t>(channels.size()),
                              channels.empty() ? nullptr : channels.data()};
        tagDVrReqMsg* request = NewPlayCtrlMsg(parm);
        ASSERT_NE(request, nullptr);
        if (!channels.empty()) {
            channels[0] = 0x77;  // the queued copy is the request's own
            // The copy is zero-filled to a multiple of 4.
            for (uint32_t i = c.channels.size(); i < c.padded; ++i)
                EXPECT_EQ(request->body.play.channels[i], 0);
        }
        CWireBuilder expected;
        // The 28 fixed bytes are six words and the channel count. With five channels the body is
        // 28 + 8 = 36 bytes.
        expected.U16(REQ_PB_PLAYCTRL).U16(0).U32(28 + c.padded);
        // The wire carries the padded count and 0xFF in the spare places, while the copy in the
        // request holds zeros there. The encoder therefore has to know the real channel count to
        // tell padding from a genuine channel 0.
        expected.U32(1).U32(2).U32(3).U32(4).U32(0xFFFFFFFF).U32(0x40000000).U32(c.padded).Bytes(c.tail);
        EXPECT_EQ(EncodePB(request), expected.bytes());
        FreePBMsg(request);
    }
}

TEST(DVrProtocol, PlayControlLimitedToSendBuffer)
{
    std::vector<uint8_t> channels(93, 1);
    tagPBCtrlParm parm = {};
    parm.channels = channels.data();
    // The largest count that fits: 8 bytes of header, 28 fixed bytes and 92 channels are exactly
    // 128.
    parm.channelCount = 92;
    tagDVrReqMsg* request = NewPlayCtrlMsg(parm);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(EncodePB(request).size(), 128u);
    FreePBMsg(request);
    // One channel more pads to 96 and needs 132 bytes, so the limit has to be applied to the
    // padded count, not to the given one.
    parm.channelCount = 93;
    EXPECT_EQ(NewPlayCtrlMsg(parm), nullptr);
    // Three channels would fit easily; here the refusal comes from the null array alone.
    parm.channelCount = 3;
    parm.channels = nullptr;
    EXPECT_EQ(NewPlayCtrlMsg(parm), nullptr);
}

TEST(DVrProtocol, EncoderRefusesRequestPastCapacity)
{
    tagDVrReqMsg* request = NewLoginMsg(REQ_LIVE_LOGIN, Credentials("u", "p"), 0);
    // Larger than both capacities used below, so the refusal comes from the capacity argument and
    // not from the real size of the buffer.
    std::vector<uint8_t> buffer(80, 0);
    int offset = 30;
    EXPECT_EQ(MarshallLiveMsg(buffer.data(), offset, request, 64), 0);  // 30 + 40 > 64
    EXPECT_EQ(offset, 30);
    // Capacity is measured from the start of the buffer, not from the offset. 30 + 40 = 70 fills
    // it exactly, and an exact fit is accepted.
    EXPECT_EQ(MarshallLiveMsg(buffer.data(), offset, request, 70), 40);
    EXPECT_EQ(offset, 70);
    FreeLiveMsg(request);
}

TEST(DVrProtocol, UpstreamAudioCarriesOneRecord)
{
    tagDVrReqMsg* request = NewReqMsg(REQ_FRAME);
    // The request owns this record from here on and it goes away with FreeLiveMsg, so the test
    // does not free it itself. The zeroed memory also leaves the unset fields at 0.
    request->body.audio = static_cast<tagETCFRAME*>(calloc(1, sizeof(tagETCFRAME)));
    request->body.audio->seconds = 0x01020304;
    request->body.audio->subSeconds = 0x0A0B0C0D;
    request->body.audio->length = 3;
    std::memcpy(request->body.audio->data, "\x11\x22\x33", 3);
    CWireBuilder expected;
    // The body is 8 bytes of group head, 16 bytes of record head and the 3 data bytes. The 0x10FF
    // word appears in both heads.
    expected.U16(REQ_FRAME).U16(0).U32(8 + 16 + 3);
    expected.U16(0x10FF).U16(1).U32(0);
    expected.U16(0x10FF).U8(0).U8(0).U32(0x01020304).U32(0x0A0B0C0D).U32(3).U8(0x11).U8(0x22).U8(0x33);
    EXPECT_EQ(EncodeLive(request), expected.bytes());

    // The largest record fills the send buffer to the last byte: 8 + 8 + 16 = 32 bytes of heads
    // leave 3040 of the 3072 for audio.
    request->body.audio->length = kMaxUpstreamAudio;
    EXPECT_EQ(EncodeLive(request).size(), size_t(kLiveSendBufferSize));
    request->body.audio->length = kMaxUpstreamAudio + 1;
    // The computed length is the true one even when it is too large, so a caller can detect the
    // excess beforehand; the encoder itself writes nothing.
    EXPECT_GT(LiveMsgLength(request), kLiveSendBufferSize);
    EXPECT_TRUE(EncodeLive(request).empty());
    FreeLiveMsg(request);
}

// ---- replies --------------------------------------------------------------

TEST(DVrProtocol, ContentListCopiesItemsAndEventCodes)
{
    // A content list is a first word, an item count, the items with their data and finally 32
    // event words.
    CWireBuilder body;
    body.U16(16).U16(2);
    // The item word splits into the kind from bit 10 upward, a flag in bit 9 and the channel in
    // the low bits. 0x0C05 gives kind 3, flag 0 and channel 5.
    body.U16(0x0C05).U16(0);                             // video channel 5, no data
    body.U16(0x0603).U16(3).U8(0xA).U8(0xB).U8(0xC);  // kind 1, flag 1, channel 3
    // The three data bytes before this are not padded, so the event words start at the odd offset
    // 15 and cannot be read as aligned words.
    for (uint32_t i = 0; i < 32; ++i)
        body.U32(0x1000 + i);
    tagPBContentList* list = DecodeContentList(body.bytes().data(), body.size(), CrtBlockHeap());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->firstWord, 16);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->items[0].word, 0x0C05);
    EXPECT_EQ(list->items[0].kind, 3u);
    EXPECT_EQ(list->items[0].flag, 0u);
    EXPECT_EQ(list->items[0].channel, 5);
    // A length of 0 gives a null pointer instead of an empty allocation.
    EXPECT_EQ(list->items[0].data, nullptr);
    EXPECT_EQ(list->items[1].kind, 1u);
    EXPECT_EQ(list->items[1].flag, 1u);
    EXPECT_EQ(list->items[1].channel, 3);
    ASSERT_EQ(list->items[1].length, 3);
    ASSERT_NE(list->items[1].data, nullptr);
    EXPECT_EQ(0, std::memcmp(list->items[1].data, "\x0A\x0B\x0C", 3));
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(list->events[i], 0x1000 + i);
    // The list holds separate data blocks for its items, so it is released as a whole and with the
    // heap it was decoded with.
    FreeContentList(list, CrtBlockHeap());
}

TEST(DVrProtocol, ContentListRefusesCountsAndLengthsPastBody)
{
    // Appends complete event words, so in these cases the count or the length is the only thing
    // wrong. The builder is taken by value, which lets temporaries be passed.
    auto withEvents = [](CWireBuilder b) {
        for (int i = 0; i < 32; ++i)
            b.U32(i);
        return b.bytes();
    };
    // A count of 0xFFFF would need at least 262140 bytes of items and a length of 0xFFF0 asks for
    // 65520, while these bodies hold little more than the 128 bytes of event words. A decoder has
    // to compare with what is left before it reads or allocates.
    const std::vector<std::vector<uint8_t>> hostile = {
        {},                                                          // empty
        {0, 16},                                                     // no count
        withEvents(CWireBuilder().U16(1).U16(0xFFFF)),               // count far past the body
        withEvents(CWireBuilder().U16(1).U16(1).U16(0x0C01).U16(0xFFF0)),  // item data past the body
        // the second item's data past the body, after the first item's data was copied
        withEvents(CWireBuilder().U16(1).U16(2).U16(0x0C01).U16(2).U16(0xABCD).U16(0x0C02).U16(0xFFF0)),
        CWireBuilder().U16(1).U16(1).U16(0x0C01).U16(0).U32(1).bytes(),   // event codes cut short
    };
    for (size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(i);
        // The first body is an empty vector, whose data pointer may be null, so the decoder must
        // look at the size before the pointer.
        EXPECT_EQ(DecodeContentList(hostile[i].data(), hostile[i].size(), CrtBlockHeap()), nullptr);
    }
}

TEST(DVrProtocol, HddStatusLeavesWordsThreeAndFiveZero)
{
    CWireBuilder body;
    // The reply has six words and two 16-bit values, 28 bytes, while the record has eight words
    // before the time zone. The values therefore do not line up one to one.
    body.U32(1000).U32(200).U32(0x5000).U32(0x6000).U32(77).U32(9).U16(13).U16(1);
    tagPBHddStatus* status = DecodeHddStatus(body.bytes().data(), body.size(), CrtBlockHeap());
    ASSERT_NE(status, nullptr);
    // Reads the record as a plain array from its first field on, so this check depends on the
    // field order and on there being no gaps.
    const uint32_t* words = &status->diskSize;
    // The fourth word of the reply lands at index 4 and the last two at 6 and 7. Indexes 3 and 5
    // have no counterpart in the reply and must be zero, not left over from the allocation.
    const uint32_t expected[8] = {1000, 200, 0x5000, 0, 0x6000, 0, 77, 9};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(words[i], expected[i]) << "word " << i;
    EXPECT_EQ(status->timeZone, 13);
    EXPECT_EQ(status->dstFlag, 1);
    free(status);
    // With 27 bytes just half of the last value is missing, and the whole reply is refused rather
    // than partly filled.
    EXPECT_EQ(DecodeHddStatus(body.bytes().data(), body.size() - 1, CrtBlockHeap()), nullptr);
}

TEST(DVrProtocol, VersionAndTwoWordRepliesNeedWholeBody)
{
    CWireBuilder body;
    // Two text fields of fixed width, 16 bytes each, make 32 bytes, so a body of 31 fails below.
    body.Text("hw 1.0", 16).Text("sw 2.5", 16);
    tagPBVersion* version = DecodePBVersion(body.bytes().data(), body.size(), CrtBlockHeap());
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version->text1, "hw 1.0");
    EXPECT_STREQ(version->text2, "sw 2.5");
    free(version);
    EXPECT_EQ(DecodePBVersion(body.bytes().data(), 31, CrtBlockHeap()), nullptr);

    // Start values that differ from the reply show that a short body leaves the outputs as they
    // were. A caller may thus preset defaults.
    uint32_t first = 5, second = 6;
    const uint8_t words[8] = {0, 0, 0, 1, 0, 0, 0, 2};
    EXPECT_FALSE(DecodeTwoWords(words, 7, first, second));
    EXPECT_EQ(first, 5u);
    EXPECT_TRUE(DecodeTwoWords(words, 8, first, second));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
}

TEST(DVrProtocol, PtzInfoTablesFollowCounts)
{
    CWireBuilder body;
    // A count byte comes before each table. An entry of the first table takes 25 bytes, a 24-byte
    // name and a value; the second count here is 0.
    body.U8(2).Text("pan", 24).U8(1).Text("tilt", 24).U8(2).U8(0);
    tagPtzInfo* info = DecodePtzInfo(body.bytes().data(), body.size(), CrtBlockHeap());
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->count1, 2);
    EXPECT_STREQ(info->entries1[0].name, "pan");
    EXPECT_EQ(info->entries1[1].value, 2);
    EXPECT_EQ(info->count2, 0);
    // An empty table is a null pointer together with a count of 0, so readers should go by the
    // count.
    EXPECT_EQ(info->entries2, nullptr);
    FreePtzInfo(info, CrtBlockHeap());

    // Counts past the body: a table keeps the entries the body holds, and a
    // body that ends inside the first table has no second one.
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        uint8_t count1;
        uint8_t count2;
    };
    // The counts kept follow from the bytes left. After the count 200 there are 25 bytes, one
    // entry. An entry and a half is 37 bytes, again one entry, and the 12 left over must not be
    // taken for a second count. After the count 90 there are 58 bytes, two entries of 29.
    const Case cases[] = {
        {"first count 200, one entry", CWireBuilder().U8(200).Text("zoom", 24).U8(9).bytes(), 1, 0},
        {"first count 2, an entry and a half",
         CWireBuilder().U8(2).Text("zoom", 24).U8(9).Text("focus", 12).bytes(), 1, 0},
        {"second count 90, two entries",
         CWireBuilder().U8(1).Text("zoom", 24).U8(9).U8(90).Text("tour", 24).U8(3).U32(30).Text("run", 24).U8(4)
             .U32(40).bytes(),
         1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info = DecodePtzInfo(c.body.data(), c.body.size(), CrtBlockHeap());
        ASSERT_NE(info, nullptr);
        // An ASSERT, because the entries are read next and exist only up to this count.
        ASSERT_EQ(info->count1, c.count1);
        EXPECT_STREQ(info->entries1[0].name, "zoom");
        EXPECT_EQ(info->entries1[0].value, 9);
        EXPECT_EQ(info->count2, c.count2);
        // The table pointer is set exactly when its count is not zero.
        EXPECT_EQ(info->entries2 != nullptr, c.count2 != 0);
        if (c.count2) {
            // The last entry kept is checked, which shows that the 29-byte step, with its 4-byte
            // extra word, stays right beyond the first entry.
            EXPECT_EQ(info->entries2[c.count2 - 1].value, 4);
            EXPECT_EQ(info->entries2[c.count2 - 1].extra, 40u);
        }
        FreePtzInfo(info, CrtBlockHeap());
    }

    // Even no body at all gives a record, with empty tables, where the other record decoders
    // return null. Such a record still has to be released.
    info = DecodePtzInfo(nullptr, 0, CrtBlockHeap());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->entries1, nullptr);
    FreePtzInfo(info, CrtBlockHeap());
}

}  // namespace
