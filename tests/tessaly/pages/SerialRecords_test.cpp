// The serial port's records of the Connectivity page: the device list
// bounded by its body and by 50 names a kind, short settings bodies, and
// the settings write's eleven bytes.
#include "tessaly/pages/connectivity/SerialRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds one list entry: the kind byte, then a fixed-width name field padded with zeros. A name as
// long as the field or longer fills it completely and leaves no terminating zero.
std::vector<uint8_t> Entry(uint8_t kind, const std::string& name)
{
    std::vector<uint8_t> out(1 + kSerialNameSize, 0);
    out[0] = kind;
    for (size_t i = 0; i < name.size() && i < kSerialNameSize; ++i)
        out[1 + i] = static_cast<uint8_t>(name[i]);
    return out;
}

// The count byte is written as given and not taken from the entries, so a test can announce more
// entries than the body holds.
std::vector<uint8_t> List(uint8_t count, const std::vector<std::vector<uint8_t>>& entries)
{
    std::vector<uint8_t> out = {0x77, count};
    for (const auto& e : entries)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

TEST(SerialRecords, DeviceListByKindInOrder)
{
    // The kind picks the element of names, and body order is kept within a kind: pos-a stays
    // before pos-b although usb lies between them.
    const auto body = List(4, {Entry(2, "pos-a"), Entry(1, "usb"), Entry(2, "pos-b"), Entry(0, "none")});
    tagSerialDeviceList list;
    ASSERT_EQ(DecodeSerialDevices(body.data(), body.size(), list), SerialListResult::Ok);
    EXPECT_EQ(list.names[0], (std::vector<std::string>{"none"}));
    EXPECT_EQ(list.names[1], (std::vector<std::string>{"usb"}));
    EXPECT_EQ(list.names[2], (std::vector<std::string>{"pos-a", "pos-b"}));
}

TEST(SerialRecords, ANameFillingItsFieldIsCutAtThirtyTwo)
{
    // Forty characters overfill the field, so the decoder meets no zero and has to stop at the
    // field's width.
    const auto body = List(1, {Entry(2, std::string(40, 'n'))});
    tagSerialDeviceList list;
    ASSERT_EQ(DecodeSerialDevices(body.data(), body.size(), list), SerialListResult::Ok);
    ASSERT_EQ(list.names[2].size(), 1u);
    EXPECT_EQ(list.names[2][0], std::string(32, 'n'));
}

TEST(SerialRecords, TheCountNeverReadsBeyondTheBody)
{
    // The count claims 200 entries, but only two are present.
    auto body = List(200, {Entry(2, "a"), Entry(2, "b")});
    // An entry that is not complete is dropped without an error, so only "a" remains.
    body.resize(body.size() - 1);  // the second entry one byte short
    tagSerialDeviceList list;
    ASSERT_EQ(DecodeSerialDevices(body.data(), body.size(), list), SerialListResult::Ok);
    EXPECT_EQ(list.names[2], (std::vector<std::string>{"a"}));
    // One byte is too short to hold a count; the result is still Ok, with the reused list emptied.
    const uint8_t tiny[1] = {0};
    EXPECT_EQ(DecodeSerialDevices(tiny, 1, list), SerialListResult::Ok);
    EXPECT_TRUE(list.names[2].empty()) << "an earlier list is not kept";
    EXPECT_EQ(DecodeSerialDevices(nullptr, 0, list), SerialListResult::Ok);
}

TEST(SerialRecords, FiftyNamesAKindAndKindThreePassedOver)
{
    std::vector<std::vector<uint8_t>> entries;
    // Names m0 to m49 fill kind 1, and the last ten are dropped while the result stays Ok.
    for (int i = 0; i < 60; ++i)
        entries.push_back(Entry(1, "m" + std::to_string(i)));
    // Kind 3 is accepted, but its name appears in none of the three lists checked below.
    entries.push_back(Entry(3, "three"));
    entries.push_back(Entry(0, "zero"));
    const auto body = List(static_cast<uint8_t>(entries.size()), entries);
    tagSerialDeviceList list;
    ASSERT_EQ(DecodeSerialDevices(body.data(), body.size(), list), SerialListResult::Ok);
    ASSERT_EQ(list.names[1].size(), 50u);
    EXPECT_EQ(list.names[1].back(), "m49");
    EXPECT_EQ(list.names[0], (std::vector<std::string>{"zero"})) << "entries after the full kind are read";
    EXPECT_TRUE(list.names[2].empty());
}

TEST(SerialRecords, AKindAboveThreeMakesTheListInvalid)
{
    // One bad kind fails the call even after a good entry; what the list then holds is not
    // checked.
    const auto body = List(2, {Entry(1, "ok"), Entry(4, "bad")});
    tagSerialDeviceList list;
    EXPECT_EQ(DecodeSerialDevices(body.data(), body.size(), list), SerialListResult::InvalidKind);
}

TEST(SerialRecords, SettingsReadAndWrite)
{
    // Two-byte values have the high byte first: 0x12, 0x34 gives 0x1234, and the last pair 0x00,
    // 0x06 gives baud rate 6.
    const uint8_t body[9] = {1, 0x12, 0x34, 0x56, 2, 2, 1, 0x00, 0x06};
    const tagSerialPortParm parm = DecodeSerialPort(body, sizeof(body));
    EXPECT_EQ(parm.device, 1);
    EXPECT_EQ(parm.valueA, 0x1234);
    EXPECT_EQ(parm.valueB, 0x56);
    EXPECT_EQ(parm.parity, 2);
    EXPECT_EQ(parm.stopBits, 2);
    EXPECT_EQ(parm.dataBits, 1);
    EXPECT_EQ(parm.baudRate, 6);
    // The write carries the same nine bytes in the same order, with a zero before and after them,
    // which makes eleven.
    EXPECT_EQ(EncodeSerialPort(parm), (std::vector<uint8_t>{0, 1, 0x12, 0x34, 0x56, 2, 2, 1, 0, 6, 0}));
}

TEST(SerialRecords, AShortSettingsBodyLeavesTheRestZero)
{
    // Three bytes cover just device and valueA.
    const uint8_t body[3] = {2, 0xAB, 0xCD};
    const tagSerialPortParm parm = DecodeSerialPort(body, sizeof(body));
    EXPECT_EQ(parm.device, 2);
    EXPECT_EQ(parm.valueA, 0xABCD);
    EXPECT_EQ(parm.valueB, 0);
    EXPECT_EQ(parm.baudRate, 0);
    const tagSerialPortParm none = DecodeSerialPort(nullptr, 0);
    EXPECT_EQ(EncodeSerialPort(none), std::vector<uint8_t>(11, 0));
}

TEST(SerialRecords, InitialCommandAtMostNineteenCharacters)
{
    const std::string twenty(20, 'A');
    EXPECT_EQ(DecodeInitialCommand(reinterpret_cast<const uint8_t*>(twenty.data()), twenty.size()), std::string(19, 'A'));
    // The text ends at the first zero, so X and Y are ignored.
    const uint8_t withZero[6] = {'A', 'T', 'Z', 0, 'X', 'Y'};
    EXPECT_EQ(DecodeInitialCommand(withZero, sizeof(withZero)), "ATZ");
    // Here the length ends the text before any zero is reached.
    EXPECT_EQ(DecodeInitialCommand(withZero, 2), "AT");
    // A null pointer gives an empty string even when the length is not zero.
    EXPECT_EQ(DecodeInitialCommand(nullptr, 5), "");
}

}  // namespace
