#include "orbisk/SiteFileFormat.h"

#include "tessaly/shell/protocol/ByteReader.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

void PutLE(uint8_t*& p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
    p += 4;
}

void PutRaw(uint8_t*& p, const void* source, size_t n)
{
    std::memcpy(p, source, n);
    p += n;
}

bool DecodeLogin(CByteReader& r, tagSiteLogin& out)
{
    return r.GetBytes(out.user, sizeof out.user) && r.GetBytes(out.password, sizeof out.password);
}

void EncodeLogin(uint8_t*& p, const tagSiteLogin& login)
{
    PutRaw(p, login.user, sizeof login.user);
    PutRaw(p, login.password, sizeof login.password);
}

}  // namespace

tagSiteFileHeader NewSiteFileHeader()
{
    tagSiteFileHeader header;
    std::memset(&header, 0, sizeof header);
    header.version = kSiteVersion;
    header.headerSize = kSiteHeaderSize;
    header.nodeSize = kFileNodeSize;
    header.doxNodeSize = kFileDoxNodeSize;
    return header;
}

bool DecodeSiteHeader(CByteReader& r, tagSiteFileHeader& out)
{
    tagSiteFileHeader h;
    r.GetLE32(h.version);
    r.GetLE32(h.headerSize);
    for (LastCamInfo& slot : h.lastCam) {
        r.GetLE32(slot.nodeNo);
        r.GetBytes(slot.serial, sizeof slot.serial);
        r.GetBytes(slot.mac, sizeof slot.mac);
        r.GetBytes(slot.unused, sizeof slot.unused);
    }
    r.GetLE32(h.nodeSize);
    r.GetLE32(h.nodeCount);
    r.GetLE32(h.doxNodeSize);
    r.GetLE32(h.doxNodeCount);
    if (!r.ok())
        return false;
    out = h;
    return true;
}

void EncodeSiteHeader(const tagSiteFileHeader& h, uint8_t out[kSiteHeaderSize])
{
    uint8_t* p = out;
    PutLE(p, h.version);
    PutLE(p, h.headerSize);
    for (const LastCamInfo& slot : h.lastCam) {
        PutLE(p, slot.nodeNo);
        PutRaw(p, slot.serial, sizeof slot.serial);
        PutRaw(p, slot.mac, sizeof slot.mac);
        PutRaw(p, slot.unused, sizeof slot.unused);
    }
    PutLE(p, h.nodeSize);
    PutLE(p, h.nodeCount);
    PutLE(p, h.doxNodeSize);
    PutLE(p, h.doxNodeCount);
}

bool DecodeFileNode(CByteReader& r, FILE_NODE& out)
{
    FILE_NODE n;
    r.GetLE32(n.nodeNo);
    r.GetLE32(n.parentNo);
    r.GetBytes(n.name, sizeof n.name);
    r.GetU8(n.folder);
    r.GetU8(n.dialOut);
    r.GetBytes(n.phone, sizeof n.phone);
    r.GetBytes(n.dialIn, sizeof n.dialIn);
    r.GetBytes(n.reserved, sizeof n.reserved);
    FileItemType& it = n.item;
    r.GetBytes(it.serial, sizeof it.serial);
    r.GetLE32(it.ip);
    r.GetBytes(it.mac, sizeof it.mac);
    r.GetBytes(it.address, sizeof it.address);
    r.GetBytes(it.reserved, sizeof it.reserved);
    for (uint32_t& flag : it.passwordSaved)
        r.GetLE32(flag);
    DecodeLogin(r, it.login0);
    for (tagSiteLogin& login : it.logins1)
        DecodeLogin(r, login);
    for (tagSiteLogin& login : it.logins2)
        DecodeLogin(r, login);
    r.GetLE32(it.port1);
    r.GetLE32(it.port2);
    r.GetLE32(it.port3);
    r.GetBytes(it.model, sizeof it.model);
    r.GetBytes(it.swVersion, sizeof it.swVersion);
    if (!r.ok())
        return false;
    out = n;
    return true;
}

void EncodeFileNode(const FILE_NODE& n, uint8_t out[kFileNodeSize])
{
    uint8_t* p = out;
    PutLE(p, n.nodeNo);
    PutLE(p, n.parentNo);
    PutRaw(p, n.name, sizeof n.name);
    *p++ = n.folder;
    *p++ = n.dialOut;
    PutRaw(p, n.phone, sizeof n.phone);
    PutRaw(p, n.dialIn, sizeof n.dialIn);
    PutRaw(p, n.reserved, sizeof n.reserved);
    const FileItemType& it = n.item;
    PutRaw(p, it.serial, sizeof it.serial);
    PutLE(p, it.ip);
    PutRaw(p, it.mac, sizeof it.mac);
    PutRaw(p, it.address, sizeof it.address);
    PutRaw(p, it.reserved, sizeof it.reserved);
    for (uint32_t flag : it.passwordSaved)
        PutLE(p, flag);
    EncodeLogin(p, it.login0);
    for (const tagSiteLogin& login : it.logins1)
        EncodeLogin(p, login);
    for (const tagSiteLogin& login : it.logins2)
        EncodeLogin(p, login);
    PutLE(p, it.port1);
    PutLE(p, it.port2);
    PutLE(p, it.port3);
    PutRaw(p, it.model, sizeof it.model);
    PutRaw(p, it.swVersion, sizeof it.swVersion);
}

