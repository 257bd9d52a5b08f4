/*
 * Checks how the settings records of a text device and an audio channel are turned into bytes and
 * back, and which delimiters count as hexadecimal. The round trip encodes SampleText and compares
 * the decoded record with it as a whole, while other tests decode bodies built by hand. These are
 * short, missing or too long on purpose, to pin how much of a body is read and what the rest of
 * the record then holds.
 */
#include "tessaly/pages/system/SystemRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

tagTextDeviceParm SampleText()
{
    // The round trip compares whole records with memcmp, so members not set below must be zero as
    // well.
    tagTextDeviceParm p{};
    p.flags = kTextRecording | kTextOneCamera | kTextSeekHeader;
    p.deviceIndex = 1;
    p.cameraIndex = 6;
    std::memcpy(p.header1, "STX", 3);
    std::memset(p.header2, 'h', sizeof(p.header2));  // a field without a zero
    std::memcpy(p.delimiter, "0d0a", 4);
    p.timeout = 0x1234;
    p.lines = 65535;
    return p;
}

}  // namespace

TEST(SystemRecords, TextDeviceWrittenBodyReadsBackTheSame)
{
    const tagTextDeviceParm p = SampleText();
    const std::vector<uint8_t> written = EncodeTextDevice(p);
    ASSERT_EQ(written.size(), kTextDeviceWriteBody);
    EXPECT_EQ(written[0], 0);                      // device byte
    EXPECT_EQ(written[1], 0xB0);                   // flags, high byte first
    EXPECT_EQ(written[4], 6);                      // camera index
    EXPECT_EQ(written[142], 0x12);                 // time-out, big-endian
    EXPECT_EQ(written[143], 0x34);
    // The written body starts with a device byte that the decoder does not take, so reading begins
    // one byte in.
    const tagTextDeviceParm back = DecodeTextDevice(written.data() + 1, written.size() - 1);
    EXPECT_EQ(std::memcmp(&back, &p, sizeof(p)), 0);
}

TEST(SystemRecords, ShortOrMissingTextBodiesLeaveTheRestZero)
{
    const uint8_t head[] = {0x80, 0x00, 2, 9, 'A'};
    const tagTextDeviceParm p = DecodeTextDevice(head, sizeof(head));
    EXPECT_EQ(p.flags, 0x8000);
    EXPECT_EQ(p.deviceIndex, 2);
    EXPECT_EQ(p.cameraIndex, 9);
    EXPECT_EQ(std::string(p.header1), "A");
    EXPECT_EQ(p.timeout, 0);
    EXPECT_EQ(p.lines, 0);
    const tagTextDeviceParm none = DecodeTextDevice(nullptr, 100);
    const tagTextDeviceParm zero{};
    EXPECT_EQ(std::memcmp(&none, &zero, sizeof(zero)), 0);
}

TEST(SystemRecords, LongTextBodiesAreReadOnlyToTheRecord)
{
    std::vector<uint8_t> body(300, 0x41);
    // Without the device byte the line count lies at 143 and 144, high byte first, so 0 and 2 give
    // 2.
    body[143] = 0;
    body[144] = 2;
    const tagTextDeviceParm p = DecodeTextDevice(body.data(), body.size());
    EXPECT_EQ(p.lines, 2);
    // The body holds 0x41 beyond the line count, so a zero here shows that nothing further was
    // copied.
    EXPECT_EQ(p.pad2, 0);
}

TEST(SystemRecords, HexDelimiters)
{
    const struct {
        const char* text;
        bool hex;
    } cases[] = {{"", true}, {"0d0a", true}, {"0D0A", true}, {"0x0a", false}, {"0d 0a", false}, {"g", false}, {"123456789", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The nine-digit case fills the field and leaves no terminating zero, so only the size
        // passed can end the scan.
        char field[9] = {};
        std::memcpy(field, c.text, std::strlen(c.text));
        EXPECT_EQ(IsHexDelimiter(field, sizeof(field)), c.hex);
    }
}

TEST(SystemRecords, AudioChannelTakesWholeEntriesUpToFour)
{
    const struct {
        size_t length;
        int taken;
    } cases[] = {{0, 0}, {3, 0}, {4, 1}, {7, 1}, {8, 2}, {16, 4}, {21, 4}};
    std::vector<uint8_t> body(21);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<uint8_t>(0x10 + i);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        tagAudioEntry entries[kAudioPeriods];
        // Values no body byte has, so an entry that was not written can be told from one that was.
        for (auto& e : entries)
            e = {7, 0xEEEE, 0xEE, 0xEE};
        EXPECT_EQ(DecodeAudioChannel(body.data(), c.length, entries), c.taken);
        for (int p = 0; p < kAudioPeriods; ++p) {
            if (p < c.taken) {
                EXPECT_EQ(entries[p].flags, (body[p * 4] << 8) | body[p * 4 + 1]);
                EXPECT_EQ(entries[p].spare, body[p * 4 + 2]);
                EXPECT_EQ(entries[p].gain, body[p * 4 + 3]);
            } else {
                EXPECT_EQ(entries[p].flags, 0xEEEE);  // left as it was
            }
            EXPECT_EQ(entries[p].reserved, 7);
        }
    }
}

TEST(SystemRecords, AudioChannelWriteBody)
{
    // The record holds gain before spare, the body the reverse: 12, 9 goes out as 9, 12. The
    // reserved member is not sent.
    const tagAudioEntry entries[kAudioPeriods] = {{0, 0x1001, 12, 9}, {0, 0x2000, 0, 0}, {0, 0x3000, 255, 1}, {0, 0, 5, 0}};
    EXPECT_EQ(EncodeAudioChannel(2, entries),
              (std::vector<uint8_t>{2, 0x10, 0x01, 9, 12, 0x20, 0, 0, 0, 0x30, 0, 1, 255, 0, 0, 0, 5}));
}
