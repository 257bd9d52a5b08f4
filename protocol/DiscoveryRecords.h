// Discovery on the local network: recorders answer a UDP request on port
// 8404 with their identity. This file holds the two forms of the request,
// the checks an answer must pass before anything reads it, and the two
// answer records the sockets hand to their owners.
//
// Answer bodies (big-endian): model[16], hardware version[32], software
// version[32], serial[24], u32 address, then for 0x1111 a u32 settings
// port, then MAC[6] and description[32]: 146 bytes for 0x1101, 150 for
// 0x1111. The address-change reply 0x1102 is a bare header.
#pragma once

#include "protocol/CfgProtocol.h"
#include "protocol/WireFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr uint16_t kDiscoveryPort = 8404;
constexpr int kDiscoveryDatagramSize = 1024;  // longer datagrams are cut by the receive

constexpr uint16_t RES_DISCOVERY = REQ_DISCOVERY + kCfgReplyOffset;        // 0x1101
constexpr uint16_t RES_DISCOVERY_PORT = 0x1111;                             // with the settings port
constexpr uint16_t RES_CHANGE_IP = REQ_CHANGE_IP + kCfgReplyOffset;        // 0x1102
constexpr uint32_t kDiscoveryBodySize = 146;
constexpr uint32_t kDiscoveryPortBodySize = 150;
constexpr int kDiscoveryRequestSize = 12;
constexpr uint32_t kChangeIpRequestLength = 42;  // header length field: digests, address, MAC

// The request as the add-recorder dialog writes it by hand: the length
// least significant byte first and the parameter bytes reversed. Recorders
// answer it like the codec form.
extern const uint8_t kHandBuiltDiscoveryRequest[kDiscoveryRequestSize];

// The discovery request record the sockets encode: length 4 and the
// discovery parameter.
std::unique_ptr<tagCfgRequest> NewDiscoveryRequest();

// The address-change request record: the fixed user, the 16-byte password
// field and the recorder's 6-byte MAC (each left zero when null), the new
// address. Recorders take it only as a broadcast, by MAC.
std::unique_ptr<tagCfgRequest> NewChangeIpRequest(const char* password16, const char* mac6, uint32_t newAddress);

// The 152-byte answer record of the discovery socket of the device lists
// and the site explorer. Built on the stack and lent to the receiver.
struct RES_DISCOVER_IVREL {
    char model[16];
    char hwVersion[32];
    char swVersion[32];
    char serial[24];
    uint32_t address;  // the datagram's sender, first octet most significant
    uint8_t mac[6];
    char description[32];
    uint8_t fromNamedAddress;  // 1: the answer came from the address its body names
    uint8_t zero;
    uint32_t settingsPort;  // 0x1111: the answer's port; 0x1101: 0
};
static_assert(sizeof(RES_DISCOVER_IVREL) == 152, "discovery answer record");
static_assert(offsetof(RES_DISCOVER_IVREL, fromNamedAddress) == 146, "named-address mark");
static_assert(offsetof(RES_DISCOVER_IVREL, address) == 104, "sender address");
static_assert(offsetof(RES_DISCOVER_IVREL, mac) == 108, "MAC");
static_assert(offsetof(RES_DISCOVER_IVREL, description) == 114, "description");
static_assert(offsetof(RES_DISCOVER_IVREL, settingsPort) == 148, "settings port");

// The 180-byte answer record of the add-recorder dialog's socket, a heap
// block that the receiving window frees.
struct RES_DISCOVER_ITEM {
    char description[32];
    char serial[24];
    char macText[18];      // "%02X:%02X:%02X:%02X:%02X:%02X"
    char addressText[18];  // dotted form of address
    uint32_t address;      // from the answer body, first octet most significant
    char model[16];
    char hwVersion[32];
    char swVersion[32];
    uint32_t settingsPort;  // 0x1111: the answer's port; 0x1101: 80
};
static_assert(sizeof(RES_DISCOVER_ITEM) == 180, "discovery item record");
static_assert(offsetof(RES_DISCOVER_ITEM, macText) == 56, "MAC text");
static_assert(offsetof(RES_DISCOVER_ITEM, addressText) == 74, "address text");
static_assert(offsetof(RES_DISCOVER_ITEM, address) == 92, "address");
static_assert(offsetof(RES_DISCOVER_ITEM, model) == 96, "model");
static_assert(offsetof(RES_DISCOVER_ITEM, settingsPort) == 176, "settings port");

// The port a 0x1101 answer implies for the add-recorder dialog.
constexpr uint32_t kDefaultSettingsPort = 80;

// Reads the header of a received datagram. Of the discovery replies only
// 0x1101, 0x1111 and 0x1102 pass, and only when the header's length
// announces the whole body and the datagram holds it; everything else
// from port 8404 is dropped before any decoder sees it.
bool CheckDiscoveryDatagram(const uint8_t* data, size_t size, tagNetMsgHeader& header);

// The record of a decoded 0x1101 or 0x1111 reply from the sender's address.
void BuildDiscoverIvrel(const tagCfgReply& reply, uint32_t senderAddress, RES_DISCOVER_IVREL& out);

// The record of a raw answer datagram as the add-recorder dialog reads it:
// code 0x1101 or 0x1111, status 0, a non-zero length that covers the body.
// False for anything else; out is then cleared.
bool BuildDiscoverItem(const uint8_t* data, size_t size, RES_DISCOVER_ITEM& out);

// The add-recorder dialog's model table ("TELVA", "MORRIX"): the 16-byte
// model field must equal a row as a text. The playback and live
// monitoring programs compare without regard to case.
bool IsAcceptedDiscoveryModel(const char model[16], bool ignoreCase = false);

// "%d.%d.%d.%d", most significant octet first; out holds at least 16 bytes.
void FormatDottedNumbers(uint32_t address, char* out, size_t size);