bool DecodeFileDoxNode(CByteReader& r, FILE_DOX_NODE& out)
{
    FILE_DOX_NODE n;
    r.GetLE32(n.nodeNo);
    r.GetLE32(n.parentNo);
    r.GetBytes(n.name, sizeof n.name);
    r.GetU8(n.dialOut);
    r.GetU8(n.regServer);
    r.GetU8(n.regGroup);
    r.GetBytes(n.address, sizeof n.address);
    r.GetBytes(n.groupId, sizeof n.groupId);
    r.GetBytes(n.reserved, sizeof n.reserved);
    r.GetBytes(n.tail, sizeof n.tail);
    if (!r.ok())
        return false;
    out = n;
    return true;
}

void EncodeFileDoxNode(const FILE_DOX_NODE& n, uint8_t out[kFileDoxNodeSize])
{
    uint8_t* p = out;
    PutLE(p, n.nodeNo);
    PutLE(p, n.parentNo);
    PutRaw(p, n.name, sizeof n.name);
    *p++ = n.dialOut;
    *p++ = n.regServer;
    *p++ = n.regGroup;
    PutRaw(p, n.address, sizeof n.address);
    PutRaw(p, n.groupId, sizeof n.groupId);
    PutRaw(p, n.reserved, sizeof n.reserved);
    PutRaw(p, n.tail, sizeof n.tail);
}

void MaskPassword(uint8_t password[16], const uint8_t mac[6])
{
    uint8_t key[16];
    std::memcpy(key, mac, 6);
    std::memcpy(key + 6, mac, 6);
    std::memcpy(key + 12, mac, 4);
    for (int i = 0; i < 16; ++i)
        password[i] ^= key[i];
}

void MaskLogins(FileItemType& item)
{
    if (!FieldEmpty(item.login0.user))
        MaskPassword(item.login0.password, item.mac);
    for (tagSiteLogin* table : {item.logins1, item.logins2}) {
        for (int i = 0; i < kLoginTableSize && !FieldEmpty(table[i].user); ++i)
            MaskPassword(table[i].password, item.mac);
    }
}

void TrimLoginTable(tagSiteLogin table[kLoginTableSize])
{
    int i = 0;
    while (i < kLoginTableSize && !FieldEmpty(table[i].user))
        ++i;
    for (; i < kLoginTableSize; ++i)
        std::memset(&table[i], 0, sizeof table[i]);
}

size_t FieldLength(const char* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n])
        ++n;
    return n;
}

bool FieldEmpty(const char* field)
{
    return field[0] == 0;
}

bool FieldsEqual(const char* a, const char* b, size_t size)
{
    size_t n = FieldLength(a, size);
    return n == FieldLength(b, size) && std::memcmp(a, b, n) == 0;
}

bool MacIsZero(const uint8_t mac[6])
{
    for (int i = 0; i < 6; ++i) {
        if (mac[i])
            return false;
    }
    return true;
}

void FormatMac(const uint8_t mac[6], char out[18])
{
    std::snprintf(out, 18, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

void SetField(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    if (text)
        std::memcpy(field, text, FieldLength(text, size - 1));
}

bool ComparUlmo(const FileItemType& rec, const SiteRecordKey& key)
{
    if (key.serial && !FieldEmpty(rec.serial) && !FieldEmpty(key.serial))
        return FieldsEqual(rec.serial, key.serial, sizeof rec.serial);
    if (key.mac && !MacIsZero(rec.mac) && !MacIsZero(key.mac))
        return std::memcmp(rec.mac, key.mac, 6) == 0;
    if (key.address && !FieldEmpty(rec.address) && !FieldEmpty(key.address)) {
        if (!FieldsEqual(rec.address, key.address, sizeof rec.address))
            return false;
        return !key.addressNeedsPort3 || rec.port3 == key.port3;
    }
    return false;
}

bool ComparUlmo(const FileItemType& rec, const CAM_SERIAL_MAC_INFO& cam)
{
    if (!FieldEmpty(rec.serial) && !FieldEmpty(cam.serial))
        return FieldsEqual(rec.serial, cam.serial, sizeof rec.serial);
    if (!MacIsZero(rec.mac) && !MacIsZero(cam.mac))
        return std::memcmp(rec.mac, cam.mac, 6) == 0;
    if (rec.ip > 0 && cam.ip > 0)
        return rec.ip == cam.ip;
    return false;
}

bool CompareCAM(const FileItemType& rec, const LastCamInfo& slot)
{
    if (!FieldEmpty(rec.serial) && !FieldEmpty(slot.serial))
        return FieldsEqual(rec.serial, slot.serial, sizeof rec.serial);
    if (!MacIsZero(rec.mac) && !MacIsZero(slot.mac))
        return std::memcmp(rec.mac, slot.mac, 6) == 0;
    return false;
}
