// The serial port's records as the recorder sends them in its generic
// replies: the list of serial devices it knows, by kind, and the port's
// line settings; and the line settings as they go back. No Windows header:
// the decoders are also built natively and fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The port's settings as the panel keeps them (10 bytes).
struct tagSerialPortParm {
    uint8_t device;    // 0 none, 1 modem, 2 text
    uint8_t unused;
    uint16_t valueA;   // carried as read
    uint8_t valueB;    // carried as read
    uint8_t parity;    // 0 none, 1 even, 2 odd
    uint8_t stopBits;  // 0 one, 2 two
    uint8_t dataBits;  // 1 seven, 2 eight
    uint16_t baudRate; // index: 2400, 4800, ... 115200
};
static_assert(sizeof(tagSerialPortParm) == 10, "the panel's serial record is 10 bytes");

// Device names of the list, kinds 0 to 2.
constexpr int kSerialKinds = 3;
constexpr int kSerialNamesPerKind = 50;
constexpr size_t kSerialNameSize = 32;
constexpr size_t kSerialReplySize = 9;    // reply body of the settings read
constexpr size_t kSerialRequestSize = 11; // request body of the settings write
constexpr size_t kInitialCommandSize = 20;

struct tagSerialDeviceList {
    // Names as received (at most 32 bytes each, cut at the first zero),
    // in the order received, at most 50 per kind.
    std::vector<std::string> names[kSerialKinds];
};

enum class SerialListResult { Ok, InvalidKind };

// The device list body: a byte not used, the count n, then n entries of a
// kind byte and a 32-byte name. The count and every entry are bounded by
// the body: an entry that does not fit whole ends the list. A kind above 3
// makes the whole list invalid; kind 3 and names beyond 50 of one kind have
// no place and are passed over.
SerialListResult DecodeSerialDevices(const uint8_t* body, size_t length, tagSerialDeviceList& out);

// The settings read: device, value A (u16), value B, parity, stop bits,
// data bits, baud rate (u16), big-endian. Fields a short body lacks are 0.
tagSerialPortParm DecodeSerialPort(const uint8_t* body, size_t length);

// The settings write: 0, device, value A, value B, parity, stop bits, data
// bits, baud rate and a closing 0 (11 bytes).
std::vector<uint8_t> EncodeSerialPort(const tagSerialPortParm& parm);

// The modem's initial command from a reply body: the first 20 bytes, cut
// at the first zero and at 19 characters (a short body gives what it has).
std::string DecodeInitialCommand(const uint8_t* body, size_t length);
