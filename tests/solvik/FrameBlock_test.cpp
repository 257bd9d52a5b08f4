/*
 * Builds frame messages byte by byte, runs them through DecodeFrameMessage and checks what reaches
 * a recording sink. A message is an 8-byte head (group, record count, a 32-bit field) followed by
 * records that repeat the group, and the group packs kind, flag and channel into 16 bits. The
 * small builders write well-formed records, while tests of damaged input write the bytes by hand
 * so that a length or count can disagree with the body. The sink owns the delivered blocks until
 * it is destroyed, so pointers taken from it are good only while it lives, and memory checks let
 * it go out of scope before comparing heap counters.
 */
#include "support/Gtest.h"

#include "CountingHeap.h"
#include "peers/WireBuilder.h"
#include "solvik/DVrProtocol.h"
#include "solvik/FrameBlock.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Keeps every delivery and frees the blocks at the end, with the heap they
// came from.
class CRecordingSink : public IFrameSink {
public:
    // Status numbers and frame codes share the code field, so the status flag tells them apart. A
    // status has a null block.
    struct Delivery {
        uint16_t code;
        void* block;
        bool status;
    };
    // The heap is held by reference and must outlive the sink. It also has to be the heap given to
    // DecodeFrameMessage, because the blocks are released through it.
    explicit CRecordingSink(const tagBlockHeap& heap = CrtBlockHeap()) : m_heap(heap) {}
    ~CRecordingSink() override { Free(); }
    void Free()
    {
        for (const Delivery& d : deliveries) {
            // A batch is a list whose entries have data blocks of their own, so releasing just the
            // list pointer would leak them. The other frame codes are released as one block.
            if (d.code == FRAME_GOP && !d.status)
                FreeMpeg4List(static_cast<tagMPEG4FRAME*>(d.block), m_heap);
            else
                m_heap.release(d.block);
        }
        // Clearing keeps a later call, such as the one from the destructor after an explicit Free,
        // from releasing the same blocks twice.
        deliveries.clear();
    }
    void OnFrame(uint16_t code, void* block) override { deliveries.push_back({code, block, false}); }
    void OnFrameStatus(uint16_t status) override { deliveries.push_back({status, nullptr, true}); }

    // The cast is unchecked: the caller must know that delivery i carries FRAME_VIDEO. An index
    // past the end throws from at() instead of reading outside the vector.
    tagVIDEOFRAME* Video(size_t i) { return static_cast<tagVIDEOFRAME*>(deliveries.at(i).block); }
    tagETCFRAME* Etc(size_t i) { return static_cast<tagETCFRAME*>(deliveries.at(i).block); }

    std::vector<Delivery> deliveries;

private:
    const tagBlockHeap& m_heap;
};

// The picture sub-header of video data: optional 8-byte tag (as 16 bytes
// of tag when tagged), then three little-endian words.
std::vector<uint8_t> VideoData(bool tagged, uint32_t w0, uint32_t w1, uint32_t w2, size_t extra = 4)
{
    CWireBuilder b;
    // The first word decides the layout. All ones means untagged, with the picture words at offset
    // 8; anything else is a tag, with the words at offset 16. With the default 4 extra bytes the
    // result is 24 bytes untagged and 32 tagged.
    if (tagged)
        b.Fill(0x5A, 16);
    else
        b.U32(0xFFFFFFFF).U32(0);
    b.LE32(w0).LE32(w1).LE32(w2).Fill(0x99, extra);
    return b.bytes();
}

// Appends a 20-byte record head and then the data. The length field is taken from the data itself,
// so a record built here is consistent; returning the builder allows chaining.
CWireBuilder& VideoRecord(CWireBuilder& b, uint16_t group, uint32_t gop, uint32_t sec, uint32_t usec,
                          const std::vector<uint8_t>& data, uint8_t info1 = 0x31, uint8_t info2 = 0x32)
{
    return b.U16(group).U8(info1).U8(info2).U32(gop).U32(sec).U32(usec).U32(static_cast<uint32_t>(data.size())).Bytes(data);
}

