/*
 * Converts the site file's header and its two kinds of record between little-endian bytes and
 * structs, and supplies the helpers that mask logins, handle fixed-size text and match recorders.
 * One walk template per struct fixes the field order, and both the decoder and the encoder of that
 * struct pass through it, so reading and writing cannot drift apart. Masking is no part of either
 * direction: a caller unmasks after decoding and masks before encoding. The functions share no
 * state.
 */
#include "orbisk/SiteFileFormat.h"

#include "protocol/FieldWalk.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// The file's field order, walked once for reading and once for writing
// (protocol/FieldWalk.h); every word of the file is little-endian.
template <class Io, class Login>
void WalkLogin(Io& io, Login& login)
{
    io.Bytes(login.user, sizeof login.user);
    io.Bytes(login.password, sizeof login.password);
}

// The order of these calls is the file layout; moving, adding or dropping one shifts everything
// behind it for reading and writing alike.
template <class Io, class Header>
void WalkSiteHeader(Io& io, Header& h)
{
    io.U32(h.version);
    io.U32(h.headerSize);
    for (auto& slot : h.lastCam) {
        io.U32(slot.nodeNo);
        io.Bytes(slot.serial, sizeof slot.serial);
        io.Bytes(slot.mac, sizeof slot.mac);
        io.Bytes(slot.unused, sizeof slot.unused);
    }
    io.U32(h.nodeSize);
    io.U32(h.nodeCount);
    io.U32(h.doxNodeSize);
    io.U32(h.doxNodeCount);
}

template <class Io, class Node>
void WalkFileNode(Io& io, Node& n)
{
    io.U32(n.nodeNo);
    io.U32(n.parentNo);
    io.Bytes(n.name, sizeof n.name);
    io.U8(n.folder);
    io.U8(n.dialOut);
    io.Bytes(n.phone, sizeof n.phone);
    io.Bytes(n.dialIn, sizeof n.dialIn);
    // Reserved bytes are walked like the rest, which keeps later fields at their offsets and
    // carries the bytes through a read and rewrite.
    io.Bytes(n.reserved, sizeof n.reserved);
    auto& it = n.item;
    io.Bytes(it.serial, sizeof it.serial);
    io.U32(it.ip);
    io.Bytes(it.mac, sizeof it.mac);
    io.Bytes(it.address, sizeof it.address);
    io.Bytes(it.reserved, sizeof it.reserved);
    for (auto& flag : it.passwordSaved)
        io.U32(flag);
    WalkLogin(io, it.login0);
    for (auto& login : it.logins1)
        WalkLogin(io, login);
    for (auto& login : it.logins2)
        WalkLogin(io, login);
    io.U32(it.port1);
    io.U32(it.port2);
    io.U32(it.port3);
    io.Bytes(it.model, sizeof it.model);
    io.Bytes(it.swVersion, sizeof it.swVersion);
}

template <class Io, class Node>
void WalkFileDoxNode(Io& io, Node& n)
{
    io.U32(n.nodeNo);
    io.U32(n.parentNo);
    io.Bytes(n.name, sizeof n.name);
    io.U8(n.dialOut);
    io.U8(n.regServer);
    io.U8(n.regGroup);
    io.Bytes(n.address, sizeof n.address);
    io.Bytes(n.groupId, sizeof n.groupId);
    io.Bytes(n.reserved, sizeof n.reserved);
    io.Bytes(n.tail, sizeof n.tail);
}

}  // namespace

tagSiteFileHeader NewSiteFileHeader()
{
    tagSiteFileHeader header;
    // Clears the last-camera slots and both record counts, so the header describes a file without
    // records.
    std::memset(&header, 0, sizeof header);
    header.version = kSiteVersion;
    header.headerSize = kSiteHeaderSize;
    header.nodeSize = kFileNodeSize;
    header.doxNodeSize = kFileDoxNodeSize;
    return header;
}

// Version, sizes and counts are handed out as read; judging them is left to the caller.
bool DecodeSiteHeader(CByteReader& r, tagSiteFileHeader& out)
{
    return ReadFields(r, ByteOrder::kLittle, out, WalkSiteHeader);
}

void EncodeSiteHeader(const tagSiteFileHeader& h, uint8_t out[kSiteHeaderSize])
{
    CByteWriter w(out, kSiteHeaderSize);
    WriteFields(w, ByteOrder::kLittle, h, WalkSiteHeader);
}

bool DecodeFileNode(CByteReader& r, FILE_NODE& out)
{
    return ReadFields(r, ByteOrder::kLittle, out, WalkFileNode);
}

