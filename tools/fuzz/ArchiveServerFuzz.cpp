// The local archive server's side of the playback protocol: its parsers of
// the client's requests, and the replies and frame, group and log messages
// it builds from archive entries, each read back by the client's own
// decoder, which must give back what went in.
//
// Input: the request body for the three parsers, which is also the source
// of the entries, payloads and values the builders take.
#include "FuzzSupport.h"

#include "brimlet/PBProtocol.h"
#include "moravel/media/ArchiveProtocol.h"
#include "protocol/WireFormat.h"
#include "solvik/DVrProtocol.h"
#include "solvik/FrameBlock.h"
#include "support/FrameCollector.h"

#include <algorithm>

namespace {

// The server's frames carry no status.
class CFrames : public CFrameCollector {
public:
    // The check sits in the destructor, so each sink is tested when it goes out of scope, without
    // a call at the place of use.
    ~CFrames() override { FUZZ_CHECK(statuses.empty()); }
};

// The body of a built message after checking its header.
std::pair<const uint8_t*, size_t> Body(const std::vector<uint8_t>& message, uint16_t command)
{
    // The pointer returned leads into the message, so callers must keep the message alive while
    // they use the body.
    FUZZ_CHECK(message.size() >= size_t(kNetMsgHeaderSize));
    int offset = 0;
    tagNetMsgHeader header;
    GetNetMsgHeader(message.data(), offset, header);
    FUZZ_CHECK(header.command == command && header.length == message.size() - kNetMsgHeaderSize);
    return {message.data() + kNetMsgHeaderSize, header.length};
}

// The decoder gets the body as a block of its own, without the header in front of it.
bool Decode(const std::vector<uint8_t>& message, CFrames& sink)
{
    const auto body = Body(message, PB_FRAME_MESSAGE);
    CExactCopy exact(body.first, body.second);
    return DecodeFrameMessage(FrameClient::Playback, 0, exact.data(), exact.size(), CrtBlockHeap(), sink);
}

struct tagEntry {
    tagARCHIVEINDEX index;
    std::vector<uint8_t> payload;
};

// Reads the fields in a fixed order, so one input always gives the same entry. Fields not set here
// stay zero.
tagEntry TakeEntry(CFuzzInput& in, int kind, int channel)
{
    tagEntry e;
    std::memset(&e.index, 0, sizeof e.index);
    e.index.streamKey = MakeStreamKey(kind, in.Byte() & 1, channel);
    e.index.attrA = in.Byte();
    e.index.attrB = in.Byte();
    e.index.headerWord = in.Dword();
    e.index.seconds = in.Dword();
    e.index.micros = in.Dword();
    e.payload = in.Take(in.Word() % 4096);
    // Taken from the payload itself, so the builders can't be given a size that disagrees with it.
    e.index.size = static_cast<uint32_t>(e.payload.size());
    return e;
}

// A template because single video frames and the members of a group are different types with the
// same field names.
template <class Frame>
void CheckVideo(const Frame& frame, const tagEntry& e, const uint8_t* data)
{
    FUZZ_CHECK(frame.channel == StreamKeyChannel(e.index.streamKey));
    FUZZ_CHECK(frame.marker == uint32_t(StreamKeyFlag(e.index.streamKey)));
    FUZZ_CHECK(frame.infoByte1 == e.index.attrA && frame.infoByte2 == e.index.attrB);
    FUZZ_CHECK(frame.gopNumber == e.index.headerWord && frame.seconds == e.index.seconds);
    // Video frames carry milliseconds, so the rest of the division is lost: 1234567 micros come
    // back as 1234.
    FUZZ_CHECK(frame.milliseconds == e.index.micros / 1000 && frame.length == e.index.size);
    FUZZ_CHECK(e.payload.empty() || std::memcmp(data, e.payload.data(), e.payload.size()) == 0);
}

// The parsers must accept a body exactly when it is long enough; bytes past the needed length are
// no reason to refuse.
void CheckParsers(const CExactCopy& body)
{
    uint8_t user[16], password[16];
    // Two fixed fields of 16 bytes each make the 32.
    FUZZ_CHECK(ParseLoginRequest(body.data(), body.size(), user, password) == (body.size() >= 32));
    uint32_t from = 0, to = 0;
    FUZZ_CHECK(ParseTimeRange(body.data(), body.size(), from, to) == (body.size() >= 8));
    PlayControlRequest play;
    if (ParsePlayControl(body.data(), body.size(), play)) {
        // Seven four-byte words, the last of them the channel count, make up the 28 bytes; the
        // channel bytes follow.
        FUZZ_CHECK(body.size() >= 28);
        FUZZ_CHECK(play.channelBytes >= 0 && play.channelBytes <= kServerPlayChannels);
        FUZZ_CHECK(size_t(play.channelBytes) <= body.size() - 28);
        // The count is rounded up to a multiple of four, so 5 allows 8 bytes. Widening to 64 bits
        // first keeps a count near the 32-bit maximum from wrapping to a small one.
        FUZZ_CHECK(uint64_t(play.channelBytes) <= (uint64_t(play.channelCount) + 3) / 4 * 4);
        // Entries past the received channel bytes must hold 0xFF, so no stale value can pass for a
        // channel.
        for (int i = 0; i < kServerPlayChannels; ++i)
            FUZZ_CHECK(i < play.channelBytes ? play.channels[i] == body.data()[28 + i] : play.channels[i] == 0xFF);
    } else {
        FUZZ_CHECK(body.size() < 28);
    }
}

// The client's play request, parsed by the server.
void CheckPlayRequest(CFuzzInput& in)
{
    uint8_t channels[kMaxPlayChannels];
    tagPBCtrlParm parm = {};
    parm.command = in.Dword();
    parm.speed = in.Dword();
    parm.windowStart = in.Dword();
    parm.windowEnd = in.Dword();
    parm.position = in.Dword();
    parm.flags = in.Dword();
    // The added one lets the full number of channels occur as well as zero.
    parm.channelCount = in.Byte() % (kMaxPlayChannels + 1);
    for (uint32_t i = 0; i < parm.channelCount; ++i)
        channels[i] = in.Byte();
    parm.channels = channels;
    tagDVrReqMsg* request = NewPlayCtrlMsg(parm);
    // A request that can't be made or marshalled leaves nothing to compare, so the run goes on
    // with the next check.
    if (!request)
        return;
    uint8_t buffer[kPBSendBufferSize];
    int offset = 0;
    const int n = MarshallPBMsg(buffer, offset, request);
    // The request can go as soon as it is marshalled, because everything after this reads the
    // buffer.
    FreePBMsg(request);
    if (n <= 0)
        return;
    const std::vector<uint8_t> message(buffer, buffer + n);
    const auto body = Body(message, REQ_PB_PLAYCTRL);
    CExactCopy exact(body.first, body.second);
    PlayControlRequest play;
    FUZZ_CHECK(ParsePlayControl(exact.data(), exact.size(), play));
    FUZZ_CHECK(play.command == parm.command && play.speed == parm.speed && play.windowStart == parm.windowStart &&
               play.windowEnd == parm.windowEnd && play.position == parm.position && play.flags == parm.flags);
    // The count travels rounded up to whole words, as the channel bytes do.
    FUZZ_CHECK(play.channelCount == (parm.channelCount + 3) / 4 * 4);
    // The server keeps at most kServerPlayChannels, so only the channels that fit are compared,
    // and the padding after them isn't.
    FUZZ_CHECK(play.channelBytes >= int(std::min<uint32_t>(parm.channelCount, kServerPlayChannels)));
    FUZZ_CHECK(parm.channelCount == 0 ||
               std::memcmp(play.channels, channels, std::min<uint32_t>(parm.channelCount, kServerPlayChannels)) == 0);
}

// Each part uses a new sink, so exactly one delivered frame can be asked for every time.
void CheckFrames(CFuzzInput& in)
{
    const int channel = in.Byte() % 17;
    // A video frame.
    {
        const tagEntry e = TakeEntry(in, KIND_VIDEO, channel);
        CFrames sink;
        FUZZ_CHECK(Decode(BuildVideoFrameMessage(e.index, e.payload.data()), sink));
        FUZZ_CHECK(sink.frames.size() == 1 && sink.frames[0].first == FRAME_VIDEO);
        const auto* frame = static_cast<const tagVIDEOFRAME*>(sink.frames[0].second);
        CheckVideo(*frame, e, frame->data);
    }
    // Sound, text and log frames.
    for (int kind : {KIND_AUDIO, KIND_TEXT, KIND_LOG}) {
        // Log entries belong to no camera and go out with channel 0.
        const tagEntry e = TakeEntry(in, kind, kind == KIND_LOG ? 0 : channel);
        CFrames sink;
        FUZZ_CHECK(Decode(BuildOtherFrameMessage(e.index, e.payload.data()), sink));
        FUZZ_CHECK(sink.frames.size() == 1 && sink.frames[0].first == kind);
        const auto* frame = static_cast<const tagETCFRAME*>(sink.frames[0].second);
        // These frames keep the full microseconds, unlike video frames.
        FUZZ_CHECK(frame->seconds == e.index.seconds && frame->subSeconds == e.index.micros);
        FUZZ_CHECK(frame->infoByte1 == e.index.attrA && frame->length == e.index.size);
        FUZZ_CHECK(e.payload.empty() || std::memcmp(frame->data, e.payload.data(), e.payload.size()) == 0);
    }
    // A group of pictures of one channel.
    const size_t n = in.Byte() % 6 + 1;
    std::vector<tagEntry> group;
    for (size_t i = 0; i < n; ++i) {
        group.push_back(TakeEntry(in, KIND_VIDEO, channel));
        // TakeEntry draws the flag bit for each entry separately, so the keys could differ. The
        // list describes a single stream and needs the same key throughout.
        group[i].index.streamKey = group[0].index.streamKey;
    }
    std::vector<tagARCHIVEINDEX> entries;
    std::vector<const uint8_t*> payloads;
    for (const tagEntry& e : group) {
        entries.push_back(e.index);
        // Borrowed from the group, which must stay alive and unchanged until the message is built.
        payloads.push_back(e.payload.data());
    }
    CFrames sink;
    // The whole group arrives as a single sink entry, whose pointer leads to an array of n frames
    // in the order they were given.
    FUZZ_CHECK(Decode(BuildGopListMessage(entries.data(), payloads.data(), n), sink));
    FUZZ_CHECK(sink.frames.size() == 1 && sink.frames[0].first == FRAME_GOP);
    const auto* list = static_cast<const tagMPEG4FRAME*>(sink.frames[0].second);
    for (size_t i = 0; i < n; ++i)
        CheckVideo(list[i], group[i], list[i].data);

    // A block of log slots.
    const size_t slots = in.Byte() % 9;
    const std::vector<uint8_t> raw = in.Take(slots * kLogRecordSize);
    const bool last = in.Byte() & 1;
    CFrames logSink;
    // The division passes on whole slots only, and the length check below leaves out a partial
    // slot in the same way.
    FUZZ_CHECK(Decode(BuildLogBlockMessage(raw.data(), raw.size() / kLogRecordSize, last), logSink));
    FUZZ_CHECK(logSink.frames.size() == 1 && logSink.frames[0].first == FRAME_LOG);
    const auto* block = static_cast<const tagETCFRAME*>(logSink.frames[0].second);
    // The second info byte tells the client whether this is the last block of the log.
    FUZZ_CHECK(block->infoByte2 == uint32_t(last ? 1 : 0));
    FUZZ_CHECK(block->length == raw.size() / kLogRecordSize * kLogRecordSize);
    FUZZ_CHECK(block->length == 0 || std::memcmp(block->data, raw.data(), block->length) == 0);
}

void CheckReplies(CFuzzInput& in)
{
    // The decoders allocate their records from this heap, so each record must be released through
    // it as well.
    const tagBlockHeap& heap = CrtBlockHeap();
    // Login.
    const bool accepted = in.Byte() & 1;
    const uint16_t zone = in.Word(), dst = in.Word();
    const std::vector<uint8_t> login = BuildLoginReply(accepted, zone, dst);
    const auto loginBody = Body(login, PB_REQ_LOGIN + PB_REPLY_OFFSET);
    uint16_t z = 0, d = 0;
    FUZZ_CHECK(DecodeLoginReply(loginBody.first, loginBody.second, z, d) == accepted);
    // Zone and daylight values are compared only for an accepted login.
    FUZZ_CHECK(!accepted || (z == zone && d == dst));
    // Disk status, the recorder form and the archive player's.
    DiskStatusInfo info;
    // A 40-bit size, so that values past 32 bits occur. Divided by 1000 it is at most 1099511627,
    // which fits the 32-bit field of the reply.
    info.fileSize = (uint64_t(in.Dword()) << 8) | in.Byte();
    info.firstTime = in.Dword();
    info.lastTime = in.Dword();
    info.nfsTime = in.Dword();
    info.entryCount = in.Dword();
    info.timeZoneIndex = in.Word();
    info.dstFlag = in.Word();
    const std::vector<uint8_t> diskMessage = BuildDiskStatusReply(info);
    const auto disk = Body(diskMessage, PB_REQ_HDD_STATUS + PB_REPLY_OFFSET);
    CExactCopy diskBody(disk.first, disk.second);
    tagPBHddStatus* status = DecodeHddStatus(diskBody.data(), diskBody.size(), heap);
    // The size travels in thousands of bytes, rounded down: 5000999 comes back as 5000.
    FUZZ_CHECK(status && status->diskSize == uint32_t(info.fileSize / 1000) && status->firstTime == info.firstTime);
    FUZZ_CHECK(status->lastTime == info.lastTime && status->recordCount == info.entryCount);
    // A zero nfsTime makes the reply fall back to the first time.
    FUZZ_CHECK(status->startTime == (info.nfsTime ? info.nfsTime : info.firstTime));
    FUZZ_CHECK(status->timeZone == info.timeZoneIndex && status->dstFlag == info.dstFlag);
    heap.release(status);
    // The same values go through the second form of the reply, which adds the microseconds of the
    // first and last time.
    brimlet::tagLocalDiskStatus local = {};
    local.fileSize = info.fileSize;
    local.firstTime = info.firstTime;
    local.firstMicros = in.Dword();
    local.lastTime = info.lastTime;
    local.lastMicros = in.Dword();
    local.startTime = info.nfsTime;
    local.entryCount = info.entryCount;
    local.timeZone = info.timeZoneIndex;
    local.dstFlag = info.dstFlag;
    const std::vector<uint8_t> localMessage = brimlet::BuildLocalDiskStatusReply(local);
    const auto localDisk = Body(localMessage, ReplyOf(REQ_PB_HDDSTATUS));
    tagPBHddStatus* eight = brimlet::DecodeHddStatus(localDisk.first, localDisk.second, heap);
    FUZZ_CHECK(eight && eight->firstTimeUs == local.firstMicros && eight->lastTimeUs == local.lastMicros);
    FUZZ_CHECK(eight->lastTime == local.lastTime && eight->recordCount == local.entryCount);
    heap.release(eight);
    // Content list: keys without extra bytes, then the table words.
    const uint16_t videoStreams = in.Word();
    std::vector<uint16_t> keys(in.Byte() % 20);
    for (uint16_t& key : keys)
        key = in.Word();
    // Half of the inputs use the full list length, and the others any number of words from none up
    // to the maximum.
    std::vector<uint32_t> words(in.Byte() % 2 ? kContentListWords : in.Byte() % (kMaxContentWords + 1));
    for (uint32_t& word : words)
        word = in.Dword();
    const std::vector<uint8_t> contentMessage =
        BuildContentListReply(videoStreams, keys.data(), keys.size(), words.data(), words.size());
    const auto contents = Body(contentMessage, PB_REQ_CONTENTS + PB_REPLY_OFFSET);
    CExactCopy contentBody(contents.first, contents.second);
    brimlet::tagPBContentList* list = brimlet::DecodeContentList(contentBody.data(), contentBody.size(), heap);
    FUZZ_CHECK(list && list->firstWord == videoStreams && list->count == keys.size());
    // The keys were sent without extra bytes, so each item must have length zero and no block
    // attached.
    for (size_t i = 0; i < keys.size(); ++i)
        FUZZ_CHECK(list->items[i].word == keys[i] && list->items[i].length == 0 && !list->items[i].data);
    // Table entries beyond the words sent must read as zero.
    for (size_t i = 0; i < size_t(brimlet::kContentTableWords); ++i)
        FUZZ_CHECK(list->events[i] == (i < words.size() ? words[i] : 0));
    brimlet::FreeContentList(list, heap);
    tagPBContentList* recorderList = DecodeContentList(contentBody.data(), contentBody.size(), heap);
    // The recorder's decoder reads the same body but needs at least kEventCodeCount words and
    // returns null for fewer, where the one above accepts a short table.
    FUZZ_CHECK((recorderList != nullptr) == (words.size() >= size_t(kEventCodeCount)));
    // Also called with null when the list was refused.
    FreeContentList(recorderList, heap);
    // Position.
    const uint32_t seconds = in.Dword(), flag = in.Dword();
    const std::vector<uint8_t> positionMessage = BuildPositionMessage(kStatusPosition, seconds, flag);
    const auto position = Body(positionMessage, PB_REQ_PLAY_CTRL + PB_REPLY_OFFSET);
    uint32_t first = 0, second = 0;
    FUZZ_CHECK(DecodeTwoWords(position.first, position.second, first, second) && first == seconds && second == flag);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CExactCopy body(data, size);
    // Comes before any parsing or building of messages.
    InitByteOrder();
    CheckParsers(body);
    // Starts again at the first byte, so the builders draw on the same bytes the parsers have just
    // read as a body.
    CFuzzInput in(data, size);
    // The three checks share one reader and each goes on where the one before stopped. Changing
    // their order, or the number of bytes one takes, changes what a saved input means.
    CheckPlayRequest(in);
    CheckFrames(in);
    CheckReplies(in);
    return 0;
}
