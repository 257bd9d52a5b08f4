/*
 * Checks how discovery datagrams are vetted, decoded and turned into records, and how the matching
 * requests are built. Answers come from a spec that can misstate the length or cut the end, so one
 * builder yields both good and broken datagrams. An answer goes through CheckDiscoveryDatagram
 * first; the IVREL record is then built from a reply decoded by DecodeCfgReply plus the sender's
 * address, while BuildDiscoverItem takes the raw bytes and does its own refusing. The later tests
 * cover model names, the request contents and address formatting.
 */
#include "support/Gtest.h"
#include "protocol/CfgProtocol.h"
#include "protocol/DeviceUtil.h"
#include "protocol/DiscoveryRecords.h"
#include "tests/peers/DiscoveryAnswer.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// Sets the code alone; the other fields keep the defaults of the spec, and tests alter them one at
// a time.
tagDiscoveryAnswerSpec Answer(uint16_t code)
{
    tagDiscoveryAnswerSpec s;
    s.code = code;
    return s;
}

struct tagDatagramCase {
    const char* name;
    uint16_t code;
    int64_t length;  // -1: the body's size
    // Bytes dropped from the end of the datagram.
    size_t cut;
    bool passes;
};

TEST(DiscoveryRecordsTest, PassesOnlyExpectedRepliesWithTheirWholeBody)
{
    // The length in the header and the bytes received must both fit the code. The short form has a
    // 146-byte body, so a cut of 146 leaves the bare header, and the same length is refused for
    // 0x1111.
    const tagDatagramCase cases[] = {
        {"0x1101 whole", 0x1101, -1, 0, true},
        {"0x1111 whole", 0x1111, -1, 0, true},
        {"0x1101 one byte short", 0x1101, -1, 1, false},
        {"0x1111 one byte short", 0x1111, -1, 1, false},
        {"0x1101 length below the body", 0x1101, 100, 0, false},
        {"0x1111 with the 0x1101 length", 0x1111, 146, 0, false},
        {"0x1101 header only", 0x1101, 146, 146, false},
        {"other settings reply", 0x1104, -1, 0, false},
        {"port-query reply", 0x1A01, -1, 0, false},
        {"request code", 0x0101, -1, 0, false},
    };
    for (const tagDatagramCase& c : cases) {
        tagDiscoveryAnswerSpec s = Answer(c.code);
        s.length = c.length;
        s.cut = c.cut;
        const Bytes d = BuildDiscoveryAnswer(s);
        tagNetMsgHeader h;
        EXPECT_EQ(c.passes, CheckDiscoveryDatagram(d.data(), d.size(), h)) << c.name;
    }
}

TEST(DiscoveryRecordsTest, PassesHeaderOnlyAddressChangeReplyAndRefusesCutHeader)
{
    // An address-change reply passes without a body and with an error status, so a caller has to
    // look at the status itself.
    const Bytes reply = CWireBuilder::Message(0x1102, ERR_PASSWORD, {});
    tagNetMsgHeader h;
    ASSERT_TRUE(CheckDiscoveryDatagram(reply.data(), reply.size(), h));
    EXPECT_EQ(0x1102, h.command);
    EXPECT_EQ(ERR_PASSWORD, h.status);
    // The buffer still holds the whole reply; only the stated size shrinks, and that size must
    // decide.
    EXPECT_FALSE(CheckDiscoveryDatagram(reply.data(), 7, h));
    EXPECT_FALSE(CheckDiscoveryDatagram(reply.data(), 0, h));
}

TEST(DiscoveryRecordsTest, IvrelTakesTheSenderAddressAndThePortOfTheLongForm)
{
    for (uint16_t code : {uint16_t(0x1101), uint16_t(0x1111)}) {
        const Bytes d = BuildDiscoveryAnswer(Answer(code));
        std::unique_ptr<tagCfgReply> reply(new tagCfgReply());
        int offset = 0;
        // Decoding has to succeed before the record is built from the reply, so a failure ends the
        // test here.
        ASSERT_GT(DecodeCfgReply(d.data(), static_cast<int>(d.size()), offset, *reply), 0);
        RES_DISCOVER_IVREL rec;
        // Fills the record with a pattern so that a field the builder forgets shows up; the zero
        // field and the short form's port 0 must really be written.
        std::memset(&rec, 0xEE, sizeof(rec));
        BuildDiscoverIvrel(*reply, 0x0A000007, rec);  // sent from 10.0.0.7
        EXPECT_STREQ("TELVA", rec.model);
        EXPECT_STREQ("HW 1.0", rec.hwVersion);
        EXPECT_STREQ("SW 2.3", rec.swVersion);
        EXPECT_STREQ("SN0001", rec.serial);
        EXPECT_EQ(0x0A000007u, rec.address) << "the address inside the answer is not used";
        const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0xAC, 0xBD, 0xCE};
        EXPECT_EQ(0, std::memcmp(mac, rec.mac, 6));
        EXPECT_STREQ("Front door", rec.description);
        EXPECT_EQ(0, rec.fromNamedAddress) << "its body names 10.0.0.99";
        EXPECT_EQ(0, rec.zero);
        // Only the long form carries a port. The short form leaves 0 here, whereas
        // BuildDiscoverItem reports 80 for the same answer.
        EXPECT_EQ(code == 0x1111 ? 9000u : 0u, rec.settingsPort);
        BuildDiscoverIvrel(*reply, 0x0A000063, rec);  // sent from the address it names
        EXPECT_EQ(1, rec.fromNamedAddress);
    }
}

