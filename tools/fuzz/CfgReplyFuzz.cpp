// Settings replies: one reply message through DecodeCfgReply, whatever its
// code. Lists must fit the body they came in, every block the decoder hangs
// on the record must be as long as its count says and goes through
// FreeCfgReply; a reply laid out as a request is encoded again and must give
// the bytes it was read from. Then the recorders' text escape both ways.
//
// Input: one byte (bit 0: the device speaks protocol revision 22), the reply
// message as received (header and body, possibly cut short).
#include "FuzzSupport.h"

#include "protocol/CfgProtocol.h"
#include "protocol/DbcsText.h"
#include "protocol/WireFormat.h"

#include <algorithm>

namespace {

// Replies read with the layout of a request the program sends; the record
// is the same, so encoding the request gives the reply's body bytes back.
// (Texts escaped on the wire and lists whose items the reply keeps in fewer
// bits are left out: their round trip is lossy by design.)
struct tagLayoutPair {
    uint16_t reply;
    uint16_t request;
};
const tagLayoutPair kSameLayout[] = {
    {0x1108, 0x0107}, {0x110D, 0x010E}, {0x1110, 0x0111}, {0x1201, 0x0202}, {0x1203, 0x0204},
    {0x1207, 0x0208}, {0x1209, 0x020A}, {0x1301, 0x0302}, {0x1303, 0x0304}, {0x1305, 0x0306},
    {0x130C, 0x030D}, {0x130E, 0x030F}, {0x1312, 0x0313}, {0x1314, 0x0315}, {0x1316, 0x0317},
    {0x1318, 0x0319}, {0x131A, 0x031B}, {0x131C, 0x031D}, {0x131E, 0x031F}, {0x1320, 0x0321},
    {0x1322, 0x0323}, {0x1324, 0x0325}, {0x1326, 0x0327}, {0x1338, 0x0339}, {0x1340, 0x0341},
    {0x1342, 0x0343}, {0x1346, 0x0347}, {0x1348, 0x0349}, {0x134A, 0x034B}, {0x1408, 0x0409},
    {0x1501, 0x0502}, {0x1601, 0x0602}, {0x1701, 0x0702}, {0x1703, 0x0704}, {0x170A, 0x070B},
    {0x170C, 0x070D}, {0x170E, 0x070F}, {0x1710, 0x0711}, {0x1712, 0x0713}, {0x1714, 0x0715},
    {0x1716, 0x0717}, {0x1718, 0x0719}, {0x1B01, 0x0B02}, {0x1B07, 0x0B08}, {0x1C01, 0x0C02},
    {0x1D05, 0x0D06}, {0x1D07, 0x0D08}, {0x1E01, 0x0E02},
};

// A list of `count` items of `each` bytes after `head` bytes lies in the body.
bool Fits(uint64_t count, uint64_t head, uint64_t each, uint64_t body)
{
    return count == 0 || head + count * each <= body;
}

void CheckLists(const tagCfgReply& reply, uint64_t body)
{
    const tagCfgReplyPayload& p = reply.parm;
    switch (reply.code) {
    case 0x110F:
        FUZZ_CHECK(Fits(p.timeZoneList.count, 4, kTimeZoneNameSize + kTimeZoneRuleSize, body));
        FuzzTouch(p.timeZoneList.names, size_t(p.timeZoneList.count) * kTimeZoneNameSize);
        FuzzTouch(p.timeZoneList.rules, size_t(p.timeZoneList.count) * kTimeZoneRuleSize);
        break;
    case 0x1112:
        FUZZ_CHECK(p.timeZoneFlags.count <= kMaxTimeZoneFlags);
        break;
    case 0x1205:
        FUZZ_CHECK(Fits(p.remoteUsers.count, 4, sizeof(tagRemoteUserEntry), body));
        FuzzTouch(p.remoteUsers.entries, p.remoteUsers.count * sizeof(tagRemoteUserEntry));
        break;
    case 0x1310:
        FUZZ_CHECK(Fits(p.c0310.word, 5, 1, body));
        FuzzTouch(p.c0310.bytes, p.c0310.word);
        break;
    case 0x1324:
    case 0x1326:
    case 0x1331:
    case 0x1333: {
        const tagCfgGroupList& list = p.groups;
        const bool narrow = reply.code == 0x1324 || reply.code == 0x1326;
        uint32_t sum = 0;
        for (int g = 0; g < list.groupCount; ++g)
            sum += list.groupSizes[g];
        FUZZ_CHECK(sum == list.totalEntries);
        if (!narrow)
            FUZZ_CHECK(list.groupCount == 0 || list.totalEntries == uint32_t(list.groupCount) * list.groupSizes[0]);
        FUZZ_CHECK(Fits(list.totalEntries, 0, 25, body));
        FuzzTouch(list.entries, list.totalEntries * sizeof(tagCfgGroupEntry));
        break;
    }
    case 0x1346:
        FUZZ_CHECK(p.language.count <= kMaxLanguages);
        FUZZ_CHECK(Fits(p.language.count, 5, sizeof(p.language.names[0]), body));
        break;
    case 0x1401:
        FUZZ_CHECK(Fits(p.cameraList.count, 61, sizeof(p.cameraList.names[0]), body));
        break;
    case 0x1705:
        for (int i = 0; i < 4; ++i) {
            FUZZ_CHECK(Fits(p.recZones.counts[i], 1, kRecZoneSetSize, body));
            FuzzTouch(p.recZones.lists[i], size_t(p.recZones.counts[i]) * kRecZoneSetSize);
        }
        if (p.recZones.extra)
            FuzzTouch(p.recZones.extra, size_t(p.recZones.counts[3]) * 3);
        break;
    case 0x1B06:
        FUZZ_CHECK(Fits(p.generic.length, 2, 1, body));
        FuzzTouch(p.generic.body, p.generic.length);
        break;
    case 0x1D03:
        FUZZ_CHECK(Fits(p.streamServer.count, 4, sizeof(tagStreamServerEntry), body));
        FuzzTouch(p.streamServer.entries, p.streamServer.count * sizeof(tagStreamServerEntry));
        break;
    case 0x1E03:
        FUZZ_CHECK(Fits(p.wordList.count, 4, 4, body));
        FuzzTouch(p.wordList.words, size_t(p.wordList.count) * 4);
        break;
    case 0x1E05:
        FUZZ_CHECK(Fits(p.c0E05.length, 8, 1, body));
        FuzzTouch(p.c0E05.data, p.c0E05.length);
        break;
    case 0x1E07:
        FUZZ_CHECK(Fits(p.log.count, 4, sizeof(tagCfgLogEntry), body));
        for (uint32_t i = 0; i < p.log.count; ++i)
            FUZZ_CHECK(p.log.entries[i].id != 0xFFFFFFFFu);
        break;
    default:
        break;
    }
}

// Heap blocks of a record: all cleared by FreeCfgReply.
bool BlocksCleared(const tagCfgReply& reply)
{
    const tagCfgReplyPayload& p = reply.parm;
    switch (reply.code) {
    case 0x110F: return !p.timeZoneList.names && !p.timeZoneList.rules;
    case 0x1205: return !p.remoteUsers.entries;
    case 0x1310: return !p.c0310.bytes;
    case 0x1324:
    case 0x1326:
    case 0x1331:
    case 0x1333: return !p.groups.entries;
    case 0x1705:
        return !p.recZones.lists[0] && !p.recZones.lists[1] && !p.recZones.lists[2] && !p.recZones.lists[3] &&
               !p.recZones.extra;
    case 0x1B06: return !p.generic.body;
    case 0x1D03: return !p.streamServer.entries;
    case 0x1E03: return !p.wordList.words;
    case 0x1E05: return !p.c0E05.data;
    case 0x1E07: return !p.log.entries;
    default: return true;
    }
}

void CheckSameLayout(const tagCfgReply& reply, const uint8_t* body, size_t bodyRead)
{
    const tagLayoutPair* pair = std::find_if(std::begin(kSameLayout), std::end(kSameLayout),
                                             [&](const tagLayoutPair& p) { return p.reply == reply.code; });
    if (pair == std::end(kSameLayout) || reply.length > 0x7FFFFFFF)
        return;
    auto request = std::make_unique<tagCfgRequest>();
    std::memset(request.get(), 0, sizeof(tagCfgRequest));
    request->code = pair->request;
    request->length = reply.length + 32;  // the request's length counts the two digests
    std::memcpy(&request->parm, &reply.parm, sizeof(request->parm));
    std::vector<uint8_t> out(kCfgRecordSize * 2);
    int offset = 0;
    const int written = EncodeCfgRequest(out.data(), static_cast<int>(out.size()), offset, *request);
    if (written <= kCfgRequestHeadSize)
        return;
    const size_t n = size_t(written - kCfgRequestHeadSize);
    if (n > bodyRead)
        return;  // fields the reply did not hold read as zero
    FUZZ_CHECK(std::memcmp(out.data() + kCfgRequestHeadSize, body, n) == 0);
}

// The escape read back: a text of plain characters (no zero, no grave
// accent) and double-byte characters with a trail byte of their range.
void CheckEscape(CFuzzInput& in)
{
    std::vector<uint8_t> text;
    while (in.remaining() && text.size() < 200) {
        uint8_t b = in.Byte();
        if (b == 0 || b == '`')
            continue;
        text.push_back(b);
        if (b >= 0xB0 && b <= 0xF7)
            text.push_back(static_cast<uint8_t>(0xA1 + in.Byte() % 94));
    }
    const int n = static_cast<int>(text.size());
    CExactCopy source(text);
    std::vector<char> escaped(size_t(n) * 5 + 1);
    const int e = EscapeDbcsText(source.data(), n, escaped.data(), n * 5);
    FUZZ_CHECK(e >= 0 && e <= n * 5);
    CExactCopy exactWire(escaped.data(), size_t(e));
    std::unique_ptr<uint8_t[]> plain(new uint8_t[size_t(n)]);
    const int u = UnescapeDbcsText(reinterpret_cast<const char*>(exactWire.data()), e, plain.get(), n);
    FUZZ_CHECK(u == n);
    FUZZ_CHECK(n == 0 || std::memcmp(plain.get(), text.data(), size_t(n)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    const std::vector<uint8_t> bytes = in.Rest();
    CExactCopy message(bytes);
    InitByteOrder();
    g_CfgDeviceKind = 0;
    DeviceProtocolVersion = (flags & 1) ? kIpCameraBandwidthVersion : 0;

    auto reply = std::make_unique<tagCfgReply>();
    int offset = 0;
    const int read = DecodeCfgReply(message.data(), static_cast<int>(message.size()), offset, *reply);
    if (read > 0) {
        FUZZ_CHECK(offset == read && size_t(read) <= message.size());
        const uint64_t received = message.size() - kNetMsgHeaderSize;
        const uint64_t body = std::min<uint64_t>(reply->length, received);
        FUZZ_CHECK(uint64_t(read - kNetMsgHeaderSize) <= body);
        CheckLists(*reply, body);
        CheckSameLayout(*reply, message.data() + kNetMsgHeaderSize, size_t(read - kNetMsgHeaderSize));
    } else {
        FUZZ_CHECK(offset == 0);
    }
    FreeCfgReply(*reply);
    FUZZ_CHECK(BlocksCleared(*reply));

    // The same bytes as escaped texts, into destinations of their exact size.
    const int room = flags >> 1;
    std::unique_ptr<uint8_t[]> unescaped(new uint8_t[size_t(room)]);
    const int u = UnescapeDbcsText(reinterpret_cast<const char*>(message.data()), static_cast<int>(message.size()),
                                   unescaped.get(), room);
    FUZZ_CHECK(u >= 0 && u <= room);
    std::unique_ptr<char[]> escaped(new char[size_t(room)]);
    const int e = EscapeDbcsText(message.data(), static_cast<int>(message.size()), escaped.get(), room);
    FUZZ_CHECK(e >= 0 && e <= room);

    CFuzzInput texts(bytes.data(), bytes.size());
    CheckEscape(texts);
    return 0;
}
