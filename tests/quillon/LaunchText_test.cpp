/*
 * Pins down the one-line text that BuildLaunchText makes from a recorder's record and two numbers.
 * Gate supplies a filled record, and the tests compare the whole line or long parts of it, so a
 * word that moves, vanishes or splits in two shows up here. Words are separated by single blanks,
 * which is why blanks inside a text are sent as character 4.
 */
#include "quillon/LaunchText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

tagDVrInfo Gate()
{
    tagDVrInfo r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.name, "Front  Gate");
    std::strcpy(r.serial, "SN42");
    std::strcpy(r.address, "10.0.0.5");
    std::strcpy(r.phone, "030 1234");
    std::strcpy(r.dialInAddress, "");
    const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0xff, 0x04, 0x05};
    std::memcpy(r.mac, mac, 6);
    std::strcpy(r.liveLogin.user, "op one");
    std::strcpy(r.liveLogin.password, "s3 cret");
    r.port2 = 7000;
    return r;
}

TEST(LaunchText, NoRecordSendsNoneInfo)
{
    EXPECT_EQ(BuildLaunchText(nullptr, 3, 5), "NoneInfo");
}

TEST(LaunchText, BlanksInEveryTextWordTravelAsMarks)
{
    const tagDVrInfo r = Gate();
    // The literals are cut after \x04 where a hex digit follows, because a hex escape takes in as
    // many hex digits as it finds.
    EXPECT_EQ(BuildLaunchText(&r, 3, 1700000000),
              "auto Front\x04\x04Gate SN42 10.0.0.5 030\x04" "1234 00:1a:2b:ff:04:05 none op\x04one s3\x04" "cret 7000 3 "
              "1700000000");
}

TEST(LaunchText, EmptyTextsAreNoneAndNoMacIsZeros)
{
    tagDVrInfo r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.name, "yard");
    std::strcpy(r.address, "cam.yard");
    std::strcpy(r.liveLogin.user, "admin");
    EXPECT_EQ(BuildLaunchText(&r, 255, 0), "auto yard none cam.yard none 00:00:00:00:00:00 none admin none 0 255 0");
}

TEST(LaunchText, FullFieldsGiveOnlyTheirOwnCharacters)
{
    tagDVrInfo r = Gate();
    std::memset(r.name, 'N', sizeof r.name);      // 32 characters, no zero
    std::memset(r.serial, 'S', sizeof r.serial);  // 24
    std::memset(r.liveLogin.user, 'U', 16);
    std::memset(r.liveLogin.password, 'P', 16);   // runs into nothing else
    const std::string text = BuildLaunchText(&r, 1, 2);
    EXPECT_EQ(text.substr(0, 5 + 32 + 1 + 24 + 1), "auto " + std::string(32, 'N') + " " + std::string(24, 'S') + " ");
    // Two full 16-character fields must still come out as separate words.
    EXPECT_NE(text.find(" " + std::string(16, 'U') + " " + std::string(16, 'P') + " 7000 1 2"), std::string::npos);
}

}  // namespace