TEST(DiscoveryRecordsTest, ItemTakesTheBodyAddressAndPort80ForTheShortForm)
{
    struct {
        uint16_t code;
        uint32_t port;
    } cases[] = {{0x1101, 80}, {0x1111, 9000}};
    for (const auto& c : cases) {
        const Bytes d = BuildDiscoveryAnswer(Answer(c.code));
        RES_DISCOVER_ITEM item;
        ASSERT_TRUE(BuildDiscoverItem(d.data(), d.size(), item)) << std::hex << c.code;
        // Unlike the IVREL record, the item has no sender to go by and takes the address from the
        // body.
        EXPECT_EQ(0x0A000063u, item.address);
        EXPECT_STREQ("10.0.0.99", item.addressText);
        EXPECT_STREQ("00:1A:2B:AC:BD:CE", item.macText);
        EXPECT_STREQ("TELVA", item.model);
        EXPECT_STREQ("SN0001", item.serial);
        EXPECT_STREQ("Front door", item.description);
        EXPECT_STREQ("SW 2.3", item.swVersion);
        EXPECT_EQ(c.port, item.settingsPort);
    }
}

TEST(DiscoveryRecordsTest, ItemRefusesStatusZeroLengthAndCutBodies)
{
    tagDiscoveryAnswerSpec status = Answer(0x1111);
    status.status = ERR_INVALID_VALUE;
    tagDiscoveryAnswerSpec zeroLength = Answer(0x1101);
    // The body is still sent, but the header declares none of it.
    zeroLength.length = 0;
    tagDiscoveryAnswerSpec cut = Answer(0x1111);
    cut.cut = 10;
    // CheckDiscoveryDatagram lets this code through, yet it describes no device, so no item may
    // come of it.
    const Bytes change = CWireBuilder::Message(0x1102, 0, {});
    for (const Bytes& d : {BuildDiscoveryAnswer(status), BuildDiscoveryAnswer(zeroLength), BuildDiscoveryAnswer(cut), change}) {
        RES_DISCOVER_ITEM item;
        EXPECT_FALSE(BuildDiscoverItem(d.data(), d.size(), item));
        // A refused item still comes back with address 0 and an empty model, not with leftovers of
        // the stack or of a partly read answer.
        EXPECT_EQ(0, item.address);
        EXPECT_EQ(0, item.model[0]);
    }
}

TEST(DiscoveryRecordsTest, EveryCutOfAnAnswerIsRefusedAndRandomBytesAreSafe)
{
    for (uint16_t code : {uint16_t(0x1101), uint16_t(0x1111)}) {
        const Bytes whole = BuildDiscoveryAnswer(Answer(code));
        for (size_t n = 0; n < whole.size(); ++n) {
            // Each cut gets a vector of its own, so a read past n leaves the data instead of
            // quietly finding the rest of the answer.
            const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(n));
            tagNetMsgHeader h;
            RES_DISCOVER_ITEM item;
            EXPECT_FALSE(CheckDiscoveryDatagram(cut.data(), cut.size(), h)) << n;
            EXPECT_FALSE(BuildDiscoverItem(cut.data(), cut.size(), item)) << n;
        }
    }
    // A fixed seed makes the noise the same in each run, so a failure can be repeated. The
    // unsigned arithmetic wraps by definition, and the byte is taken from bits 16 to 23 because
    // the low bits of such a generator repeat quickly.
    uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        Bytes noise(static_cast<size_t>(round % 200));
        for (uint8_t& b : noise) {
            seed = seed * 1103515245 + 12345;
            b = static_cast<uint8_t>(seed >> 16);
        }
        // Odd rounds get a wanted code, high byte first: round 1 modulo 4 makes 0x1101, round 3
        // makes 0x1111. Pure noise would nearly always fail on its code alone.
        if (noise.size() >= 2 && round % 2) {
            noise[0] = 0x11;
            noise[1] = round % 4 == 1 ? 0x01 : 0x11;
        }
        tagNetMsgHeader h;
        RES_DISCOVER_ITEM item;
        // What passes the check must also decode, without the offset running past the data. 0x1102
        // is left out because it may be a header with no body.
        if (CheckDiscoveryDatagram(noise.data(), noise.size(), h) && h.command != 0x1102) {
            std::unique_ptr<tagCfgReply> reply(new tagCfgReply());
            int offset = 0;
            EXPECT_GT(DecodeCfgReply(noise.data(), static_cast<int>(noise.size()), offset, *reply), 0);
            EXPECT_LE(static_cast<size_t>(offset), noise.size());
        }
        BuildDiscoverItem(noise.data(), noise.size(), item);
        // The result of the build is ignored on purpose: the text must be terminated whether the
        // item was accepted or refused. strnlen returns the full size when it finds no zero, hence
        // the strict comparison.
        EXPECT_LT(strnlen(item.addressText, sizeof(item.addressText)), sizeof(item.addressText));
    }
}

