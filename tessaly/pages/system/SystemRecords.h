// The byte records of the System Settings page that travel in generic
// requests: the text input device and the audio settings. Portable (no
// window header), so that the decoders are also built natively and fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The text device record as the panel keeps it.
struct tagTextDeviceParm {
    uint8_t device;
    uint8_t pad1;
    uint16_t flags;
    uint8_t deviceIndex;
    uint8_t cameraIndex;  // camera number - 1; 255: all cameras
    char header1[64];
    char header2[64];
    char delimiter[9];
    uint8_t pad2;
    uint16_t timeout;
    uint16_t lines;
};
static_assert(sizeof(tagTextDeviceParm) == 148, "text device record");
static_assert(offsetof(tagTextDeviceParm, delimiter) == 134 && offsetof(tagTextDeviceParm, timeout) == 144,
              "text device fields");

constexpr uint16_t kTextRecording = 0x8000;
constexpr uint16_t kTextMonitoring = 0x4000;
constexpr uint16_t kTextOneCamera = 0x2000;
constexpr uint16_t kTextSeekHeader = 0x1000;
// The read reply's body (from the flags on) and the write's (device first).
constexpr size_t kTextDeviceReadBody = 145;
constexpr size_t kTextDeviceWriteBody = 146;

// The record from a read reply's body; what a short body lacks stays 0.
tagTextDeviceParm DecodeTextDevice(const uint8_t* body, size_t length);
// The write body: the device byte, then the fields from the flags on.
std::vector<uint8_t> EncodeTextDevice(const tagTextDeviceParm& parm);
// Hexadecimal digits only (either case).
bool IsHexDelimiter(const char* text, size_t size);

// The audio settings: four channels of four day periods, channel after
// channel; entry (c, p) at byte (c x 4 + p) x 6.
struct tagAudioEntry {
    uint16_t reserved;
    uint16_t flags;
    uint8_t gain;
    uint8_t spare;
};
static_assert(sizeof(tagAudioEntry) == 6, "audio entry");
constexpr int kAudioChannels = 4;
constexpr int kAudioPeriods = 4;
struct tagAudioParm {
    tagAudioEntry entries[kAudioChannels][kAudioPeriods];
};
static_assert(sizeof(tagAudioParm) == 96, "audio record");
constexpr uint16_t kAudioMonitoring = 0x1000;
constexpr uint16_t kAudioRecording = 0x2000;
// An entry on the wire: u16 flags, the spare byte, the gain byte.
constexpr size_t kAudioWireEntry = 4;
// The write body of one channel: the channel byte and its four entries.
constexpr size_t kAudioWriteBody = 1 + kAudioPeriods * kAudioWireEntry;

// One channel's entries from a read reply's body, in period order: the
// first length / 4 of them, at most four; the others are left as they are.
// Returns how many were taken.
int DecodeAudioChannel(const uint8_t* body, size_t length, tagAudioEntry out[kAudioPeriods]);
// The write body of channel `channel`.
std::vector<uint8_t> EncodeAudioChannel(uint8_t channel, const tagAudioEntry entries[kAudioPeriods]);
