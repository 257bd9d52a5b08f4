#include "orbisk/SiteFileFormat.h"

#include "protocol/ByteReader.h"
#include "protocol/ByteWriter.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// The file's field order, walked once for reading and once for writing:
// `Io` reads into the record (CFieldReader) or writes it out (CFieldWriter).
class CFieldReader {
public:
    explicit CFieldReader(CByteReader& r) : m_r(r) {}
    void Word(uint32_t& value) { m_r.GetLE32(value); }
    void Byte(uint8_t& value) { m_r.GetU8(value); }
    void Bytes(void* field, size_t n) { m_r.GetBytes(field, n); }

private:
    CByteReader& m_r;
};

class CFieldWriter {
public:
    CFieldWriter(uint8_t* out, size_t size) : m_w(out, size) {}
    void Word(uint32_t value) { m_w.PutLE32(value); }
    void Byte(uint8_t value) { m_w.PutU8(value); }
    void Bytes(const void* field, size_t n) { m_w.PutBytes(field, n); }

private:
    CByteWriter m_w;
};

template <class Io, class Login>
void WalkLogin(Io& io, Login& login)
{
    io.Bytes(login.user, sizeof login.user);
    io.Bytes(login.password, sizeof login.password);
}

template <class Io, class Header>
void WalkSiteHeader(Io& io, Header& h)
{
    io.Word(h.version);
    io.Word(h.headerSize);
    for (auto& slot : h.lastCam) {
        io.Word(slot.nodeNo);
        io.Bytes(slot.serial, sizeof slot.serial);
        io.Bytes(slot.mac, sizeof slot.mac);
        io.Bytes(slot.unused, sizeof slot.unused);
    }
    io.Word(h.nodeSize);
    io.Word(h.nodeCount);
    io.Word(h.doxNodeSize);
    io.Word(h.doxNodeCount);
}

template <class Io, class Node>
void WalkFileNode(Io& io, Node& n)
{
    io.Word(n.nodeNo);
    io.Word(n.parentNo);
    io.Bytes(n.name, sizeof n.name);
    io.Byte(n.folder);
    io.Byte(n.dialOut);
    io.Bytes(n.phone, sizeof n.phone);
    io.Bytes(n.dialIn, sizeof n.dialIn);
    io.Bytes(n.reserved, sizeof n.reserved);
    auto& it = n.item;
    io.Bytes(it.serial, sizeof it.serial);
    io.Word(it.ip);
    io.Bytes(it.mac, sizeof it.mac);
    io.Bytes(it.address, sizeof it.address);
    io.Bytes(it.reserved, sizeof it.reserved);
    for (auto& flag : it.passwordSaved)
        io.Word(flag);
    WalkLogin(io, it.login0);
    for (auto& login : it.logins1)
        WalkLogin(io, login);
    for (auto& login : it.logins2)
        WalkLogin(io, login);
    io.Word(it.port1);
    io.Word(it.port2);
    io.Word(it.port3);
    io.Bytes(it.model, sizeof it.model);
    io.Bytes(it.swVersion, sizeof it.swVersion);
}

template <class Io, class Node>
void WalkFileDoxNode(Io& io, Node& n)
{
    io.Word(n.nodeNo);
    io.Word(n.parentNo);
    io.Bytes(n.name, sizeof n.name);
    io.Byte(n.dialOut);
    io.Byte(n.regServer);
    io.Byte(n.regGroup);
    io.Bytes(n.address, sizeof n.address);
    io.Bytes(n.groupId, sizeof n.groupId);
    io.Bytes(n.reserved, sizeof n.reserved);
    io.Bytes(n.tail, sizeof n.tail);
}

// Reads a record through its walk; `out` changes only when all of it came.
template <class Record, void (*Walk)(CFieldReader&, Record&)>
bool DecodeRecord(CByteReader& r, Record& out)
{
    Record record;
    CFieldReader io(r);
    Walk(io, record);
    if (!r.ok())
        return false;
    out = record;
    return true;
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
    return DecodeRecord<tagSiteFileHeader, WalkSiteHeader<CFieldReader, tagSiteFileHeader>>(r, out);
}

void EncodeSiteHeader(const tagSiteFileHeader& h, uint8_t out[kSiteHeaderSize])
{
    CFieldWriter io(out, kSiteHeaderSize);
    WalkSiteHeader(io, h);
}

bool DecodeFileNode(CByteReader& r, FILE_NODE& out)
{
    return DecodeRecord<FILE_NODE, WalkFileNode<CFieldReader, FILE_NODE>>(r, out);
}

void EncodeFileNode(const FILE_NODE& n, uint8_t out[kFileNodeSize])
{
    CFieldWriter io(out, kFileNodeSize);
    WalkFileNode(io, n);
}

bool DecodeFileDoxNode(CByteReader& r, FILE_DOX_NODE& out)
{
    return DecodeRecord<FILE_DOX_NODE, WalkFileDoxNode<CFieldReader, FILE_DOX_NODE>>(r, out);
}

void EncodeFileDoxNode(const FILE_DOX_NODE& n, uint8_t out[kFileDoxNodeSize])
{
    CFieldWriter io(out, kFileDoxNodeSize);
    WalkFileDoxNode(io, n);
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