// The head is 16 bytes, four fewer than for video, because there is no GOP number between the info
// bytes and the time.
CWireBuilder& EtcRecord(CWireBuilder& b, uint16_t group, uint32_t sec, uint32_t sub, const std::vector<uint8_t>& data,
                        uint8_t info1 = 0x41, uint8_t info2 = 0x42)
{
    return b.U16(group).U8(info1).U8(info2).U32(sec).U32(sub).U32(static_cast<uint32_t>(data.size())).Bytes(data);
}

// Works out to 0x0E02: 0x0C00 for kind 3, 0x0200 for the flag and 2 for the channel.
constexpr uint16_t kVideoCh2 = (3 << 10) | (1 << 9) | 2;  // video, flag set, channel 2

TEST(FrameBlock, VideoRecordsBecomeBlocksInOrder)
{
    CWireBuilder body;
    body.U16(kVideoCh2).U16(2).U32(0);
    // Neighbouring bits get different values so that a shifted mask shows up. In the second word
    // bit 25 is set and bit 26 clear, giving mode2 1 and bit26 0. The low byte of the third word
    // is 0x71: the low five bits are 0x11, bits 5 and 6 are set and bit 7 is clear.
    VideoRecord(body, kVideoCh2, 0x00000021, 1000, 999999,
                VideoData(true, 0xAABBCCDD, (1u << 19) | (2u << 24) | (1u << 22) | (3u << 16) | 0x1234,
                          0xBEEF0000 | (0x5A << 8) | 0x40 | 0x20 | 0x11));
    // The counterpart record: untagged, with bits 19 and 6 clear and bit 7 set, so ntsc, keyFrame
    // and bit7Clear each come out opposite to the first record.
    VideoRecord(body, kVideoCh2, 7, 1001, 1500, VideoData(false, 5, 0, 0x80));
    CRecordingSink sink;
    ASSERT_TRUE(DecodeFrameMessage(FrameClient::Live, 0, body.bytes().data(), body.size(), CrtBlockHeap(), sink));
    ASSERT_EQ(sink.deliveries.size(), 2u);
    EXPECT_EQ(sink.deliveries[0].code, FRAME_VIDEO);
    EXPECT_EQ(sink.deliveries[1].code, FRAME_VIDEO);

    const tagVIDEOFRAME* a = sink.Video(0);
    EXPECT_EQ(a->kind, 3u);
    EXPECT_EQ(a->channel, 2);
    EXPECT_EQ(a->marker, 1u);
    EXPECT_EQ(a->infoByte1, 0x31);
    EXPECT_EQ(a->infoByte2, 0x32);
    EXPECT_EQ(a->gopNumber, 0x21u);
    EXPECT_EQ(a->seconds, 1000u);
    // The wire carries microseconds: 999999 / 1000 gives 999, and the second record's 1500 gives
    // 1. Rounding up would give 1000, which is no valid millisecond part.
    EXPECT_EQ(a->milliseconds, 999u);  // fraction dropped
    // The length counts the whole payload, here 16 bytes of tag, 12 of picture words and 4 of
    // filler, not just what follows the sub-header.
    EXPECT_EQ(a->length, 16u + 12 + 4);
    EXPECT_EQ(a->tagged, 1u);
    EXPECT_EQ(a->picWord0, 0xAABBCCDDu);  // words at data offset 16
    EXPECT_EQ(a->picLow16, 0x1234u);
    EXPECT_EQ(a->sizeCode, 3);
    EXPECT_EQ(a->ntsc, 0u);  // bit 19 set: 352x288
    EXPECT_EQ(a->bit22, 1u);
    EXPECT_EQ(a->bit23, 0u);
    EXPECT_EQ(a->mode2, 1u);
    EXPECT_EQ(a->bit26, 0u);
    EXPECT_EQ(a->picBits, 0x11);
    EXPECT_EQ(a->bit5, 1u);
    EXPECT_EQ(a->keyFrame, 0u);  // bit 6 set
    EXPECT_EQ(a->bit7Clear, 1u);
    EXPECT_EQ(a->picByte1, 0x5Au);
    EXPECT_EQ(a->picHigh16, 0xBEEF);
    // The tag stays in the data. Parsing the picture words copies fields out and strips nothing.
    EXPECT_EQ(a->data[0], 0x5A);

    const tagVIDEOFRAME* b = sink.Video(1);
    EXPECT_EQ(b->tagged, 0u);
    EXPECT_EQ(b->picWord0, 5u);  // words at data offset 8
    EXPECT_EQ(b->ntsc, 1u);
    EXPECT_EQ(b->keyFrame, 1u);
    EXPECT_EQ(b->bit7Clear, 0u);
    EXPECT_EQ(b->milliseconds, 1u);
}

