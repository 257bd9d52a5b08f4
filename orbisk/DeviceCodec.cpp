/*
 * Turns device requests into bytes and received bytes into reply records, both at an offset in the
 * caller's buffer. Each direction first looks up the size its code needs, so a request that does
 * not fit is refused before a byte is written. Requests other than discovery carry digests of the
 * user name and password ahead of their body. Decoding only peeks at the header for its checks and
 * then leaves the real reading to DecodeCfgReply.
 */
#include "orbisk/DeviceCodec.h"

#include "protocol/ByteReader.h"
#include "protocol/Md4.h"
#include "protocol/WireFormat.h"

#include <cstring>
#include <mutex>

namespace {

// The new address as a u32, then the six MAC bytes. It must match what the encoder puts, since the
// space check and the returned count rest on it.
constexpr int kChangeIpBody = 4 + 6;

// Bytes of a request of this code, or 0 for a code the codec does not know.
int RequestSize(uint16_t code)
{
    switch (code) {
    case REQ_DISCOVERY:
        return kNetMsgHeaderSize + 4;
    case REQ_CHANGE_IP:
        return kCfgRequestHeadSize + kChangeIpBody;
    case REQ_GET_SERVICE_PORTS:
    case REQ_GET_FIREWALL:
        return kCfgRequestHeadSize;
    default:
        return 0;
    }
}

// Body bytes a reply code needs, or -1 for a code the codec does not read.
long ReplyBody(uint16_t code)
{
    switch (code) {
    case 0x1101:
        return 146;
    case 0x1111:
        return 150;
    case REQ_GET_SERVICE_PORTS + kCfgReplyOffset:
    case REQ_GET_FIREWALL + kCfgReplyOffset:
        return kPortQueryReplyBodySize;
    default:
        return -1;
    }
}

void PutDigests(uint8_t* buffer, int& at, const tagCfgRequest& req)
{
    // The extra zero byte ends a name that fills the whole field. The password later overwrites
    // every byte before it, so nothing of the name remains.
    char field[kCfgFieldSize + 1] = {};
    uint8_t digest[kDigestSize];
    // One request's digests run together under the process-wide lock.
    std::lock_guard<std::mutex> lock(DigestLock());
    std::memcpy(field, req.user, kCfgFieldSize);
    DigestField(field, digest);
    PutBytes(buffer, at, digest, kDigestSize);
    std::memcpy(field, req.password, kCfgFieldSize);
    DigestField(field, digest);
    PutBytes(buffer, at, digest, kDigestSize);
}

}  // namespace

int EncodeDeviceRequest(uint8_t* buffer, int size, int& offset, const tagCfgRequest& req)
{
    const int total = RequestSize(req.code);
    // The offset is checked against both ends before the subtraction, which therefore cannot go
    // negative.
    if (total == 0 || offset < 0 || offset > size || size - offset < total)
        return 0;
    InitByteOrder();
    int at = offset;
    PutU16(buffer, at, req.code);
    PutU16(buffer, at, req.flags);
    PutU32(buffer, at, req.length);
    if (req.code == REQ_DISCOVERY) {
        PutU32(buffer, at, req.parm.word);  // no digests in the discovery request
    } else {
        PutDigests(buffer, at, req);
        if (req.code == REQ_CHANGE_IP) {
            PutU32(buffer, at, req.parm.changeIp.newAddress);
            PutBytes(buffer, at, req.parm.changeIp.mac, sizeof(req.parm.changeIp.mac));
        }
    }
    offset = at;
    return total;
}

int DecodeDeviceReply(const uint8_t* buffer, int size, int& offset, tagCfgReply& reply)
{
    if (offset < 0 || size - offset < kNetMsgHeaderSize)
        return -1;
    CByteReader head(buffer + offset, static_cast<size_t>(size - offset));
    tagNetMsgHeader header = {};
    ReadNetMsgHeader(head, header);
    const long needed = ReplyBody(header.command);
    if (needed < 0)
        return 0;
    // Both the announced length and the bytes at hand must cover the body: 0x1101 announcing 146
    // with 100 received gives -1. The record still gets code, status and length, so the caller can
    // see which reply fell short.
    if (header.length < static_cast<uint32_t>(needed) || head.remaining() < static_cast<size_t>(needed)) {
        reply.code = header.command;
        reply.status = header.status;
        reply.length = header.length;
        return -1;
    }
    // The offset has not moved yet, so the header is read again from its start.
    return DecodeCfgReply(buffer, size, offset, reply);
}
