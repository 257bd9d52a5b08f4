// The login's port field, the device level, the copy of a selection into
// the session record and the status texts.
#include <gtest/gtest.h>

#include "protocol/CfgProtocol.h"
#include "tessaly/shell/SessionRules.h"

#include <cstring>
#include <string>

namespace {

TEST(LoginPort, DigitsFrom1To65535Only)
{
    struct Case {
        const char* text;
        bool valid;
        uint32_t port;
    };
    // The edges of the range are 1 and 65535, with 0 and 65536 just outside. A leading zero is
    // still decimal (08080 is 8080), a sign, space or letter refuses the whole field, and the
    // twenty nines are too large for 32 or 64 bits.
    const Case cases[] = {
        {"08080", true, 8080}, {"80", true, 80},     {"1", true, 1},          {"65535", true, 65535},
        {"0", false, 0},       {"65536", false, 0},  {"80a", false, 0},       {"", false, 0},
        {"-80", false, 0},     {" 80", false, 0},    {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        // A value no row expects, so a refused field that wrote to the port would show.
        uint32_t port = 12345;
        EXPECT_EQ(ParseLoginPort(c.text, &port), c.valid) << c.text;
        if (c.valid)
            EXPECT_EQ(port, c.port) << c.text;
        else
            EXPECT_EQ(port, 12345u) << c.text << ": a refused field leaves the port";
    }
}

TEST(VersionLevel, ByFamilyAndVersion)
{
    struct Case {
        const char* version;
        uint32_t family;
        int level;
    };
    // The rows sit on both sides of each step. In family 2, 1.0.3 gives 0, 1.0.4 and 1.1.0 give 1,
    // and 1.1.1 gives 2; in family 0, 2.0.2 gives 3 and 2.3.0 gives 5. Short versions such as "2"
    // and "1.7" are accepted too.
    const Case cases[] = {
        {"1.9.9", 0, 3}, {"2.3.0", 0, 5}, {"2.1.0", 1, 4}, {"2.0.3", 3, 4}, {"2.0.2", 0, 3}, {"2", 0, 3},
        {"0.5.5", 2, 0}, {"1.0.4", 2, 1}, {"1.0.3", 2, 0}, {"1.1.0", 2, 1}, {"1.1.1", 2, 2}, {"1.7", 2, 2},
        {"9.9.9", 4, 0}, {"", 4, 0},
        // Each number is a byte: 258 counts as 2.
        {"258.3.0", 0, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseVersionLevel(c.version, c.family, -7), c.level) << c.version << " family " << c.family;
    // The last argument is the level held so far. No row of the table yields -7, so getting it
    // back proves that it was kept.
    EXPECT_EQ(ParseVersionLevel("2.3.0", 9, -7), -7) << "an unknown family keeps the level";
}

// A record with the copied fields set; the two flags decide which of them CopySelection takes
// over. The typed MAC text differs from the MAC bytes, so a test can tell which one was used.
DVR_SELECT_INFO Filled(uint8_t dialOut, uint8_t fromFile)
{
    DVR_SELECT_INFO r = {};
    std::strcpy(r.name, "Gate");
    std::strcpy(r.model, "DVR-4");
    r.ip = 0x0A000001;
    const uint8_t mac[6] = {0xAB, 0x01, 0x02, 0x03, 0x04, 0xCD};
    std::memcpy(r.mac, mac, 6);
    r.port3 = 80;
    r.dialOut = dialOut;
    r.fromFile = fromFile;
    std::strcpy(r.phone, "5551234");
    std::strcpy(r.dialIn, "in");
    std::strcpy(r.macText, "typed");
    std::strcpy(r.address, "gate.example");
    r.listNo = 4;
    return r;
}

TEST(CopySelection, DialOutFieldsOnlyForADialOutDevice)
{
    DVR_SELECT_INFO session = {};
    // Marks the dial-out fields, so that the first copy, with dialOut 0, can be seen to leave them
    // alone.
    std::strcpy(session.phone, "kept");
    std::strcpy(session.address, "kept");
    CopySelection(session, Filled(0, 1));
    EXPECT_STREQ(session.name, "Gate");
    EXPECT_EQ(session.ip, 0x0A000001u);
    EXPECT_EQ(session.port3, 80u);
    EXPECT_STREQ(session.phone, "kept");
    EXPECT_STREQ(session.address, "kept");

    CopySelection(session, Filled(1, 1));
    EXPECT_STREQ(session.phone, "5551234");
    EXPECT_STREQ(session.address, "gate.example");
    EXPECT_STREQ(session.macText, "ab:01:02:03:04:cd") << "from the site file: formatted from the MAC";

    // The same session is used again: its macText still holds the formatted MAC, so only a real
    // copy of the typed text passes.
    CopySelection(session, Filled(1, 0));
    EXPECT_STREQ(session.macText, "typed");
}

TEST(DeviceTexts, AddressAndMacFormats)
{
    char text[32];
    FormatDottedAddress(0, text, sizeof(text));
    EXPECT_STREQ(text, "0.0.0.0");
    FormatDottedAddress(0x0A000001, text, sizeof(text));
    EXPECT_STREQ(text, "10.0.0.1");
    const uint8_t zero[6] = {};
    FormatMacText(zero, text, sizeof(text));
    EXPECT_STREQ(text, "00:00:00:00:00:00");
}

TEST(StatusText, NetworkErrorOnlyWithPages)
{
    EXPECT_EQ(CfgStatusStringId(ERR_PASSWORD, false), 61857u);
    EXPECT_EQ(CfgStatusStringId(ERR_CLOSED, false), 61631u);
    EXPECT_EQ(CfgStatusStringId(ERR_NETWORK, true), 61844u);
    EXPECT_EQ(CfgStatusStringId(ERR_NETWORK, false), 0u);
    // A code without a text gives 0 even when the flag is true.
    EXPECT_EQ(CfgStatusStringId(0xF305, true), 0u);
}

}  // namespace
