// CPanelTextDevice: the "Text" tab of the System Settings page: the
// recorder's text input device (recording and showing its text, the camera
// it goes with, and how the recorder cuts the incoming data into lines).
#pragma once

#include "tessaly/pages/SettingsPanel.h"

#include "resources/tessaly/TessalyRes.h"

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

class CPanelTextDevice : public CSettingsPanel {
public:
    enum { IDD = IDD_PANEL_TEXT_DEVICE };
    CPanelTextDevice();

    void SetCameraCount(int cameras);
    void SetTextDevice(tagTextDeviceParm parm);
    // The record from the controls; true when it differs from the kept
    // copy. Only a change the page accepts becomes the kept copy
    // (`KeepTextDevice`), so a refused one is checked again next time.
    bool GetTextDevice(tagTextDeviceParm* out);
    void KeepTextDevice(const tagTextDeviceParm& parm) { m_kept = parm; }
    void EnableHeaders();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void EnableDevice(bool manual);
    tagTextDeviceParm m_kept{};
    int m_nFilling = 0;
};
