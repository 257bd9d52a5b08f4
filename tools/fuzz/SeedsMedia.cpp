// Seeds of the media targets: an archive file, the archive server's
// requests and entries, and recorder sound.
#include "FuzzSeeds.h"

#include "moravel/media/ArchiveFormat.h"
#include "moravel/media/ArchiveProtocol.h"
#include "moravel/media/AudioRing.h"
#include "protocol/WireFormat.h"
#include "peers/WireBuilder.h"
#include "platform/ordalis/OrdalisFormat.h"
#include "solvik/DVrProtocol.h"
#include "tools/sample_archive/SampleMedia.h"

#include <cstring>

namespace {

// Builds the starting inputs for five media fuzz targets in memory and writes each one as a named
// file in that target's own folder. WriteMediaSeeds calls one seed function per target; they share
// no state, so their order is free. Helpers such as BuildArchive, Video and LogArea make whole or
// partial byte layouts, and the seed functions then vary them by byte order, stated size, missing
// sections or lost end bytes. Sizes and counts are mostly written beside the data they describe,
// so a change to one needs the matching change to the other.
struct tagSeedFrame {
    int kind;
    int channel;
    uint32_t seconds;
    Bytes payload;
};

// A whole archive as the exporters lay it out: header, payloads, index
// (big-endian), log area, stream keys, content words.
Bytes BuildArchive(const std::vector<tagSeedFrame>& frames, const Bytes& log, bool bigEndian)
{
    tagARCHIVEHEADER h;
    // Zeroing matters beyond unused fields: a firstVideoTime of 0 is the mark for "no video seen
    // yet" in the loop below.
    std::memset(&h, 0, sizeof h);
    h.magic = kArchiveMagic;
    h.version = kArchiveVersion;
    h.byteOrder = bigEndian ? 1 : 0;
    // Gives 0x00, 0x11, 0x22 up to 0xFF; 15 * 17 is 255, so the last value still fits a byte.
    for (int i = 0; i < 16; ++i)
        h.guid[i] = static_cast<uint8_t>(i * 17);
    h.timeZoneIndex = 24;
    h.dstFlag = 1;
    ArchivePasswordDigest(nullptr, h.passwordDigest);

    Bytes data;
    std::vector<tagARCHIVEINDEX> index;
    for (const tagSeedFrame& f : frames) {
        // Cleared for each frame, so sound and text entries keep 0 in keyFrame, gop and
        // headerWord, which are set for video kinds alone.
        tagARCHIVEINDEX e = {};
        e.streamKey = MakeStreamKey(f.kind, 0, f.channel);
        e.attrA = 1;
        e.seconds = f.seconds;
        e.micros = 500000;
        e.size = static_cast<uint32_t>(f.payload.size());
        // Offsets count from the start of the payload area, not of the file. The first frame gets
        // 0, the second the length of the first payload; dataOffset supplies the base. The offset
        // must be taken before the payload is appended.
        e.offset = data.size();
        if (IsVideoKind(f.kind)) {
            // Starts at 0, so if the call leaves it untouched the entry counts as a key frame with
            // gop 0.
            uint8_t control = 0;
            GetVideoControlByte(f.payload.data(), f.payload.size(), control);
            e.keyFrame = (control & kControlNotKey) ? 0 : 1;
            e.gop = control & kControlGopMask;
            e.headerWord = 0x00010000;
            // Other kinds do not move the time range. With the frames of ArchiveSeeds, the carried
            // key at 999 is passed over and the header gets 1000 as first and 1003 as last time.
            if (h.firstVideoTime == 0 && f.kind == KIND_VIDEO)
                h.firstVideoTime = f.seconds;
            if (f.kind == KIND_VIDEO)
                h.lastVideoTime = f.seconds;
        }
        data.insert(data.end(), f.payload.begin(), f.payload.end());
        index.push_back(e);
    }
    // Reserves room for the header, which is encoded last because its offsets, counts and total
    // size are known only once the other areas are in place.
    Bytes file(kArchiveHeaderSize);
    file.insert(file.end(), data.begin(), data.end());
    h.dataOffset = kArchiveHeaderSize;
    // Here and below, an offset is the file size just before its area is appended. Moving such a
    // line after the append would make it point past the area.
    h.indexOffset = file.size();
    h.indexCount = static_cast<uint32_t>(index.size());
    for (const tagARCHIVEINDEX& e : index) {
        uint8_t bytes[kArchiveIndexSize];
        EncodeArchiveIndex(e, bigEndian, bytes);
        file.insert(file.end(), bytes, bytes + kArchiveIndexSize);
    }
    h.logOffset = file.size();
    h.logSize = static_cast<uint32_t>(log.size());
    file.insert(file.end(), log.begin(), log.end());
    h.streamKeyOffset = file.size();
    // The keys are a fixed list, not gathered from the frames, so even an archive with a single
    // frame names two video channels, sound and the log. streamKeyCount below must follow the
    // length of this list.
    const std::vector<uint16_t> keys = {MakeStreamKey(KIND_VIDEO, 0, 1), MakeStreamKey(KIND_VIDEO, 0, 2),
                                        MakeStreamKey(KIND_AUDIO, 0, 1), MakeStreamKey(KIND_LOG, 0, 0)};
    AppendStreamKeys(keys, bigEndian, file);
    h.streamKeyCount = 4;
    h.contentOffset = file.size();
    AppendContentWords({0x1000u, 0x1200u, 0x4000u}, bigEndian, file);
    h.contentCount = 3;
    h.totalSize = file.size();
    EncodeArchiveHeader(h, file.data());
    return file;
}

Bytes Video(int channel, bool key, int gop, bool carried, uint32_t time)
{
    VideoPayloadSpec spec;
    spec.channel = channel;
    spec.keyFrame = key;
    spec.gop = gop;
    spec.carried = carried;
    spec.pictureTime = time;
    // Key pictures get 300 bytes and others 120. The pattern seed is the low byte of time plus
    // channel: 1000 + 1 gives 1001, which becomes 233.
    return MakeVideoPayload(spec, Pattern(key ? 300 : 120, static_cast<uint8_t>(time + channel)));
}

Bytes LogArea()
{
    Bytes log;
    for (int i = 0; i < 2; ++i)  // a recorder's padding before the first record
        for (int k = 0; k < kLogRecordSize; ++k)
            log.push_back(0xFF);
    // Records are put in time order; two of them share second 1001 and differ in the next value,
    // 20 and 30.
    PutLogRecord(log, 1000, 10, 1, 1, 0x1000);
    PutLogRecord(log, 1001, 20, 1, 1, 0x1200);
    PutLogRecord(log, 1001, 30, 2, 0, 0x4001);  // filtered out of exports
    PutLogRecord(log, 1002, 40, 1, 2, 0x1003);
    PutLogRecord(log, 1003, 50, 1, 2, 0x5F00);
    return log;
}

void ArchiveSeeds(const std::string& root)
{
    CSeedFolder folder(root, "archive_file");
    const std::vector<int16_t> tone = ToneSamples(320, 440, 0);
    const Bytes sound = EncodeAdpcmBlock(tone.data(), static_cast<int>(tone.size()));
    // The carried key must stay first: frames.resize(1) below keeps just that element for the last
    // archive.
    std::vector<tagSeedFrame> frames = {
        {KIND_CARRIED_KEY, 1, 999, Video(1, true, 0, true, 999)},
        {KIND_VIDEO, 1, 1000, Video(1, true, 0, false, 1000)},
        {KIND_AUDIO, 1, 1000, sound},
        {KIND_VIDEO, 1, 1000, Video(1, false, 1, false, 1000)},
        {KIND_VIDEO, 2, 1001, Video(2, true, 0, false, 1001)},
        {KIND_TEXT, 1, 1001, {'C', 'A', 'R', 'D', ' ', '1', '2', 0}},
        {KIND_VIDEO, 1, 1002, Video(1, false, 2, false, 1002)},
        {KIND_VIDEO, 1, 1003, Video(1, true, 0, false, 1003)},
    };
    folder.Write("archive", BuildArchive(frames, LogArea(), true));
    // Same content with byteOrder 0, so the two files differ in how numbers are stored and not in
    // what they say.
    folder.Write("archive-little-endian", BuildArchive(frames, LogArea(), false));
    // An empty log gives logSize 0 and makes logOffset equal to streamKeyOffset.
    folder.Write("archive-no-log", BuildArchive(frames, {}, true));
    // What remains is not of KIND_VIDEO, so both video times in the header stay 0 while log, keys
    // and content words are still present.
    frames.resize(1);
    folder.Write("archive-carried-only", BuildArchive(frames, LogArea(), true));
}

void ArchiveServerSeeds(const std::string& root)
{
    CSeedFolder folder(root, "archive_server");
    // A play request as the client sends it, with the channels it asks for.
    uint8_t channels[] = {1, 2, 3, 4, 5};
    tagPBCtrlParm parm = {};
    parm.command = 2;
    parm.speed = 3;
    parm.windowStart = 1000;
    parm.windowEnd = 2000;
    parm.position = 0xFFFFFFFF;
    parm.flags = 1u << 30;
    parm.channelCount = 5;
    // parm holds just a pointer. The array stays in scope until the request has been marshalled
    // and freed, and channelCount must match its five elements.
    parm.channels = channels;
    tagDVrReqMsg* request = NewPlayCtrlMsg(parm);
    uint8_t buffer[kPBSendBufferSize];
    int offset = 0;
    const int n = MarshallPBMsg(buffer, offset, request);
    FreePBMsg(request);
    // Drops the message header, so the seed begins with the request body. The bytes are copied out
    // of buffer, which makes them independent of the freed request.
    const Bytes play(buffer + kNetMsgHeaderSize, buffer + n);
    // After the three parsers' view of the whole input, the builders take
    // from its start: the play request's values, the frames' channel, a
    // video, sound, text and log entry, a group of pictures, log slots, then
    // the replies' values.
    Bytes withTail = play;
    const Bytes tail = Pattern(900, 3);
    withTail.insert(withTail.end(), tail.begin(), tail.end());
    folder.Write("play-request", withTail);
    folder.Write("login-request", Pattern(32, 9));
    folder.Write("time-range", CWireBuilder().U32(1000).U32(2000).bytes());
    CWireBuilder entries;
    entries.Fill(0, 24).U8(0);  // a play request without channels
    entries.U8(1);              // channel 1
    // Writes 17 bytes of fields and then the payload, so a 64-byte entry takes 81 bytes. The same
    // size value feeds the length field and the pattern, which keeps them in step.
    auto entry = [&entries](uint32_t seconds, uint32_t micros, uint16_t size, uint8_t seed) {
        entries.U8(0).U8(1).U8(2).U32(0x10000).U32(seconds).U32(micros).U16(size).Bytes(Pattern(size, seed));
    };
    for (int i = 0; i < 4; ++i)
        entry(1000 + i, 250000, 64, uint8_t(i));
    // This byte is one less than the number of pictures, while the log slot byte further down is
    // the number itself.
    entries.U8(2);  // three pictures in the group
    // The three pictures share second 1000 and lie 40 ms apart, at 0, 40000 and 80000
    // microseconds.
    for (int i = 0; i < 3; ++i)
        entry(1000, i * 40000, 48, uint8_t(i + 8));
    entries.U8(2).Bytes(Pattern(2 * 16, 11)).U8(1);  // two log slots, the last block
    entries.Bytes(Pattern(96, 0x21));
    folder.Write("entries", entries.bytes());
}

void AdpcmSeeds(const std::string& root)
{
    CSeedFolder folder(root, "adpcm");
    CWireBuilder steps;
    // The input is a volume byte followed by steps: 0 brings a 16-bit length and that many sound
    // bytes, 1 brings a 16-bit number, 2 stands alone.
    steps.U8(kFullVolume / 2);
    for (int block = 0; block < 3; ++block) {
        // The last argument moves on by the block length, giving 0, 320 and 640, while the second
        // rises through 440, 660 and 880.
        const std::vector<int16_t> tone = ToneSamples(320, 440 + 220 * block, block * 320);
        const Bytes adpcm = EncodeAdpcmBlock(tone.data(), static_cast<int>(tone.size()));
        steps.U8(0).U16(static_cast<uint16_t>(adpcm.size())).Bytes(adpcm);
        steps.U8(1).U16(400);
    }
    steps.U8(2);
    const std::vector<int16_t> loud = ToneSamples(5200, 1000, 0);
    const Bytes long_block = EncodeAdpcmBlock(loud.data(), static_cast<int>(loud.size()));
    // The length field has 16 bits. A block over 65535 bytes would wrap in the cast and no longer
    // match the bytes after it.
    steps.U8(0).U16(static_cast<uint16_t>(long_block.size())).Bytes(long_block).U8(1).U16(20000);
    folder.Write("tone", steps.bytes());
    CWireBuilder full;
    full.U8(200);
    // Puts in 34 blocks of 40 bytes, 1360 in all, with no step 1 between them; the tone seed has
    // one after each block.
    for (int block = 0; block < 34; ++block)
        full.U8(0).U16(40).Bytes(Pattern(40, uint8_t(block)));
    full.U8(1).U16(3000);
    folder.Write("ring-full", full.bytes());
}

void OrdalisSeeds(const std::string& root)
{
    CSeedFolder folder(root, "ordalis");
    // Puts five bytes before the picture: width, height and less. They are given apart from the
    // encoded picture, so a seed can state a size the picture does not have.
    auto seed = [&](const char* name, uint16_t width, uint16_t height, uint8_t less, const Bytes& picture) {
        CWireBuilder b;
        b.U16(width).U16(height).U8(less).Bytes(picture);
        folder.Write(name, b.bytes());
    };
    Bytes gradient;
    // Makes 864 pixels of three bytes. The casts wrap: pixel 100 becomes 100, 44 (from 300) and
    // 155.
    for (int i = 0; i < 36 * 24; ++i) {
        gradient.push_back(static_cast<uint8_t>(i));
        gradient.push_back(static_cast<uint8_t>(i * 3));
        gradient.push_back(static_cast<uint8_t>(255 - i));
    }
    seed("picture", 36, 24, 0, EncodeOrdalisPicture(36, 24, gradient));
    seed("odd-width", 5, 3, 0, EncodeOrdalisSolid(5, 3, 200, 10, 10));
    seed("room-short", 5, 3, 2, EncodeOrdalisSolid(5, 3, 200, 10, 10));
    // States a width of 6 for a picture encoded 5 wide.
    seed("size-differs", 6, 3, 0, EncodeOrdalisSolid(5, 3, 1, 2, 3));
    Bytes cut = EncodeOrdalisSolid(8, 8, 9, 9, 9);
    // Loses just the final byte, so the damage shows at the very end of the picture data.
    cut.resize(cut.size() - 1);
    seed("truncated", 8, 8, 0, cut);
}

}  // namespace