// Runs the non-video kinds through both clients. They share one block layout, and the single
// difference checked is info byte 2: the record carries 0x42, but the block shows 0 except for the
// playback log.
TEST(FrameBlock, EtcRecordsKeepFields)
{
    struct Case {
        FrameClient client;
        uint32_t kind;
        uint32_t expectedInfo2;
    };
    const Case cases[] = {
        {FrameClient::Live, FRAME_AUDIO, 0},   {FrameClient::Live, FRAME_TEXT, 0},
        {FrameClient::Live, FRAME_LOG, 0},     {FrameClient::Playback, FRAME_AUDIO, 0},
        {FrameClient::Playback, FRAME_LOG, 0x42},  // the playback log keeps info byte 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The flag bit is left clear here, so marker must be 0. For audio this is (1 << 10) | 4 =
        // 0x0404.
        const uint16_t group = static_cast<uint16_t>((c.kind << 10) | 4);
        CWireBuilder body;
        body.U16(group).U16(1).U32(0);
        // The sub-second value must arrive unchanged as 123456, unlike the video time, which is
        // divided down to milliseconds.
        EtcRecord(body, group, 77, 123456, {1, 2, 3, 4, 5});
        CRecordingSink sink;
        ASSERT_TRUE(DecodeFrameMessage(c.client, 0, body.bytes().data(), body.size(), CrtBlockHeap(), sink));
        ASSERT_EQ(sink.deliveries.size(), 1u);
        EXPECT_EQ(sink.deliveries[0].code, c.kind);
        const tagETCFRAME* f = sink.Etc(0);
        EXPECT_EQ(f->kind, c.kind);
        EXPECT_EQ(f->channel, 4);
        EXPECT_EQ(f->marker, 0u);
        EXPECT_EQ(f->infoByte1, 0x41);
        EXPECT_EQ(f->infoByte2, c.expectedInfo2);
        EXPECT_EQ(f->seconds, 77u);
        EXPECT_EQ(f->subSeconds, 123456u);
        EXPECT_EQ(f->length, 5u);
        EXPECT_EQ(0, std::memcmp(f->data, "\1\2\3\4\5", 5));
    }
}

// A record whose group differs from the head's is skipped by its own length, so the third record
// is still found. It does count towards the announced three. A batch behaves differently and stops
// at such a record.
TEST(FrameBlock, ForeignRecordIsDroppedAndNextStillRead)
{
    const uint16_t group = (1 << 10) | 1;
    CWireBuilder body;
    body.U16(group).U16(3).U32(0);
    EtcRecord(body, group, 1, 0, {1});
    EtcRecord(body, group + 1, 2, 0, {2});  // another channel's record
    EtcRecord(body, group, 3, 0, {3});
    CRecordingSink sink;
    ASSERT_TRUE(DecodeFrameMessage(FrameClient::Live, 0, body.bytes().data(), body.size(), CrtBlockHeap(), sink));
    ASSERT_EQ(sink.deliveries.size(), 2u);
    EXPECT_EQ(sink.Etc(0)->seconds, 1u);
    EXPECT_EQ(sink.Etc(1)->seconds, 3u);
}

