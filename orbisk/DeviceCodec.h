// The site explorer's own small codec of the settings protocol: only the
// discovery, address-change and port-query messages. It differs from the
// configuration program's codec in three ways: the flags word goes out as
// the record holds it, a request body is written whatever the record's
// length says, and an unknown code encodes to nothing. Reply bodies are
// read by the settings codec once their length is checked here.
#pragma once

#include "protocol/CfgProtocol.h"

#include <cstdint>

constexpr uint32_t kPortQueryRequestLength = 32;  // the two digests
constexpr uint32_t kPortQueryReplyBodySize = 8;   // two u32

// Writes the request at buffer + offset (the buffer holds `size` bytes in
// all, as for EncodeCfgRequest), advances offset and returns the bytes
// written; 0 with offset unchanged for an unknown code or a buffer too small.
int EncodeDeviceRequest(uint8_t* buffer, int size, int& offset, const tagCfgRequest& req);

// Reads a reply 0x1101, 0x1111, 0x1A01 or 0x1A03 from buffer + offset, of
// which size bytes were received, into the record; advances offset and
// returns the bytes read. 0 with offset unchanged for another code; -1
// when the header or the body the code needs did not arrive whole.
int DecodeDeviceReply(const uint8_t* buffer, int size, int& offset, tagCfgReply& reply);