void EncodeFileNode(const FILE_NODE& n, uint8_t out[kFileNodeSize])
{
    CByteWriter w(out, kFileNodeSize);
    WriteFields(w, ByteOrder::kLittle, n, WalkFileNode);
}

bool DecodeFileDoxNode(CByteReader& r, FILE_DOX_NODE& out)
{
    return ReadFields(r, ByteOrder::kLittle, out, WalkFileDoxNode);
}

void EncodeFileDoxNode(const FILE_DOX_NODE& n, uint8_t out[kFileDoxNodeSize])
{
    CByteWriter w(out, kFileDoxNodeSize);
    WriteFields(w, ByteOrder::kLittle, n, WalkFileDoxNode);
}

// XORs with the MAC repeated to 16 bytes (6 + 6 + 4), so a second call with the same MAC restores
// the password. With MAC 01 02 03 04 05 06, key byte 6 is 01 again: 0x41 there becomes 0x40, then
// 0x41. A masked byte can be zero, so a masked password must not be measured as text.
void MaskPassword(uint8_t password[16], const uint8_t mac[6])
{
    uint8_t key[16];
    std::memcpy(key, mac, 6);
    std::memcpy(key + 6, mac, 6);
    std::memcpy(key + 12, mac, 4);
    for (int i = 0; i < 16; ++i)
        password[i] ^= key[i];
}

// Masks or unmasks, whichever is due, since user names stay untouched and the same entries are
// chosen both times. Each table ends at its first empty user; login0 is tested by itself.
void MaskLogins(FileItemType& item)
{
    if (!FieldEmpty(item.login0.user))
        MaskPassword(item.login0.password, item.mac);
    for (tagSiteLogin* table : {item.logins1, item.logins2}) {
        for (int i = 0; i < kLoginTableSize && !FieldEmpty(table[i].user); ++i)
            MaskPassword(table[i].password, item.mac);
    }
}

// A gap ends the table: users A, empty, C become A, empty, empty. This is the same end that
// MaskLogins stops at.
void TrimLoginTable(tagSiteLogin table[kLoginTableSize])
{
    int i = 0;
    while (i < kLoginTableSize && !FieldEmpty(table[i].user))
        ++i;
    for (; i < kLoginTableSize; ++i)
        std::memset(&table[i], 0, sizeof table[i]);
}

// A field filled to its last byte has no terminator, so the size is tested before the byte is
// read.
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

// Bytes behind the terminator are ignored. Two empty fields count as equal, which is why the
// matchers below test for emptiness first.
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

// Needs all 18 bytes: 17 characters and the terminator.
void FormatMac(const uint8_t mac[6], char out[18])
{
    std::snprintf(out, 18, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

// Returns how many leading parts were stored; only 6 means a whole MAC, and the remaining bytes of
// mac keep their old values. "00:1a:zz" gives 2.
int ParseMacText(const char* text, size_t size, uint8_t mac[6])
{
    char lower[32] = {};
    // Copies at most 31 characters, so lower stays terminated for strtoul.
    const size_t n = FieldLength(text, size < sizeof lower ? size : sizeof lower - 1);
    for (size_t i = 0; i < n; ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    const char* p = lower;
    int parts = 0;
    for (; parts < 6; ++parts) {
        if (parts > 0) {
            if (*p != ':')
                break;
            ++p;
        }
        char* end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 16);
        if (end == p)
            break;
        mac[parts] = static_cast<uint8_t>(v);
        p = end;
    }
    return parts;
}

// Cuts text to size - 1 characters and zeroes the rest, so no old bytes remain; null just clears
// the field. The clearing comes first, so text must not point into field.
void SetField(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    if (text)
        std::memcpy(field, text, FieldLength(text, size - 1));
}

// The first identity present on both sides decides alone: serial, then MAC, then address.
// Differing serials mean no match even when the MACs are equal.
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
    // Nothing comparable is no match, so blank records never pair up.
    return false;
}

// Same order of precedence, but the last resort is the numeric IP, where 0 counts as absent.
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

// The slot's node number is not consulted; a slot with neither serial nor MAC matches nothing.
bool CompareCAM(const FileItemType& rec, const LastCamInfo& slot)
{
    if (!FieldEmpty(rec.serial) && !FieldEmpty(slot.serial))
        return FieldsEqual(rec.serial, slot.serial, sizeof rec.serial);
    if (!MacIsZero(rec.mac) && !MacIsZero(slot.mac))
        return std::memcmp(rec.mac, slot.mac, 6) == 0;
    return false;
}