// An unknown kind is not an error: the decoder returns true and delivers nothing, although the
// record itself is well formed.
TEST(FrameBlock, UnknownKindEndsMessageWithoutDelivery)
{
    const uint16_t group = (5 << 10) | 1;
    CWireBuilder body;
    body.U16(group).U16(1).U32(0);
    EtcRecord(body, group, 1, 0, {1});
    CRecordingSink sink;
    EXPECT_TRUE(DecodeFrameMessage(FrameClient::Live, 0, body.bytes().data(), body.size(), CrtBlockHeap(), sink));
    EXPECT_TRUE(sink.deliveries.empty());
}

TEST(FrameBlock, StatusMessagesDeliverTheStatus)
{
    struct Case {
        FrameClient client;
        uint16_t status;
        uint16_t count;
        size_t deliveries;
    };
    const Case cases[] = {
        {FrameClient::Live, ST_VIDEO_LOSS, 0, 1},
        {FrameClient::Live, ST_AUTH_FAILED, 0, 1},
        {FrameClient::Playback, ST_VIDEO_LOSS, 0, 1},
        {FrameClient::Playback, ST_NO_DATA, 1, 1},  // playback: any status, whatever follows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        CWireBuilder body;
        body.U16(kVideoCh2).U16(c.count).U32(0);
        // A count of 0 leaves the body as the bare 8-byte head. With a count of 1 a valid video
        // record follows, and the playback client must still deliver just the status.
        if (c.count)
            VideoRecord(body, kVideoCh2, 0, 0, 0, VideoData(false, 0, 0, 0));
        CRecordingSink sink;
        ASSERT_TRUE(DecodeFrameMessage(c.client, c.status, body.bytes().data(), body.size(), CrtBlockHeap(), sink));
        ASSERT_EQ(sink.deliveries.size(), c.deliveries);
        EXPECT_TRUE(sink.deliveries[0].status);
        EXPECT_EQ(sink.deliveries[0].code, c.status);
        EXPECT_EQ(sink.deliveries[0].block, nullptr);
    }
    // The live client reads records that come with a video-loss status.
    CWireBuilder body;
    body.U16(kVideoCh2).U16(1).U32(0);
    VideoRecord(body, kVideoCh2, 0, 0, 0, VideoData(false, 0, 0, 0));
    CRecordingSink sink;
    // One delivery, and it is the picture: when records are present the live client does not
    // report the video loss as well.
    ASSERT_TRUE(DecodeFrameMessage(FrameClient::Live, ST_VIDEO_LOSS, body.bytes().data(), body.size(), CrtBlockHeap(), sink));
    ASSERT_EQ(sink.deliveries.size(), 1u);
    EXPECT_EQ(sink.deliveries[0].code, FRAME_VIDEO);
}