// Stands outside the anonymous namespace, so unlike the other seed functions here it has external
// linkage.
void EventRecordSeeds(const std::string& root)
{
    CSeedFolder folder(root, "event_records");
    // Log blocks: a selector byte 0, then 16-byte big-endian records.
    auto record = [](Bytes& b, uint32_t seconds, uint16_t ms, uint16_t extra, uint8_t channel, uint32_t code) {
        // Numbers go out high byte first: 999 ms becomes 03 E7 and code 0x1003 becomes 00 00 10
        // 03. The channel takes the last byte of the third word.
        const uint8_t r[16] = {uint8_t(seconds >> 24), uint8_t(seconds >> 16), uint8_t(seconds >> 8), uint8_t(seconds),
                               uint8_t(ms >> 8),       uint8_t(ms),           uint8_t(extra >> 8),   uint8_t(extra),
                               0,                      1,                     0,                     channel,
                               uint8_t(code >> 24),    uint8_t(code >> 16),   uint8_t(code >> 8),    uint8_t(code)};
        b.insert(b.end(), r, r + 16);
    };
    Bytes block = {0};
    record(block, 1709294400, 250, 0, 1, 0x1003);
    // Code 0x10000 needs more than 16 bits and 255 is the largest value the channel byte holds.
    record(block, 1709294401, 0, 0, 255, 0x10000);
    record(block, 1709294402, 999, 0, 2, 0x6000);
    folder.Write("three-records", block);
    Bytes broken = {0};
    record(broken, 1709294400, 0, 0, 1, 0x1001);
    // The middle record is the one with a non-zero extra. A regular record follows it, so stopping
    // here and reading on give different results.
    record(broken, 1709294401, 0, 8, 1, 0x1002);
    record(broken, 1709294402, 0, 0, 1, 0x1003);
    folder.Write("break-after-one", broken);
    // Must come after three-records is written, since block is reused: 49 bytes grow to 50, and
    // the fourth record has one byte of its 16.
    block.push_back(0x55);  // a record cut short
    folder.Write("cut-record", block);
    // Text frames: a selector byte 1, then the frame's bytes.
    folder.Write("text-lines", {1, 'A', '\r', '\n', 'B', 0});
    // Has no closing zero byte, unlike text-lines, so the frame's length alone marks the end.
    folder.Write("text-plain", {1, 'T', 'O', 'T', 'A', 'L', ' ', '9', '.', '5', '0'});
    // Parentheses are needed for a count and a fill value; the first byte is then replaced by the
    // selector, leaving 3000 characters.
    Bytes longText(1 + 3000, 'x');
    longText[0] = 1;
    folder.Write("text-long", longText);
}

void WriteMediaSeeds(const std::string& root)
{
    EventRecordSeeds(root);
    OrdalisSeeds(root);
    ArchiveSeeds(root);
    ArchiveServerSeeds(root);
    AdpcmSeeds(root);
}
