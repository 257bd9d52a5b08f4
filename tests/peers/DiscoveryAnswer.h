// Discovery answers as a recorder sends them, for tests and the discovery
// responder: 0x1101 (no settings port) or 0x1111 (with it).
#pragma once

#include "tests/peers/WireBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

struct tagDiscoveryAnswerSpec {
    uint16_t code = 0x1101;
    uint16_t status = 0;
    std::string model = "TELVA";
    std::string hwVersion = "HW 1.0";
    std::string swVersion = "SW 2.3";
    std::string serial = "SN0001";
    uint32_t address = 0x0A000063;  // 10.0.0.99
    uint32_t settingsPort = 9000;   // 0x1111 only
    uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0xAC, 0xBD, 0xCE};
    std::string description = "Front door";
    int64_t length = -1;  // header length field; -1: the body's size
    size_t cut = 0;       // bytes left off the end of the datagram
};

inline std::vector<uint8_t> BuildDiscoveryAnswer(const tagDiscoveryAnswerSpec& s)
{
    CWireBuilder body;
    body.Text(s.model, 16).Text(s.hwVersion, 32).Text(s.swVersion, 32).Text(s.serial, 24).U32(s.address);
    if (s.code == 0x1111)
        body.U32(s.settingsPort);
    body.Bytes(s.mac, 6).Text(s.description, 32);
    CWireBuilder msg;
    msg.U16(s.code).U16(s.status).U32(s.length < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(s.length));
    msg.Bytes(body.bytes());
    std::vector<uint8_t> out = msg.bytes();
    out.resize(out.size() > s.cut ? out.size() - s.cut : 0);
    return out;
}