// The playback client collects records into one list in two cases: video with 1 in the head's last
// field, or kind 19 with 0 there. The list has one entry more than there are records, and that
// last entry, with null data and channel 0, marks its end.
TEST(FrameBlock, BatchOfThreeGivesListOfFourWithTerminator)
{
    for (bool viaKind19 : {false, true}) {
        SCOPED_TRACE(viaKind19);
        const uint16_t group = viaKind19 ? static_cast<uint16_t>((19 << 10) | 3) : static_cast<uint16_t>((3 << 10) | 3);
        CWireBuilder body;
        body.U16(group).U16(3).U32(viaKind19 ? 0 : 1);
        for (uint32_t i = 0; i < 3; ++i)
            VideoRecord(body, group, i, 100 + i, 0, VideoData(false, i, 0, 0, i));
        CRecordingSink sink;
        ASSERT_TRUE(DecodeFrameMessage(FrameClient::Playback, 0, body.bytes().data(), body.size(), CrtBlockHeap(), sink));
        ASSERT_EQ(sink.deliveries.size(), 1u);
        EXPECT_EQ(sink.deliveries[0].code, FRAME_GOP);
        const auto* list = static_cast<const tagMPEG4FRAME*>(sink.deliveries[0].block);
        for (uint32_t i = 0; i < 3; ++i) {
            // Entries keep the kind from the wire, so a batch sent as kind 19 is not relabelled as
            // video.
            EXPECT_EQ(list[i].kind, GroupKind(group));
            EXPECT_EQ(list[i].channel, 3);
            EXPECT_EQ(list[i].seconds, 100 + i);
            EXPECT_EQ(list[i].picWord0, i);
            ASSERT_NE(list[i].data, nullptr);
            EXPECT_EQ(list[i].length, 20 + i);
        }
        EXPECT_EQ(list[3].channel, 0);
        EXPECT_EQ(list[3].data, nullptr);
    }
}

// The same kind 19 that makes a batch for playback counts as an unknown kind for the live client:
// success, with no delivery.
TEST(FrameBlock, LiveClientTakesNoBatch)
{
    const uint16_t group = (19 << 10) | 3;
    CWireBuilder body;
    body.U16(group).U16(1).U32(0);
    VideoRecord(body, group, 0, 0, 0, VideoData(false, 0, 0, 0));
    CRecordingSink sink;
    EXPECT_TRUE(DecodeFrameMessage(FrameClient::Live, 0, body.bytes().data(), body.size(), CrtBlockHeap(), sink));
    EXPECT_TRUE(sink.deliveries.empty());
}

// The second record belongs to channel 2, which closes the list after one entry. The third record
// matches the head again but must not be added, and the call still succeeds.
TEST(FrameBlock, BatchEndsAtForeignRecord)
{
    const uint16_t group = (3 << 10) | 1;
    CWireBuilder body;
    body.U16(group).U16(3).U32(1);
    VideoRecord(body, group, 0, 1, 0, VideoData(false, 0, 0, 0));
    VideoRecord(body, group + 1, 0, 2, 0, VideoData(false, 0, 0, 0));
    VideoRecord(body, group, 0, 3, 0, VideoData(false, 0, 0, 0));
    CRecordingSink sink;
    ASSERT_TRUE(DecodeFrameMessage(FrameClient::Playback, 0, body.bytes().data(), body.size(), CrtBlockHeap(), sink));
    const auto* list = static_cast<const tagMPEG4FRAME*>(sink.deliveries.at(0).block);
    EXPECT_EQ(list[0].seconds, 1u);
    EXPECT_EQ(list[1].data, nullptr);
    EXPECT_EQ(list[1].channel, 0);
}

TEST(FrameBlock, OversizedDataIsCutAndReadPositionMovesPast)
{
    const uint16_t group = (3 << 10) | 1;
    // The sub-header comes on top of the filler, so the payload is 8 + 12 + kMaxVideoData, 20
    // bytes over the capacity.
    std::vector<uint8_t> big = VideoData(false, 0x11, 0, 0, kMaxVideoData);  // longer than a block holds
    CWireBuilder body;
    body.U16(group).U16(2).U32(0);
    VideoRecord(body, group, 0, 1, 0, big);
    VideoRecord(body, group, 0, 2, 0, VideoData(false, 0x22, 0, 0));
    CRecordingSink sink;
    ASSERT_TRUE(DecodeFrameMessage(FrameClient::Live, 0, body.bytes().data(), body.size(), CrtBlockHeap(), sink));
    ASSERT_EQ(sink.deliveries.size(), 2u);
    EXPECT_EQ(sink.Video(0)->length, kMaxVideoData);
    EXPECT_EQ(sink.Video(0)->picWord0, 0x11u);
    // Finding the second record shows that the read position advanced by the length on the wire.
    // Advancing by the shortened length would start 20 bytes early, inside the first picture.
    EXPECT_EQ(sink.Video(1)->seconds, 2u);
    EXPECT_EQ(sink.Video(1)->picWord0, 0x22u);

    const uint16_t audio = (1 << 10) | 1;
    CWireBuilder etc;
    etc.U16(audio).U16(1).U32(0);
    EtcRecord(etc, audio, 9, 0, std::vector<uint8_t>(kMaxEtcData + 10, 7));
    CRecordingSink etcSink;
    ASSERT_TRUE(DecodeFrameMessage(FrameClient::Live, 0, etc.bytes().data(), etc.size(), CrtBlockHeap(), etcSink));
    // Non-video blocks have their own limit: 10 bytes over it are cut in the same way.
    EXPECT_EQ(etcSink.Etc(0)->length, kMaxEtcData);
}

