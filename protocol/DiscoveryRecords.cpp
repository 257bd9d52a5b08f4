/*
 * Builds the discovery and address-change requests and turns answers into the two record types. A
 * raw datagram goes through CheckDiscoveryDatagram before BuildDiscoverItem reads its body,
 * whereas BuildDiscoverIvrel starts from a reply already decoded and adds the sender's address. No
 * state is kept between calls, and the output records are cleared before they are filled.
 */
#include "protocol/DiscoveryRecords.h"

#include "protocol/ByteReader.h"
#include "protocol/DeviceUtil.h"

#include <cctype>
#include <cstdio>
#include <cstring>

const uint8_t kHandBuiltDiscoveryRequest[kDiscoveryRequestSize] = {
    0x01, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x47, 0x4F, 0x52, 0x58,
};

std::unique_ptr<tagCfgRequest> NewDiscoveryRequest()
{
    std::unique_ptr<tagCfgRequest> req(new tagCfgRequest());
    req->code = REQ_DISCOVERY;
    req->length = 4;
    req->parm.word = kDiscoveryParameter;
    return req;
}

std::unique_ptr<tagCfgRequest> NewChangeIpRequest(const char* password16, const char* mac6, uint32_t newAddress)
{
    std::unique_ptr<tagCfgRequest> req(new tagCfgRequest());
    req->code = REQ_CHANGE_IP;
    req->length = kChangeIpRequestLength;
    // strncpy fills the rest of the field with zeros, so no stray bytes follow the name.
    std::strncpy(req->user, CFG_FIXED_USER, sizeof(req->user));
    // The password is copied as raw bytes at full field width, so the caller must pass the whole
    // field and not a shorter string.
    if (password16)
        std::memcpy(req->password, password16, sizeof(req->password));
    req->parm.changeIp.newAddress = newAddress;
    if (mac6)
        std::memcpy(req->parm.changeIp.mac, mac6, sizeof(req->parm.changeIp.mac));
    return req;
}

namespace {

// Each row is padded with zeros to 16 bytes, the width SameModel may read.
const char kAcceptedModels[2][16] = {"TELVA", "MORRIX"};

// Body bytes a discovery reply code needs; 0 for the header-only reply,
// -1 for a code this socket does not expect.
long NeededBody(uint16_t code)
{
    switch (code) {
    case RES_DISCOVERY:
        return kDiscoveryBodySize;
    case RES_DISCOVERY_PORT:
        return kDiscoveryPortBodySize;
    case RES_CHANGE_IP:
        return 0;
    default:
        return -1;
    }
}

// A model field compared as a text of at most 16 bytes.
bool SameModel(const char* a, const char* b, bool ignoreCase)
{
    // Comparison ends at a shared terminator, so bytes after it do not matter. A name that fills
    // all 16 bytes needs no terminator, and the bound keeps the loop inside the field.
    for (int i = 0; i < 16; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if ((ignoreCase ? std::toupper(x) : x) != (ignoreCase ? std::toupper(y) : y))
            return false;
        if (x == 0)
            return true;
    }
    return true;
}

}  // namespace

bool CheckDiscoveryDatagram(const uint8_t* data, size_t size, tagNetMsgHeader& header)
{
    std::memset(&header, 0, sizeof(header));
    CByteReader r(data, size);
    if (!ReadNetMsgHeader(r, header))
        return false;
    const long needed = NeededBody(header.command);
    if (needed < 0)
        return false;
    // Both the announced length and the bytes present must cover the body; longer ones pass. A
    // 0x1101 answer announcing 145 bytes fails, while 146 passes if they have arrived.
    return header.length >= static_cast<uint32_t>(needed) && r.remaining() >= static_cast<size_t>(needed);
}

void BuildDiscoverIvrel(const tagCfgReply& reply, uint32_t senderAddress, RES_DISCOVER_IVREL& out)
{
    std::memset(&out, 0, sizeof(out));
    const tagDiscoveryReply& d = reply.parm.discovery;
    std::memcpy(out.model, d.model, sizeof(out.model));
    std::memcpy(out.hwVersion, d.hwVersion, sizeof(out.hwVersion));
    std::memcpy(out.swVersion, d.swVersion, sizeof(out.swVersion));
    std::memcpy(out.serial, d.serial, sizeof(out.serial));
    out.address = senderAddress;  // the address inside the answer only marks whether it is the sender's
    // Compares the address in the body with the sender's; they can differ, and the record keeps
    // only the sender's.
    out.fromNamedAddress = d.address == senderAddress ? 1 : 0;
    std::memcpy(out.mac, d.mac, sizeof(out.mac));
    std::memcpy(out.description, d.description, sizeof(out.description));
    out.settingsPort = reply.code == RES_DISCOVERY_PORT ? d.settingsPort : 0;
}

bool BuildDiscoverItem(const uint8_t* data, size_t size, RES_DISCOVER_ITEM& out)
{
    std::memset(&out, 0, sizeof(out));
    tagNetMsgHeader h;
    // The check must come first, since it fills the header read next. The address-change reply
    // passes it but has no identity to show.
    if (!CheckDiscoveryDatagram(data, size, h) || h.command == RES_CHANGE_IP)
        return false;
    if (h.status != 0 || h.length == 0)
        return false;

    CByteReader r(data, size);
    r.Seek(kNetMsgHeaderSize);
    // Reads follow the order of the wire, not that of the record, and each one moves the reader
    // on; swapping two would shift every later field.
    r.GetBytes(out.model, sizeof(out.model));
    r.GetBytes(out.hwVersion, sizeof(out.hwVersion));
    r.GetBytes(out.swVersion, sizeof(out.swVersion));
    r.GetBytes(out.serial, sizeof(out.serial));
    r.GetU32(out.address);
    // Only 0x1111 carries a port between address and MAC. Reading it for 0x1101 would eat the
    // first four MAC bytes.
    if (h.command == RES_DISCOVERY_PORT)
        r.GetU32(out.settingsPort);
    else
        out.settingsPort = kDefaultSettingsPort;
    uint8_t mac[6] = {};
    r.GetBytes(mac, sizeof(mac));
    r.GetBytes(out.description, sizeof(out.description));
    // One check after all reads is enough to catch a failed one; the partly filled record is
    // cleared so that no half answer gets out.
    if (!r.ok()) {
        std::memset(&out, 0, sizeof(out));
        return false;
    }
    // Six pairs and five colons make 17 characters, which with the terminator fill macText
    // exactly.
    std::snprintf(out.macText, sizeof(out.macText), "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    FormatDottedNumbers(out.address, out.addressText, sizeof(out.addressText));
    return true;
}

bool IsAcceptedDiscoveryModel(const char model[16], bool ignoreCase)
{
    for (const char* row : kAcceptedModels)
        if (SameModel(model, row, ignoreCase))
            return true;
    return false;
}

void FormatDottedNumbers(uint32_t address, char* out, size_t size)
{
    // The longest result has 15 characters plus the terminator; snprintf cuts the text if size is
    // smaller.
    std::snprintf(out, size, "%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                  address & 0xFF);
}