TEST(DiscoveryRecordsTest, AcceptedModelsCompareAsTexts)
{
    struct {
        const char* model;  // copied into a zero-filled 16-byte field
        bool exact;
        bool ignoringCase;
    } cases[] = {
        {"TELVA", true, true},        {"MORRIX", true, true},   {"telva", false, true},
        {"Morrix", false, true},      {"TELVA2", false, false}, {"TELV", false, false},
        {"", false, false},           {"TELVAXXXXXXXXXXX", false, false},
    };
    // The last model fills all 16 bytes and leaves no terminating zero, so the comparison has to
    // stop at the end of the field. Longer and shorter names than TELVA must fail too, which rules
    // out a prefix match.
    for (const auto& c : cases) {
        char field[16] = {};
        std::memcpy(field, c.model, std::strlen(c.model));
        EXPECT_EQ(c.exact, IsAcceptedDiscoveryModel(field)) << c.model;
        EXPECT_EQ(c.ignoringCase, IsAcceptedDiscoveryModel(field, true)) << c.model;
    }
}

TEST(DiscoveryRecordsTest, HandBuiltRequestReversesLengthAndParameter)
{
    // The length 4 stands with its low byte first, as 04 00 00 00. The code 0x0101 reads the same
    // in either byte order.
    const uint8_t expected[] = {0x01, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x47, 0x4F, 0x52, 0x58};
    EXPECT_EQ(0, std::memcmp(expected, kHandBuiltDiscoveryRequest, sizeof(expected)));
}

TEST(DiscoveryRecordsTest, DiscoveryRequestCarriesTheParameterAndNoCredentials)
{
    const std::unique_ptr<tagCfgRequest> req = NewDiscoveryRequest();
    EXPECT_EQ(REQ_DISCOVERY, req->code);
    EXPECT_EQ(4u, req->length);
    EXPECT_EQ(kDiscoveryParameter, req->parm.word);
    EXPECT_EQ('\0', req->user[0]);
    EXPECT_EQ('\0', req->password[0]);
}

TEST(DiscoveryRecordsTest, ChangeIpRequestTakesUserPasswordMacAndAddress)
{
    char password[16] = "secret";
    // The leading 0x00 shows that the address is copied as six bytes; a text copy would stop at
    // once.
    const char mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::unique_ptr<tagCfgRequest> req = NewChangeIpRequest(password, mac, 0x0A000105);
    EXPECT_EQ(REQ_CHANGE_IP, req->code);
    EXPECT_EQ(kChangeIpRequestLength, req->length);
    EXPECT_STREQ(CFG_FIXED_USER, req->user);
    // Compares all 16 bytes, so the zeros behind the text count as well.
    EXPECT_EQ(0, std::memcmp(password, req->password, sizeof(password)));
    EXPECT_EQ(0, std::memcmp(mac, req->parm.changeIp.mac, sizeof(mac)));
    EXPECT_EQ(0x0A000105u, req->parm.changeIp.newAddress);

    // Without a password or MAC those fields stay zero.
    req = NewChangeIpRequest(nullptr, nullptr, 7);
    const char zero[16] = {};
    EXPECT_EQ(0, std::memcmp(zero, req->password, sizeof(req->password)));
    EXPECT_EQ(0, std::memcmp(zero, req->parm.changeIp.mac, sizeof(req->parm.changeIp.mac)));
    EXPECT_EQ(7u, req->parm.changeIp.newAddress);
}

TEST(DiscoveryRecordsTest, FormatsDottedNumbersMostSignificantFirst)
{
    char text[16];
    FormatDottedNumbers(0x0A010203, text, sizeof(text));
    EXPECT_STREQ("10.1.2.3", text);
    FormatDottedNumbers(0xFFFFFFFF, text, sizeof(text));
    EXPECT_STREQ("255.255.255.255", text);
}

}  // namespace