// Missing bytes read as zero, so a picture word may be built from partial data. Empty data is an
// exception for the tag test: a zero word would otherwise count as a tag, yet it must come out
// untagged. The length still reports the real number of bytes.
TEST(FrameBlock, ShortVideoDataCountsMissingBytesAsZero)
{
    const uint16_t group = (3 << 10) | 1;
    struct Case {
        std::vector<uint8_t> data;
        uint32_t tagged;
        uint32_t word0;
    };
    const Case cases[] = {
        {{}, 0, 0},                  // no data: untagged, every picture field 0
        {{0xFF, 0xFF, 0xFF}, 1, 0},  // a missing fourth byte is zero: not the marker
        {{0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5}, 0, 5},  // word 0 has one byte of four
    };
    for (const Case& c : cases) {
        CWireBuilder body;
        body.U16(group).U16(1).U32(0);
        VideoRecord(body, group, 0, 0, 0, c.data);
        CRecordingSink sink;
        ASSERT_TRUE(DecodeFrameMessage(FrameClient::Live, 0, body.bytes().data(), body.size(), CrtBlockHeap(), sink));
        const tagVIDEOFRAME* f = sink.Video(0);
        EXPECT_EQ(f->tagged, c.tagged);
        EXPECT_EQ(f->picWord0, c.word0);
        EXPECT_EQ(f->length, c.data.size());
    }
}

