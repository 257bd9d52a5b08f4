// Seeds of the wire targets: settings replies, discovery, the recorder
// stream and replies, the camera stream, the registration server.
#include "FuzzSeeds.h"

#include "brimlet/PBProtocol.h"
#include "moravel/media/ArchiveProtocol.h"
#include "orbisk/DeviceCodec.h"
#include "orbisk/NlxProtocol.h"
#include "peers/DiscoveryAnswer.h"
#include "peers/WireBuilder.h"
#include "protocol/CfgProtocol.h"
#include "protocol/DiscoveryRecords.h"
#include "protocol/WireFormat.h"
#include "solvik/DVrProtocol.h"
#include "tessaly/pages/connectivity/SerialRecords.h"
#include "tessaly/pages/system/SystemRecords.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds byte streams of the wire protocols and writes them as named seed files, in folders that
// belong to one fuzz target each. WriteWireSeeds runs the seven seed functions, which share no
// state. Bodies are mostly put together with CWireBuilder or Pattern, framed by Message, chained
// by Join where a target reads a stream, and given leading selector bytes by Prefixed. Many bodies
// state their own counts and lengths by hand, so the number of items written after them has to be
// changed together with them.
Bytes Message(uint16_t code, uint16_t status, const Bytes& body)
{
    return CWireBuilder::Message(code, status, body);
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    // Parts follow each other in argument order with nothing between them, so a reader has to find
    // each message's end from the message itself.
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::string Hex(uint16_t code)
{
    // A 16-bit value prints as four digits at most, so with its closing zero it fits. Small codes
    // are padded to four digits, which keeps file names of one width.
    char text[8];
    std::snprintf(text, sizeof(text), "%04x", code);
    return text;
}

// ---- settings replies -------------------------------------------------------

// Fixed reply bodies: every length a layout reads differently.
struct tagFixedReply {
    uint16_t code;
    // An initializer_list refers to its elements and does not own them. The constant table below
    // keeps them alive for the whole run; copying a row would not copy its lengths.
    std::initializer_list<size_t> lengths;
};
// A row gives one seed per length: 0x1708 with 17, 21 and 53 yields the files 1708-17, 1708-21 and
// 1708-53.
const tagFixedReply kFixedReplies[] = {
    {0x1101, {146}},      {0x1111, {150}},      {0x1104, {152, 154}}, {0x1108, {8}},       {0x110A, {5}},
    {0x110C, {9}},        {0x110D, {27, 28}},   {0x1110, {20}},       {0x1201, {170}},     {0x1203, {210}},
    {0x1207, {8}},        {0x1209, {4}},        {0x1301, {112, 114}}, {0x1303, {388}},     {0x1305, {4}},
    {0x130C, {12}},       {0x130E, {12, 72}},   {0x1312, {16}},       {0x1314, {11}},      {0x1316, {16}},
    {0x1318, {1}},        {0x131A, {193}},      {0x131C, {34}},       {0x131E, {1281}},    {0x1320, {259}},
    {0x1322, {1}},        {0x1338, {65}},       {0x1340, {224}},      {0x1342, {2}},       {0x1344, {24}},
    {0x1348, {5}},        {0x134A, {4}},        {0x1403, {3}},        {0x1404, {42}},      {0x1406, {237, 238}},
    {0x1408, {8}},        {0x1501, {160}},      {0x1601, {8}},        {0x1701, {164, 184}}, {0x1703, {8}},
    {0x1706, {24}},       {0x1708, {17, 21, 53}}, {0x170A, {36, 72}}, {0x170C, {80}},      {0x170E, {15}},
    {0x1710, {29}},       {0x1712, {29}},       {0x1714, {29}},       {0x1716, {11}},      {0x1718, {44}},
    {0x171A, {36}},       {0x1801, {16}},       {0x1A01, {8}},        {0x1A03, {8}},       {0x1B01, {4, 8}},
    {0x1B07, {132}},      {0x1C01, {4}},        {0x1D05, {4}},        {0x1D07, {12}},      {0x1E01, {4}},
};

void CfgReplySeeds(const std::string& root)
{
    CSeedFolder folder(root, "cfg_reply");
    for (const tagFixedReply& reply : kFixedReplies) {
        for (size_t length : reply.lengths) {
            // The pattern seed is the low byte of the code, 0x04 for 0x1104, so seeds of one code
            // and different lengths start from the same value.
            Bytes body = Pattern(length, static_cast<uint8_t>(reply.code));
            // The text is exactly ten characters and goes in without a closing zero; the length
            // check keeps the copy inside the body.
            if (reply.code == 0x1344 && length >= 10)
                std::memcpy(body.data(), "`3fa1`0041", 10);  // a double-byte character and an escaped 'A'
            folder.Write(Hex(reply.code) + "-" + std::to_string(length), Prefixed({1}, Message(reply.code, 0, body)));
        }
    }
    // Replies with lists whose counts the body announces.
    CWireBuilder zones, flags, users, bytes, narrow, narrowWord, wide, wideWord, language, cameras, recZones,
        generic, streams, words, data, log;
    // The two items are split over two runs: both 64-byte parts come first, then both 15-byte
    // parts.
    zones.U32(2).Bytes(Pattern(2 * 64, 1)).Bytes(Pattern(2 * 15, 2));
    flags.U32(3).U8(1).U8(0).U8(1);
    users.U32(2).Bytes(Pattern(2 * 44, 3));
    bytes.U8(9).U32(5).Bytes(Pattern(5, 4));
    // Counts are nested: two groups, the first with one item (north, 1), the second with two
    // (south, 2 and east, 3). narrowWord has one group of two items, each with a further 32-bit
    // value.
    narrow.U8(2).U8(1).Text("north", 24).U8(1).U8(2).Text("south", 24).U8(2).Text("east", 24).U8(3);
    narrowWord.U8(1).U8(2).Text("door", 24).U8(1).U32(7).Text("gate", 24).U8(2).U32(8);
    // The two leading numbers multiply to the number of cells: 2 by 2 needs the four written
    // below, and 1 by 2 in wideWord needs two.
    wide.U32(2).U32(2);
    wideWord.U32(1).U32(2);
    for (int i = 0; i < 4; ++i)
        wide.U32(i).Text("cell", 24);
    for (int i = 0; i < 2; ++i)
        wideWord.U32(i).U32(100 + i).Text("relay", 24);
    // The count of 3 matches three 32-byte names; the middle one is made of escaped double-byte
    // characters.
    language.U32(1).U8(3).Text("English", 32).Text("`3fa1`3fa2", 32).Text("Deutsch", 32);
    cameras.Bytes(Pattern(60, 5)).U8(2).Text("Lobby", 32).Text("Yard", 32);
    // Four counts, 1, 0, 2 and 1, are each followed by that many 16-byte pieces, so an empty group
    // sits between filled ones. Three more bytes close the body.
    recZones.U8(1).Bytes(Pattern(16, 6)).U8(0).U8(2).Bytes(Pattern(32, 7)).U8(1).Bytes(Pattern(16, 8)).Bytes(
        Pattern(3, 9));
    generic.U16(6).Bytes(Pattern(6, 10));
    streams.U32(1).Bytes(Pattern(240, 11)).U32(1).U32(2);
    words.U32(3).U32(1).U32(2).U32(3);
    // The 4 is the length of the bytes that follow; 77 is a separate value before it.
    data.U32(77).U32(4).Bytes(Pattern(4, 12));
    // Three records of 16 bytes, a 32-bit number and 12 bytes each. The middle one has 0xFFFFFFFF
    // and zeros, with an ordinary record after it.
    log.U32(3).U32(1).Bytes(Pattern(12, 13)).U32(0xFFFFFFFF).Fill(0, 12).U32(3).Bytes(Pattern(12, 14));
    // The table holds pointers to the local builders, so it can be used only while they are in
    // scope, and they must be filled before the loop reads them.
    const std::pair<uint16_t, const CWireBuilder*> lists[] = {
        {0x110F, &zones},  {0x1112, &flags},    {0x1205, &users},   {0x1310, &bytes},   {0x1324, &narrow},
        {0x1326, &narrowWord}, {0x1331, &wide}, {0x1333, &wideWord}, {0x1346, &language}, {0x1401, &cameras},
        {0x1705, &recZones}, {0x1B06, &generic}, {0x1D03, &streams}, {0x1E03, &words},   {0x1E05, &data},
        {0x1E07, &log},
    };
    for (const auto& list : lists)
        folder.Write(Hex(list.first) + "-list", Prefixed({0}, Message(list.first, 0, list.second->bytes())));
    // A refusal without a body, and a reply cut short by the connection's end.
    folder.Write("refused", Prefixed({0}, Message(0x1104, ERR_PASSWORD, {})));
    // The body alone has 1281 bytes, so keeping 600 ends the seed in the middle of a body that was
    // framed at full length.
    Bytes cut = Message(0x131E, 0, Pattern(1281, 15));
    cut.resize(600);
    folder.Write("cut", Prefixed({0}, cut));
}

// ---- discovery --------------------------------------------------------------

void DiscoverySeeds(const std::string& root)
{
    CSeedFolder folder(root, "discovery");
    tagDiscoveryAnswerSpec plain;
    folder.Write("answer", BuildDiscoveryAnswer(plain));
    tagDiscoveryAnswerSpec port;
    port.code = RES_DISCOVERY_PORT;
    port.model = "MORRIX";
    folder.Write("answer-port", BuildDiscoveryAnswer(port));
    // Variants start as copies of an earlier spec and change one field, so a change to plain or
    // port carries over to the specs copied from it.
    tagDiscoveryAnswerSpec refused = plain;
    refused.status = 0xF301;
    folder.Write("refused", BuildDiscoveryAnswer(refused));
    tagDiscoveryAnswerSpec cut = port;
    cut.cut = 10;
    folder.Write("cut", BuildDiscoveryAnswer(cut));
    tagDiscoveryAnswerSpec longer = plain;
    longer.length = 400;
    folder.Write("long-length", BuildDiscoveryAnswer(longer));
    folder.Write("change-ip", Message(RES_CHANGE_IP, 0, {}));
    // The code of a reply is the request's code plus kCfgReplyOffset; the body is two 32-bit port
    // numbers.
    folder.Write("port-query", Message(REQ_GET_SERVICE_PORTS + kCfgReplyOffset, 0, CWireBuilder().U32(8016).U32(8017).bytes()));
    // Our own requests as another copy of the program would send them.
    uint8_t buffer[128];
    int offset = 0;
    const int n = EncodeDeviceRequest(buffer, sizeof(buffer), offset, *NewDiscoveryRequest());
    // Takes just the n encoded bytes; the rest of the 128-byte buffer was never set.
    folder.Write("request", Bytes(buffer, buffer + n));
    folder.Write("hand-built-request", Bytes(kHandBuiltDiscoveryRequest, kHandBuiltDiscoveryRequest + kDiscoveryRequestSize));
}

// ---- recorder stream and replies --------------------------------------------

tagARCHIVEINDEX VideoEntry(int channel, uint32_t seconds, uint32_t size, bool key)
{
    // Fields not set below, offset among them, stay 0. The caller passes the size, which has to be
    // the length of the payload sent with this entry.
    tagARCHIVEINDEX e = {};
    e.streamKey = MakeStreamKey(KIND_VIDEO, 0, channel);
    e.attrA = 1;
    e.attrB = 2;
    e.keyFrame = key ? 1 : 0;
    e.seconds = seconds;
    e.micros = 250000;
    e.headerWord = 0x00010000;
    e.size = size;
    return e;
}

// A video payload: no integrity tag, then the three picture words.
Bytes VideoPayload(size_t n, uint8_t seed, bool key)
{
    Bytes p = Pattern(n, seed);
    // The check keeps the writes to bytes 0 to 3 and 16 in range; a payload under 20 bytes stays
    // plain pattern. Byte 16 is what sets a key picture (0x00) apart from another (0x40).
    if (n >= 20) {
        std::memset(p.data(), 0xFF, 4);
        p[16] = key ? 0x00 : 0x40;
    }
    return p;
}

Bytes ContentBody(uint16_t first, std::initializer_list<uint16_t> keys, size_t words)
{
    CWireBuilder b;
    b.U16(first).U16(static_cast<uint16_t>(keys.size()));
    int i = 0;
    for (uint16_t key : keys) {
        // Keys at odd positions get a length of 3 and three bytes, the others a length of 0. With
        // four keys the lengths run 0, 3, 0, 3, so both forms occur in turn.
        b.U16(key).U16(i % 2 ? 3 : 0);
        if (i % 2)
            b.Bytes(Pattern(3, static_cast<uint8_t>(i)));
        ++i;
    }
    // The words count up from 0x1200, so 64 of them end at 0x123F. Their number is not written in
    // the body, unlike the number of keys.
    for (size_t w = 0; w < words; ++w)
        b.U32(0x1200 + static_cast<uint32_t>(w));
    return b.bytes();
}

Bytes PtzInfoBody()
{
    CWireBuilder b;
    // Two counted lists: two names with a byte each, then one name with a byte and an extra 32-bit
    // word. The body is used framed in the ptz stream and bare in the ptz-info reply.
    b.U8(2).Text("Home", 24).U8(1).Text("Door", 24).U8(2);
    b.U8(1).Text("Scan", 24).U8(3).U32(0x10);
    return b.bytes();
}

void RecorderSeeds(const std::string& root)
{
    const Bytes key = VideoPayload(600, 1, true), inter = VideoPayload(300, 2, false);
    // Sizes come from the payload vectors, 600 and 300 bytes, so entry and payload cannot drift
    // apart when a length above is changed.
    const tagARCHIVEINDEX keyEntry = VideoEntry(1, 1000, static_cast<uint32_t>(key.size()), true);
    const tagARCHIVEINDEX interEntry = VideoEntry(1, 1000, static_cast<uint32_t>(inter.size()), false);
    const tagARCHIVEINDEX gop[] = {keyEntry, interEntry};
    // Runs parallel to gop: the same index must mean the same picture. The pointers lead into key
    // and inter, which must not be resized while the pointers are used.
    const uint8_t* const payloads[] = {key.data(), inter.data()};
    tagARCHIVEINDEX audio = {};
    audio.streamKey = MakeStreamKey(KIND_AUDIO, 0, 1);
    audio.seconds = 1000;
    audio.size = 164;
    const Bytes sound = Pattern(audio.size, 3);
    // Copied from the sound entry, so it keeps second 1000; key and size are then replaced. The
    // size of 12 must match caption, nine characters and three zero bytes.
    tagARCHIVEINDEX text = audio;
    text.streamKey = MakeStreamKey(KIND_TEXT, 0, 2);
    text.size = 12;
    const Bytes caption = {'C', 'A', 'R', 'D', ' ', '4', '7', '1', '1', 0, 0, 0};
    uint8_t slots[3 * kLogRecordSize];
    // Encodes the records side by side in one buffer, as the log block builder takes them; the
    // middle one has a different event code.
    for (int i = 0; i < 3; ++i) {
        tagLOGRECORD r = {};
        r.seconds = 1000 + i;
        r.eventCode = i == 1 ? 0x1200 : 0x1000;
        r.channel = 1;
        EncodeLogRecord(r, slots + i * kLogRecordSize);
    }

    CSeedFolder stream(root, "recorder_stream");
    // The message with an error status comes last, so the messages before it are reached even if
    // reading ends there.
    const Bytes live = Join({Message(ReplyOf(REQ_LIVE_LOGIN), 0, {}), Message(ReplyOf(REQ_ADD_SERVICE), 0, {}),
                             BuildVideoFrameMessage(keyEntry, key.data()), BuildOtherFrameMessage(audio, sound.data()),
                             BuildOtherFrameMessage(text, caption.data()),
                             Message(ReplyOf(REQ_RELAY), 0, CWireBuilder().U32(5).bytes()),
                             Message(ReplyOf(0x2009), 0, CWireBuilder().U32(1).bytes()),
                             Message(REQ_FRAME, 0xF307, {})});
    const uint16_t keys[] = {keyEntry.streamKey, audio.streamKey};
    const std::vector<uint32_t> table(kContentListWords, 0x1000);
    // Follows a playback session: login, version, disk and content replies come before the frames,
    // and the log request's "no data" status closes it.
    const Bytes playback = Join({BuildLoginReply(true, 24, 1), BuildVersionReply(),
                                 BuildDiskStatusReply({5000000, 1000, 2000, 0, 40, 24, 1}),
                                 BuildContentListReply(1, keys, 2, table.data(), table.size()),
                                 BuildGopListMessage(gop, payloads, 2), BuildVideoFrameMessage(interEntry, inter.data()),
                                 BuildOtherFrameMessage(audio, sound.data()), BuildLogBlockMessage(slots, 3, true),
                                 BuildPositionMessage(kStatusPosition, 1000, 1),
                                 Message(ReplyOf(REQ_PB_REGIONSIZE), 0, CWireBuilder().U32(4).U32(9).bytes()),
                                 Message(ReplyOf(REQ_PB_LOG), kStatusNoData, {})});
    stream.Write("live", Prefixed({0, 0}, live));
    stream.Write("live-callback", Prefixed({3, 4}, live));
    stream.Write("live-posts-fail", Prefixed({0, 8}, live));
    stream.Write("playback", Prefixed({1, 1}, playback));
    // Going by the seeds around it, the second leading byte combines a stream kind in its low two
    // bits (0 live, 1 playback, 2 archive player, 3 ptz) with 4 for callback and 8 for failing
    // posts. This one is 13.
    stream.Write("playback-callback-posts-fail", Prefixed({0, 1 | 4 | 8}, playback));
    stream.Write("archive-player", Prefixed({2, 2}, playback));
    brimlet::tagLocalDiskStatus local = {};
    local.fileSize = 123456789;
    local.firstTime = 1000;
    local.firstMicros = 5;
    local.lastTime = 2000;
    local.entryCount = 40;
    local.timeZone = 24;
    stream.Write("archive-player-disk-status", Prefixed({0, 2}, brimlet::BuildLocalDiskStatusReply(local)));
    stream.Write("ptz", Prefixed({0, 3}, Join({Message(ReplyOf(REQ_PTZ_INFO), 0, PtzInfoBody()),
                                               Message(ReplyOf(REQ_PTZ_PRESET), 0, {})})));

    CSeedFolder replies(root, "recorder_replies");
    replies.Write("login", CWireBuilder().U16(24).U16(1).bytes());
    const Bytes version = BuildVersionReply();
    // This folder's seeds hold reply bodies alone, so the message header is cut off; the disk
    // status below is treated the same way.
    replies.Write("version", Bytes(version.begin() + kNetMsgHeaderSize, version.end()));
    const Bytes disk = BuildDiskStatusReply({5000000, 1000, 2000, 0, 40, 24, 1});
    replies.Write("disk-status", Bytes(disk.begin() + kNetMsgHeaderSize, disk.end()));
    replies.Write("disk-status-micros", Pattern(36, 4));
    replies.Write("content-list", ContentBody(4, {0x0C01, 0x0C02, 0x0401, 0x1C00}, kEventCodeCount));
    // Two keys and 64 words, against four keys and kEventCodeCount words above, give the shorter
    // form of the list.
    replies.Write("content-list-player", ContentBody(4, {0x0C01, 0x0401}, 64));
    replies.Write("ptz-info", PtzInfoBody());
    replies.Write("two-words", CWireBuilder().U32(1000).U32(1).bytes());
}

// ---- camera stream ----------------------------------------------------------

void CameraSeeds(const std::string& root)
{
    CSeedFolder folder(root, "cam_codec");
    CWireBuilder frame, ptz, chinfo, version;
    // The leading 32 is the number of head bytes after it: 4 + 1 + 1 + 2 + 4 + 16 + 4. The 100
    // near the end is the length of the fill that follows, so both change with the layout.
    frame.U16(32).U32(0).U8(1).U8(2).U16(0).U8(3).U8(0).U8(0).U8(4).U32(5).U32(0).U32(0).U32(100).U16(0).U16(6);
    frame.Fill(0x08, 100);
    ptz.U32(1).U32(7).Text("p", 24).U32(1).U32(1).U32(2).Text("e", 24);
    // The number 6 announces the six bytes after it.
    chinfo.U16(6).Fill(1, 6);
    version.Text("QN7 1.2", 32).Text("2.0.5", 32);
    folder.Write("frame", Prefixed({63}, Message(0x2202, 0, frame.bytes())));
    // Two equal frames stand back to back, so the second is found only if the first one's length
    // is read correctly.
    folder.Write("frames-cut", Prefixed({5}, Join({Message(0x2202, 0, frame.bytes()), Message(0x2202, 0, frame.bytes())})));
    folder.Write("ptz-info", Prefixed({7}, Message(0x2117, 0, ptz.bytes())));
    folder.Write("channel-info", Prefixed({9}, Message(0x2106, 0, chinfo.bytes())));
    folder.Write("version", Prefixed({31}, Message(0x2101, 0, version.bytes())));
    folder.Write("word", Prefixed({11}, Message(0x2108, 0, CWireBuilder().U32(1).bytes())));
}

// ---- registration server ----------------------------------------------------

void NlxSeeds(const std::string& root)
{
    CSeedFolder folder(root, "nlx");
    // An answer as a server sends it: a masked head and masked records.
    for (uint32_t count : {0u, 1u, 3u}) {
        uint8_t head[kNlxHeadSize] = {};
        int at = 0;
        PutLE32(head, at, kNlxMark);
        PutLE32(head, at, kNlxModelRecorderTree << 16);
        PutLE32(head, at, kNlxMark);
        head[at++] = kNlxKindSearch;
        head[at++] = 0;
        // Steps over two bytes that stay zero from the initializer. Three 32-bit words and these
        // four bytes put the next field at offset 16.
        at += 2;
        PutLE32(head, at, NLX_FIELD_IDENTIFIER);
        // The length of all records together: 0 for the empty answer, three times kNlxRecordSize
        // for the largest.
        PutLE32(head, at, count * kNlxRecordSize);
        PutLE32(head, at, count + 2);
        PutLE32(head, at, 0);
        PutLE32(head, at, count);
        const uint8_t mask = static_cast<uint8_t>(0x5A + count);
        // Masking has to wait until the head is complete, since a field written afterwards would
        // stay plain among masked bytes. The mask is 0x5A, 0x5B or 0x5D for 0, 1 or 3 records.
        MaskNlxMessage(head, sizeof(head), mask);
        Bytes answer(head, head + sizeof(head));
        for (uint32_t i = 0; i < count; ++i) {
            // The field widths add up to 580 bytes. That sum has to equal kNlxRecordSize, from
            // which the head's length was worked out.
            CWireBuilder r;
            r.Text("site-" + std::to_string(i), 68).Text("TELVA", 16).Text("c", 128).Text("Gate " + std::to_string(i), 256);
            // The index completes the last pair of the hardware address, as in 50 or 51, which
            // works while it has one digit.
            r.Text("SN00" + std::to_string(i), 32).Text("00:1a:2b:3c:4d:5" + std::to_string(i), 24);
            r.Text("10.0.0." + std::to_string(10 + i), 24).LE32(1).LE32(2).LE32(3).LE32(4).Text("", 16);
            Bytes record = r.bytes();
            // Each record is masked on its own with the same value as the head, before it joins
            // the answer.
            XorNlxBytes(record.data(), record.size(), mask);
            answer.insert(answer.end(), record.begin(), record.end());
        }
        folder.Write("answer-" + std::to_string(count), Prefixed({static_cast<uint8_t>(count & 1)}, answer));
    }
    // Our own requests, both transports.
    tagNlxRecord query = {};
    std::strcpy(query.identifier, "site-1");
    std::strcpy(query.serial, "SN001");
    std::strcpy(query.macText, "00:1a:2b:3c:4d:5e");
    for (NlxTransport transport : {NlxTransport::Ftp, NlxTransport::Udp}) {
        // One buffer size, that of the Ftp body, serves both transports; n then tells how much of
        // it the request filled.
        uint8_t out[kNlxHeadSize + kNlxFtpBodySize];
        const int n = BuildNlxRequest(out, sizeof(out), transport, kNlxUdpModelWord, query, 0, kNlxFtpBatch, 0x33);
        folder.Write(transport == NlxTransport::Ftp ? "request-ftp" : "request-udp",
                     Prefixed({static_cast<uint8_t>(transport == NlxTransport::Ftp ? 1 : 3)}, Bytes(out, out + n)));
    }
}

// The Connectivity page's serial records: a selector byte (0 device list,
// 1 settings, 2 initial command), then the reply body.
void SerialRecordSeeds(const std::string& root)
{
    CSeedFolder folder(root, "serial_records");
    // Appends a kind byte and a name field of fixed width. Short names are filled with zeros; a
    // name longer than the field is clipped and then has no closing zero.
    auto entry = [](Bytes& b, uint8_t kind, const std::string& name) {
        b.push_back(kind);
        Bytes field(kSerialNameSize, 0);
        std::memcpy(field.data(), name.data(), std::min(name.size(), field.size()));
        b.insert(b.end(), field.begin(), field.end());
    };
    // The third byte is the number of entries, so it has to follow the four calls below.
    Bytes list = {0, 0, 4};
    entry(list, 0, "none");
    entry(list, 1, "modem");
    entry(list, 2, "pos-a");
    entry(list, 2, "pos-b");
    folder.Write("device-list", list);
    Bytes cut = list;
    // Announces 200 entries while the data ends seven bytes short of four, so count and length
    // disagree in the same seed.
    cut[2] = 200;
    cut.resize(cut.size() - 7);
    folder.Write("device-list-cut", cut);
    Bytes bad = {0, 0, 2};
    entry(bad, 1, "modem");
    // Kind 5 lies outside the 0 to 2 used in the other lists. It comes second, so a regular entry
    // is read before it.
    entry(bad, 5, "odd");
    folder.Write("device-list-bad-kind", bad);
    tagSerialPortParm parm{};
    parm.device = 1;
    parm.valueA = 0x1234;
    parm.parity = 2;
    parm.stopBits = 2;
    parm.dataBits = 2;
    parm.baudRate = 6;
    const std::vector<uint8_t> written = EncodeSerialPort(parm);
    // Leaves out the first and last byte of the encoded settings, so what follows the selector is
    // the part between them.
    folder.Write("settings", Prefixed({1}, Bytes(written.begin() + 1, written.end() - 1)));
    folder.Write("settings-short", {1, 2, 0, 7});
    folder.Write("command", Prefixed({2}, Bytes{'A', 'T', '&', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Contains no zero byte, while the command before it is filled up with zeros after its four
    // characters.
    folder.Write("command-full", Prefixed({2}, Bytes(25, 'A')));
}

// The System Settings page's generic bodies: a text device record as the
// page writes it (less its device byte), short and long ones, and audio
// channels of one to five entries.
void SystemRecordSeeds(const std::string& root)
{
    CSeedFolder folder(root, "system_records");
    tagTextDeviceParm text{};
    text.flags = kTextRecording | kTextOneCamera;
    text.cameraIndex = 2;
    // Copies three characters without a closing zero; text was cleared above, so the rest of the
    // field is zero. The delimiter is filled the same way.
    std::memcpy(text.header1, "STX", 3);
    std::memcpy(text.delimiter, "0d0a", 4);
    text.timeout = 500;
    text.lines = 2;
    const Bytes written = EncodeTextDevice(text);
    const Bytes body(written.begin() + 1, written.end());
    folder.Write("text-whole", Prefixed({0}, body));
    // Needs a body of at least 40 bytes, which the encoded record must provide; the cut keeps its
    // front part.
    folder.Write("text-short", Prefixed({0}, Bytes(body.begin(), body.begin() + 40)));
    folder.Write("text-long", Prefixed({0}, Pattern(200, 3)));
    // The last entry has nothing but its fourth value set, which puts an almost empty period after
    // three filled ones.
    tagAudioEntry entries[kAudioPeriods] = {{0, 0x1000, 5, 0}, {0, 0x3000, 12, 1}, {0, 0x1001, 9, 0}, {0, 0, 0, 7}};
    const Bytes audio = EncodeAudioChannel(1, entries);
    folder.Write("audio-four", Prefixed({1}, Bytes(audio.begin() + 1, audio.end())));
    // Skips the leading byte and keeps the next four, the size of one entry.
    folder.Write("audio-one", Prefixed({1}, Bytes(audio.begin() + 1, audio.begin() + 5)));
    // Five entries of four bytes make 20, so the 21 bytes here leave one over.
    folder.Write("audio-five", Prefixed({1}, Pattern(21, 9)));
}

}  // namespace

void WriteWireSeeds(const std::string& root)
{
    CfgReplySeeds(root);
    DiscoverySeeds(root);
    RecorderSeeds(root);
    CameraSeeds(root);
    NlxSeeds(root);
    SerialRecordSeeds(root);
    SystemRecordSeeds(root);
}