// Each body ends before what its head or a record promises, and the decoder must return false.
// Deliveries made before the failure stand, and the sink still has to free them.
TEST(FrameBlock, HostileMessagesFailWithoutOverRead)
{
    const uint16_t video = (3 << 10) | 1;
    const uint16_t audio = (1 << 10) | 1;
    auto truncatedVideo = [&] {
        CWireBuilder b;
        // The length is chosen to wrap. The data starts at offset 28, and 28 + 0xFFFFFFF0 in 32
        // bits is 12, which would seem to fit the 38-byte body. The check has to compare the
        // length with the bytes left.
        b.U16(video).U16(1).U32(0).U16(video).U8(0).U8(0).U32(0).U32(0).U32(0).U32(0xFFFFFFF0).Fill(1, 10);
        return b.bytes();
    };
    auto truncatedAudio = [&] {
        CWireBuilder b;
        // One byte short, 99 of the announced 100, to catch an off-by-one in the length check.
        b.U16(audio).U16(1).U32(0).U16(audio).U8(0).U8(0).U32(0).U32(0).U32(100).Fill(1, 99);
        return b.bytes();
    };
    auto countPastRecords = [&] {
        CWireBuilder b;
        // Five records are announced and one is present. That one is delivered before the second
        // head is found missing.
        b.U16(audio).U16(5).U32(0);
        EtcRecord(b, audio, 0, 0, {1});
        return b.bytes();
    };
    auto truncatedBatch = [&] {
        CWireBuilder b;
        b.U16(video).U16(2).U32(1);
        VideoRecord(b, video, 0, 1, 0, {1, 2, 3});
        // The second record has a complete head but none of its 1000 data bytes. The list with the
        // first entry is still delivered, although the call returns false.
        b.U16(video).U8(0).U8(0).U32(0).U32(0).U32(0).U32(1000);
        return b.bytes();
    };
    struct Case {
        const char* name;
        FrameClient client;
        std::vector<uint8_t> body;
        size_t delivered;
    };
    const Case cases[] = {
        {"empty body", FrameClient::Live, {}, 0},
        {"head cut short", FrameClient::Live, {0x0C, 0x01, 0, 1, 0}, 0},
        {"video data past message", FrameClient::Live, truncatedVideo(), 0},
        {"audio data past message", FrameClient::Playback, truncatedAudio(), 0},
        {"count past records", FrameClient::Live, countPastRecords(), 1},
        {"batch record cut short", FrameClient::Playback, truncatedBatch(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size heap copy lets the sanitizer catch any read past it.
        std::vector<uint8_t> exact(c.body);
        // malloc(0) may return null, so an empty body asks for one byte. The length passed to the
        // decoder stays 0.
        auto* copy = static_cast<uint8_t*>(malloc(exact.size() ? exact.size() : 1));
        if (!exact.empty())
            std::memcpy(copy, exact.data(), exact.size());
        CRecordingSink sink;
        EXPECT_FALSE(DecodeFrameMessage(c.client, 0, copy, exact.size(), CrtBlockHeap(), sink));
        EXPECT_EQ(sink.deliveries.size(), c.delivered);
        free(copy);
    }
}

// An empty record of channel 0 in a batch is an entry like any other: the
// list ends only at its terminator, and freeing it frees every entry's data.
TEST(FrameBlock, EmptyRecordOfChannelZeroKeepsTheBatchWhole)
{
    // Channel 0 matters because the terminator has channel 0 too. An entry can then be told from
    // the end of the list just by its data pointer.
    const uint16_t group = 3 << 10;  // video, channel 0
    CWireBuilder body;
    body.U16(group).U16(2).U32(1);
    VideoRecord(body, group, 0, 1, 0, {});
    VideoRecord(body, group, 0, 2, 0, {7});
    // 8 bytes of head, 20 for the empty record and 21 for the record with one byte.
    ASSERT_EQ(body.size(), 49u);
    std::vector<uint8_t> exact(body.bytes());
    CCountingHeap::Reset();
    {
        CRecordingSink sink(CCountingHeap::Heap());
        ASSERT_TRUE(DecodeFrameMessage(FrameClient::Playback, 0, exact.data(), exact.size(), CCountingHeap::Heap(), sink));
        ASSERT_EQ(sink.deliveries.size(), 1u);
        const auto* list = static_cast<const tagMPEG4FRAME*>(sink.deliveries[0].block);
        size_t entries = 0;
        // The walk stops at null data, so an entry of length 0 still needs a non-null pointer.
        // With a null one the count would be 0, and the second entry's data would never be
        // reached.
        while (list[entries].data)  // as a player walks it
            ++entries;
        ASSERT_EQ(entries, 2u);
        EXPECT_EQ(list[0].length, 0u);
        EXPECT_EQ(list[0].seconds, 1u);
        EXPECT_EQ(list[0].tagged, 0u);
        EXPECT_EQ(list[1].length, 1u);
        EXPECT_EQ(list[1].seconds, 2u);
        EXPECT_EQ(list[1].data[0], 7);
    }
    // Guards the next check, which would also hold if nothing had gone through the counting heap.
    EXPECT_GT(CCountingHeap::Allocs(), 0u);
    EXPECT_EQ(CCountingHeap::Releases(), CCountingHeap::Allocs()) << "every block of the list is freed";
}

// A block is allocated for the data its record carries, the capacity being
// only the upper bound, and a message's records cost what its body holds:
// many empty records, or a count its body cannot hold, take little memory.
TEST(FrameBlock, BlocksHoldTheirOwnDataAndMessagesCostWhatTheirBodyHolds)
{
    const uint16_t video = (3 << 10) | 1;
    const uint16_t audio = (1 << 10) | 1;
    auto emptyRecords = [](uint16_t group, uint16_t count, bool batch) {
        CWireBuilder b;
        b.U16(group).U16(count).U32(batch ? 1 : 0);
        for (uint16_t i = 0; i < count; ++i) {
            if (GroupKind(group) == FRAME_VIDEO)
                VideoRecord(b, group, 0, i, 0, {});
            else
                EtcRecord(b, group, i, 0, {});
        }
        return b.bytes();
    };
    CWireBuilder countOnly;  // a batch head announcing records its body does not hold
    // Room for 65535 entries of 96 bytes would be over 6 MB for an 8-byte body. The list must
    // therefore be sized by what the body can hold.
    countOnly.U16(video).U16(0xFFFF).U32(1);
    struct Case {
        const char* name;
        FrameClient client;
        std::vector<uint8_t> body;
        bool ok;
        size_t deliveries;
    };
    const Case cases[] = {
        {"6557 empty video records", FrameClient::Live, emptyRecords(video, 6557, false), true, 6557},
        {"8000 empty audio records", FrameClient::Live, emptyRecords(audio, 8000, false), true, 8000},
        {"batch of 6000 empty records", FrameClient::Playback, emptyRecords(video, 6000, true), true, 1},
        {"batch count past its body", FrameClient::Playback, countOnly.bytes(), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCountingHeap::Reset();
        {
            // The inner scope destroys the sink before the counters are compared, so its releases
            // are included.
            CRecordingSink sink(CCountingHeap::Heap());
            EXPECT_EQ(DecodeFrameMessage(c.client, 0, c.body.data(), c.body.size(), CCountingHeap::Heap(), sink), c.ok);
            EXPECT_EQ(sink.deliveries.size(), c.deliveries);
        }
        // An empty video record becomes an 84-byte block (a 96-byte list
        // entry and a byte of data in a batch) for its 20 bytes of body.
        const size_t bound = 5 * c.body.size() + sizeof(tagMPEG4FRAME);
        std::printf("%s: %zu body bytes, %zu bytes allocated\n", c.name, c.body.size(), CCountingHeap::Bytes());
        EXPECT_LE(CCountingHeap::Bytes(), bound);
        EXPECT_EQ(CCountingHeap::Releases(), CCountingHeap::Allocs());
    }
    // 8 + 6557 * 20, which pins the size of the empty records the bound relies on.
    ASSERT_EQ(cases[0].body.size(), 131148u);

    // One picture of 600 bytes: its header and its 600 bytes.
    CWireBuilder one;
    one.U16(video).U16(1).U32(0);
    VideoRecord(one, video, 0, 0, 0, VideoData(false, 1, 2, 3, 600 - 20));
    CCountingHeap::Reset();
    CRecordingSink sink(CCountingHeap::Heap());
    ASSERT_TRUE(DecodeFrameMessage(FrameClient::Live, 0, one.bytes().data(), one.size(), CCountingHeap::Heap(), sink));
    ASSERT_EQ(sink.deliveries.size(), 1u);
    EXPECT_EQ(sink.Video(0)->length, 600u);
    // An exact match rather than a bound: a block sized by the capacity, or padded, fails here.
    EXPECT_EQ(CCountingHeap::Bytes(), kVideoFrameHeaderSize + 600);
}

// Only four 0xFF bytes mean untagged, so a last byte of 0xFE already makes a tag. With three bytes
// the fourth counts as zero, the word differs from the marker, and the result is true.
TEST(FrameBlock, IsDigiDecTestsFirstWord)
{
    const uint8_t marker[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t tag[4] = {0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_FALSE(IsDigiDec(marker, 4));
    EXPECT_TRUE(IsDigiDec(tag, 4));
    EXPECT_TRUE(IsDigiDec(marker, 3));
}

}  // namespace
