/*
 * Turns configuration requests into bytes and replies back into records, driven by two tables
 * keyed by message code. A table row holds either a layout string, which RunLayout walks in both
 * directions, or a function for a body that a layout cannot describe. Encoding writes the header,
 * two digests and the body; decoding releases what the record held, reads the header, limits the
 * reader to the announced body and fills the payload. Two globals carry state between calls: the
 * device kind selects the header flags, and the protocol version from the device info reply
 * decides whether certain fields are on the wire.
 */
#include "protocol/CfgProtocol.h"

#include "protocol/ByteReader.h"
#include "protocol/ByteWriter.h"
#include "protocol/DbcsText.h"
#include "protocol/Md4.h"
#include "protocol/WireFormat.h"

#include <cstdlib>
#include <cstring>

// EncodeCfgRequest compares this with kRecorderDeviceKind; on a match the request goes out with
// kRecorderRequestFlags and its own flags are ignored.
uint32_t g_CfgDeviceKind = 0;
// Written by DecDeviceInfo and read by the ?v condition. It is one value for the whole process, so
// the device info reply has to be decoded before 0x0407 is encoded or 0x1406 decoded, or their
// last byte follows the wrong revision.
uint16_t DeviceProtocolVersion = 0;

namespace {

// Searched from the front by FindCfgStatusText, so a second row with the same status would not be
// found.
const tagCfgStatusText kStatusTexts[] = {
    {ERR_PASSWORD, 61857, "Password incorrect."},
    {ERR_INVALID_VALUE, 61550, "Invalid Value"},
    {ERR_INTERNAL, 61655, "Internal error!"},
    {ERR_PORT_IN_USE, 61473, "This port number is already in use. Please use a different port number."},
    {ERR_CONSOLE_SETUP, 61656, "The console setup program is activated."},
    {ERR_REMOTE_SETUP_DENIED, 61657, "Remote setup with the Tessaly is not allowed."},
    {ERR_VERSION_MISMATCH, 61696, "Version Mismatch! Please upgrade your DVR or Manager software."},
    {ERR_NETWORK, 61844, "Network error!"},
    {ERR_CLOSED, 61631, "Connection closed."},
};

// ---------------------------------------------------------------------------
// Body layouts.
//
// A layout lists the wire fields in order; the payload struct holds the
// same members in the same order with natural alignment, so the memory
// offset of each field follows from the ones before it.
//   b  byte           w  u16            d  u32
//   x  a byte member sent as a u32 (a reply keeps the low byte)
//   eN text field of N bytes, escaped on the wire (Dbcs escape)
//   a count after b, w, d or x makes an array; (...)N repeats a group,
//   which is aligned and padded like a struct.
//   ?>N ?=N ?!N ?gN   the next field is on the wire only when the length
//                     field is above, equal to, not equal to, at least N
//   ?v  the next field is on the wire only from protocol revision 22 on
//   _   the next field is in memory only

struct tagLayoutRun {
    // Selects the direction. With true, writer is set and memory is read; with false, reader is
    // set and memory is written. The other pointer is null, so this has to be tested before either
    // is used.
    bool encode;
    CByteWriter* writer;
    CByteReader* reader;
    // Offsets are rounded relative to this point and not to absolute addresses, so it must lie
    // where the widest field of the layout may start, as &e.word1 in DecLog does after the four
    // bytes of id.
    uint8_t* memory;
    uint32_t length;  // the length field the conditions test
};

// Rounds v up to a multiple of a, which must not be 0: 5 with 4 gives (5 + 3) / 4 * 4 = 8, and 8
// stays 8.
size_t AlignUp(size_t v, size_t a) { return (v + a - 1) / a * a; }

// Reads the digits at p and leaves p on the first character after them. In b128 it returns 128;
// after a plain b it finds no digit, returns the fallback and does not move p.
int ReadCount(const char*& p, int fallback)
{
    if (*p < '0' || *p > '9')
        return fallback;
    int n = 0;
    while (*p >= '0' && *p <= '9')
        n = n * 10 + (*p++ - '0');
    return n;
}

// Starts just inside an open parenthesis, hence depth 1, and skips nested pairs. Without a match
// it returns the closing zero, which the caller would step past, so the parentheses of a layout
// must balance.
const char* MatchingParen(const char* p)
{
    int depth = 1;
    for (; *p; ++p) {
        if (*p == '(')
            ++depth;
        else if (*p == ')' && --depth == 0)
            return p;
    }
    return p;
}

// Gives 1 for anything that is not w or d, which includes digits, blanks and condition signs;
// GroupAlign relies on this when it scans the raw text.
size_t FieldAlign(char t)
{
    switch (t) {
    case 'w': return 2;
    case 'd': return 4;
    default: return 1;
    }
}

// Largest alignment of the fields between p and the closing parenthesis.
size_t GroupAlign(const char* p, const char* end)
{
    // Fields of a nested group count as well, just as a nested struct raises the alignment of the
    // outer one. For (b w5) the result is 2.
    size_t a = 1;
    for (; p < end; ++p)
        if (FieldAlign(*p) > a)
            a = FieldAlign(*p);
    return a;
}

// Moves count items of one type between wire and memory and steps mem over them. With onWire false
// nothing is transferred, but mem still advances, so the fields behind an absent one reach their
// own members.
void RunField(char type, int count, bool onWire, tagLayoutRun& run, size_t& mem)
{
    if (type == 'e') {
        uint8_t* field = run.memory + mem;
        if (onWire) {
            if (run.encode) {
                // Limits N of an eN field to 256 bytes; the longest in the tables is e128.
                uint8_t wire[256] = {};
                EscapeDbcsText(field, count, reinterpret_cast<char*>(wire), count);
                run.writer->PutBytes(wire, count);
            } else {
                // Null means the body ended before the field was complete; the member then keeps
                // what it held.
                const uint8_t* wire = run.reader->Take(count);
                if (wire)
                    UnescapeDbcsText(reinterpret_cast<const char*>(wire), count, field, count);
            }
        }
        mem += count;
        return;
    }
    const size_t align = FieldAlign(type);
    mem = AlignUp(mem, align);
    for (int i = 0; i < count; ++i) {
        uint8_t* at = run.memory + mem;
        if (onWire) {
            switch (type) {
            case 'b':
                if (run.encode)
                    run.writer->PutU8(*at);
                else
                    run.reader->GetU8(*at);
                break;
            case 'x':
                if (run.encode) {
                    run.writer->PutU32(*at);
                } else {
                    uint32_t v;
                    // v has no value after a failed read, so the member is assigned only on
                    // success.
                    if (run.reader->GetU32(v))
                        *at = static_cast<uint8_t>(v);
                }
                break;
            case 'w': {
                uint16_t v;
                if (run.encode) {
                    // Copied bytewise because the record is reached through a byte pointer. PutU16
                    // and GetU16 convert between the host's number and big-endian.
                    std::memcpy(&v, at, 2);
                    run.writer->PutU16(v);
                } else if (run.reader->GetU16(v)) {
                    std::memcpy(at, &v, 2);
                }
                break;
            }
            case 'd': {
                uint32_t v;
                if (run.encode) {
                    std::memcpy(&v, at, 4);
                    run.writer->PutU32(v);
                } else if (run.reader->GetU32(v)) {
                    std::memcpy(at, &v, 4);
                }
                break;
            }
            }
        }
        // The types b, x, w and d are as large in memory as their alignment, so align serves as
        // the item size too. An x takes four bytes on the wire but one here.
        mem += align;
    }
}

// Runs a layout up to `end` with memory starting at `mem`; returns the
// memory offset after it.
size_t RunLayout(const char* p, const char* end, tagLayoutRun& run, size_t mem, bool onWire)
{
    // Handles one item per round: an optional _ or ? sign, then a field or a group. In a nested
    // call end is the group's closing parenthesis, so the text behind it is left to the outer
    // call.
    while (p < end && *p) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        bool present = onWire;
        if (*p == '_') {
            // In 0x1101 the _d leaves four bytes of memory unfilled where 0x1111 receives a u32,
            // so the b6 and b32 behind it have the same offsets in both replies.
            present = false;
            ++p;
        } else if (*p == '?') {
            const char op = p[1];
            p += 2;
            if (op == 'v') {
                present = onWire && DeviceProtocolVersion >= kIpCameraBandwidthVersion;
            } else {
                const uint32_t n = static_cast<uint32_t>(ReadCount(p, 0));
                // Stays false for a sign the switch does not know, and the field then counts as
                // absent from the wire.
                bool holds = false;
                switch (op) {
                case '>': holds = run.length > n; break;
                case '=': holds = run.length == n; break;
                case '!': holds = run.length != n; break;
                case 'g': holds = run.length >= n; break;
                }
                present = onWire && holds;
            }
            // A sign governs just the next field or group, which is read in this same round, so
            // the blanks between them have to be passed here.
            while (*p == ' ')
                ++p;
        }
        if (*p == '(') {
            const char* inner = p + 1;
            const char* close = MatchingParen(inner);
            p = close + 1;
            // The repeat count stands behind the parenthesis; without one the group runs once. A
            // copy in (b w5)4 takes 12 bytes of memory, the byte at 0 and the words from 2 to 11,
            // but 11 bytes on the wire.
            const int count = ReadCount(p, 1);
            const size_t align = GroupAlign(inner, close);
            for (int i = 0; i < count; ++i) {
                mem = AlignUp(mem, align);
                // An absent group is still walked, with present false, so that its members are
                // stepped over in memory.
                mem = RunLayout(inner, close, run, mem, present);
                // Pads the copy to the full struct size, so that the next copy starts like the
                // next element of an array.
                mem = AlignUp(mem, align);
            }
            continue;
        }
        const char type = *p++;
        const int count = ReadCount(p, 1);
        RunField(type, count, present, run, mem);
    }
    return mem;
}

void EncodeLayout(const char* layout, CByteWriter& w, const void* memory, uint32_t length)
{
    // The const is dropped because tagLayoutRun serves both directions; with encode true, RunField
    // only reads from memory.
    tagLayoutRun run{true, &w, nullptr, const_cast<uint8_t*>(static_cast<const uint8_t*>(memory)), length};
    RunLayout(layout, layout + std::strlen(layout), run, 0, true);
}

void DecodeLayout(const char* layout, CByteReader& r, void* memory, uint32_t length)
{
    // Nothing is reported back. When the body ends early, the reader stays failed and the
    // remaining members keep the zeros they were cleared to before the call.
    tagLayoutRun run{false, nullptr, &r, static_cast<uint8_t*>(memory), length};
    RunLayout(layout, layout + std::strlen(layout), run, 0, true);
}

// ---------------------------------------------------------------------------
// Request bodies that a layout cannot say

bool EncodeSwapped010B(CByteWriter& w, const tagCfgRequest& req)
{
    // The recorder takes the last two bytes in the opposite order of its
    // own reply 0x110A.
    const tagCode010AParm& p = req.parm.c010A;
    w.PutU16(p.word);
    w.PutU8(p.byte1);
    w.PutU8(p.byte3);
    w.PutU8(p.byte2);
    return true;
}

bool EncodeSetEvent(CByteWriter& w, const tagCfgRequest& req)
{
    // The record keeps the u32 before the fifteen bytes; the wire after.
    const tagSetEventParm& p = req.parm.event;
    w.PutU8(p.index);
    w.PutU16(p.event.flags);
    w.PutBytes(p.event.values, sizeof(p.event.values));
    // The length includes two digests of 16 bytes: 32 + 1 + 2 + 15 = 50 without the u32, 54 with
    // it, and 86 with the sixteen rows as well.
    if (req.length > 53)
        w.PutU32(p.event.word);
    if (req.length >= 86)
        for (uint16_t row : p.event.grid.rows)
            w.PutU16(row);
    return true;
}

bool EncodeGeneric(CByteWriter& w, const tagCfgRequest& req)
{
    const tagGenericRequest& p = req.parm.generic;
    // Refuses a length without a body before any of the body is written. A null body with length 0
    // is a valid empty request, for which PutBytes copies nothing.
    if (p.length && !p.body)
        return false;
    w.PutU16(p.classCode);
    w.PutU16(p.subCode);
    w.PutU16(p.length);
    w.PutBytes(p.body, p.length);
    return true;
}

// Narrow group lists 0x0325 / 0x0327: per group its own entry count.
bool EncodeNarrowGroups(CByteWriter& w, const tagCfgGroupList& list, bool withWord)
{
    uint32_t used = 0;
    for (int g = 0; g < list.groupCount; ++g)
        used += list.groupSizes[g];
    // The entries of all groups lie one after another in a single array, so the sum of the sizes
    // must not exceed totalEntries, or the loop below would read past it. A null array is accepted
    // only when every group is empty.
    if (used > list.totalEntries || (used && !list.entries))
        return false;
    w.PutU8(list.groupCount);
    // Runs on from group to group: with sizes 2 and 1 the second group sends entry 2.
    const tagCfgGroupEntry* e = list.entries;
    for (int g = 0; g < list.groupCount; ++g) {
        w.PutU8(list.groupSizes[g]);
        for (int i = 0; i < list.groupSizes[g]; ++i, ++e) {
            w.PutBytes(e->text, sizeof(e->text));
            w.PutU8(e->value);
            if (withWord)
                w.PutU32(e->word);
        }
    }
    return true;
}

// Wide group lists 0x0332 / 0x0334: one entry count for every group (the
// first group's); a shorter group is filled up with empty entries.
bool EncodeWideGroups(CByteWriter& w, const tagCfgGroupList& list, bool withWord)
{
    uint32_t used = 0;
    for (int g = 0; g < list.groupCount; ++g)
        used += list.groupSizes[g];
    // Uses the sum of the real sizes, since filler entries come from kEmpty and need no place in
    // the list.
    if (used > list.totalEntries || (used && !list.entries))
        return false;
    // With no groups, both counts go out as 0. A group sends at most this many entries, so the
    // first group has to be the largest for the whole list to be sent.
    const uint8_t per = list.groupCount ? list.groupSizes[0] : 0;
    w.PutU32(list.groupCount);
    w.PutU32(per);
    const tagCfgGroupEntry* e = list.entries;
    static const tagCfgGroupEntry kEmpty = {};
    for (int g = 0; g < list.groupCount; ++g) {
        for (int i = 0; i < per; ++i) {
            const tagCfgGroupEntry& entry = i < list.groupSizes[g] ? e[i] : kEmpty;
            w.PutU32(entry.value);
            if (withWord)
                w.PutU32(entry.word);
            w.PutBytes(entry.text, sizeof(entry.text));
        }
        // Advances by the group's own size and not by per, because the list holds no fillers. With
        // sizes 3 and 1 the second group starts at entry 3 and sends it followed by two empty
        // entries.
        e += list.groupSizes[g];
    }
    return true;
}

// Writes the body behind the digests. False means the request itself cannot be sent; running out
// of buffer is not reported here, as EncodeCfgRequest asks the writer for that at the end.
typedef bool (*RequestEncoder)(CByteWriter&, const tagCfgRequest&);

// A row sets either layout or encoder, and the encoder is tried first. An empty layout is a valid
// row: such a request consists of the header and the digests.
struct tagRequestLayout {
    uint16_t code;
    const char* layout;      // body after the digests
    RequestEncoder encoder;  // when a layout cannot say it
};

bool Enc0325(CByteWriter& w, const tagCfgRequest& r) { return EncodeNarrowGroups(w, r.parm.groups, false); }
bool Enc0327(CByteWriter& w, const tagCfgRequest& r) { return EncodeNarrowGroups(w, r.parm.groups, true); }
bool Enc0332(CByteWriter& w, const tagCfgRequest& r) { return EncodeWideGroups(w, r.parm.groups, false); }
bool Enc0334(CByteWriter& w, const tagCfgRequest& r) { return EncodeWideGroups(w, r.parm.groups, true); }

// Shared by request 0x031F and reply 0x131E, so both directions change together. The first u32
// lies at offset 4 in memory, after three bytes of padding, but at offset 1 on the wire.
const char kDialLayout[] = "b d d b128 b64 d b32 b w b b16 b1024";
// A copy has four bytes, a u16 at offset 4 and a byte at 6, padded to 8: the 32 copies take 256
// bytes in memory and 224 on the wire.
const char kProfilesLayout[] = "(b b b b w b)32";
// Twelve bytes a copy both in memory and on the wire, as no field needs padding. Reply 0x1401 has
// the same entries in front of its names.
const char kCameraListEntries[] = "(b b w d b b w)5";

// 0x0408 has no request body the program can build: it is left out, so it
// encodes to nothing.
const tagRequestLayout kRequests[] = {
    {0x0102, "d b6", nullptr},
    {0x0103, "", nullptr},
    {0x0104, "", nullptr},
    {0x0105, "d b32 w b b d", nullptr},
    {0x0106, "b32", nullptr},
    {0x0107, "d d", nullptr},
    {0x0108, "", nullptr},
    {0x010A, "", nullptr},
    {0x010B, nullptr, EncodeSwapped010B},
    {0x010C, "", nullptr},
    {0x010D, "", nullptr},
    {0x010E, "b27", nullptr},
    {0x010F, "", nullptr},
    {0x0110, "", nullptr},
    {0x0111, "d4", nullptr},
    {0x0112, "", nullptr},
    {0x0201, "", nullptr},
    {0x0202, "b5 b160 ?>200 b5", nullptr},
    {0x0203, "", nullptr},
    {0x0204, "w5 b160 b40", nullptr},
    {0x0205, "", nullptr},
    {0x0206, "d", nullptr},
    {0x0207, "", nullptr},
    {0x0208, "d w w", nullptr},
    {0x0209, "", nullptr},
    {0x020A, "w w", nullptr},
    {0x0301, "", nullptr},
    {0x0302, "d8 b64 b16 ?>144 b ?>145 b", nullptr},
    {0x0303, "", nullptr},
    {0x0304, "d b128 b128", nullptr},
    {0x0305, "", nullptr},
    {0x0306, "d", nullptr},
    {0x030C, "", nullptr},
    {0x030D, "d3", nullptr},
    {0x030E, "", nullptr},
    {0x030F, "b4 ?=44 d ?!44 b64 d", nullptr},
    {0x0310, "b", nullptr},
    {0x0311, "b d", nullptr},
    {0x0312, "", nullptr},
    {0x0313, "b16", nullptr},
    {0x0314, "b", nullptr},
    {0x0315, "b11", nullptr},
    {0x0316, "", nullptr},
    {0x0317, "b16", nullptr},
    {0x0318, "", nullptr},
    {0x0319, "b", nullptr},
    {0x031A, "", nullptr},
    {0x031B, "b b192", nullptr},
    {0x031C, "b", nullptr},
    {0x031D, "b34", nullptr},
    {0x031E, "", nullptr},
    {0x031F, kDialLayout, nullptr},
    {0x0320, "", nullptr},
    {0x0321, "b b128 b128 b b", nullptr},
    {0x0322, "", nullptr},
    {0x0323, "b", nullptr},
    {0x0324, "", nullptr},
    {0x0325, nullptr, Enc0325},
    {0x0326, "", nullptr},
    {0x0327, nullptr, Enc0327},
    {0x0328, "b b", nullptr},
    {0x0329, "b b", nullptr},
    {0x0330, "b b", nullptr},
    {0x0331, "", nullptr},
    {0x0332, nullptr, Enc0332},
    {0x0333, "", nullptr},
    {0x0334, nullptr, Enc0334},
    {0x0335, "x x", nullptr},
    {0x0336, "x x", nullptr},
    {0x0337, "x x", nullptr},
    {0x0338, "", nullptr},
    {0x0339, "b65", nullptr},
    {0x0340, "", nullptr},
    {0x0341, kProfilesLayout, nullptr},
    {0x0342, "", nullptr},
    {0x0343, "b b", nullptr},
    {0x0344, "", nullptr},
    {0x0345, "e24", nullptr},
    {0x0346, "", nullptr},
    {0x0347, "d", nullptr},
    {0x0348, "", nullptr},
    {0x0349, "b5", nullptr},
    {0x034A, "", nullptr},
    {0x034B, "d", nullptr},
    {0x0401, "", nullptr},
    {0x0402, kCameraListEntries, nullptr},
    {0x0403, "", nullptr},
    {0x0404, "b", nullptr},
    {0x0405, "b (w e32 b6 w)", nullptr},
    {0x0406, "b", nullptr},
    {0x0407, "b (w w b32 b32 b32 b5 b128 w w ?v b)", nullptr},
    {0x0409, "d d", nullptr},
    {0x0501, "", nullptr},
    {0x0502, "d b32 d31", nullptr},
    {0x0601, "b", nullptr},
    {0x0602, "b8", nullptr},
    {0x0701, "d", nullptr},
    {0x0702, "d (d d d b4 d b4 ?=216 d w4)5", nullptr},
    {0x0703, "", nullptr},
    {0x0704, "d d", nullptr},
    {0x0705, "", nullptr},
    {0x0706, "b", nullptr},
    {0x0707, "b25", nullptr},
    {0x0708, "b", nullptr},
    {0x0709, nullptr, EncodeSetEvent},
    {0x070A, "", nullptr},
    {0x070B, "(b w w w w)4", nullptr},
    {0x070C, "", nullptr},
    {0x070D, "(d d w w w w)5", nullptr},
    {0x070E, "b", nullptr},
    {0x070F, "b w4 b6", nullptr},
    {0x0710, "b", nullptr},
    {0x0711, "b (b w w w)4", nullptr},
    {0x0712, "b", nullptr},
    {0x0713, "b (b w w w)4", nullptr},
    {0x0714, "b", nullptr},
    {0x0715, "b (b w w w)4", nullptr},
    {0x0716, "", nullptr},
    {0x0717, "b w5", nullptr},
    {0x0718, "", nullptr},
    {0x0719, "(b w5)4", nullptr},
    {0x071A, "b", nullptr},
    {0x071B, "b b36", nullptr},
    {0x0801, "", nullptr},
    {0x0802, "d d", nullptr},
    {0x0803, "", nullptr},
    {0x0901, "", nullptr},
    {0x0902, "", nullptr},
    {0x0903, "", nullptr},
    {0x0904, "", nullptr},
    {0x0A01, "", nullptr},
    {0x0A02, "d d", nullptr},
    {0x0A03, "", nullptr},
    {0x0A04, "d d", nullptr},
    {0x0B01, "", nullptr},
    {0x0B02, "b4", nullptr},
    {0x0B06, nullptr, EncodeGeneric},
    {0x0B07, "", nullptr},
    {0x0B08, "b b w", nullptr},
    {0x0C01, "", nullptr},
    {0x0C02, "d", nullptr},
    {0x0D03, "", nullptr},
    {0x0D04, "d", nullptr},
    {0x0D05, "", nullptr},
    {0x0D06, "d", nullptr},
    {0x0D07, "", nullptr},
    {0x0D08, "b b w d d", nullptr},
    {0x0E01, "b b3", nullptr},
    {0x0E02, "b b3", nullptr},
    {0x0E03, "", nullptr},
    {0x0E04, "d11", nullptr},
    {0x0E05, "d", nullptr},
    {0x0E06, "d", nullptr},
    {0x0E07, "", nullptr},
    {0x0E08, "", nullptr},
};

// Null makes EncodeCfgRequest give up and return 0, unlike a row with an empty layout, which is
// still sent.
const tagRequestLayout* FindRequest(uint16_t code)
{
    for (const tagRequestLayout& r : kRequests)
        if (r.code == code)
            return &r;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Reply bodies that a layout cannot say. Each returns false when a count
// or length of the body points past the bytes received.

typedef bool (*ReplyDecoder)(CByteReader&, tagCfgReply&);

// True when n items of `each` bytes fit in what is left of the body.
bool Fits(const CByteReader& r, uint64_t n, uint64_t each) { return n * each <= r.remaining(); }

// Zero bytes give null, which std::free accepts. The memory has to come from calloc or malloc
// because FreeCfgReply releases it with std::free, and clearing it gives fields that are not
// received the value 0.
void* AllocCleared(uint64_t bytes) { return bytes ? std::calloc(1, static_cast<size_t>(bytes)) : nullptr; }

bool DecDeviceInfo(CByteReader& r, tagCfgReply& reply)
{
    // The fields before the condition add up to 152 bytes, and the u16 at the end makes 154.
    DecodeLayout("d b16 b32 b32 b24 d b6 b2 b32 ?=154 w", r, &reply.parm.deviceInfo, reply.length);
    // A reply of another length resets the version to 0, so the revision of a device queried
    // earlier does not stay in force.
    DeviceProtocolVersion = reply.length == 154 ? reply.parm.deviceInfo.protocolVersion : 0;
    return true;
}

bool DecTimeZoneList(CByteReader& r, tagCfgReply& reply)
{
    tagTimeZoneListParm& p = reply.parm.timeZoneList;
    uint32_t n = 0;
    // The decoders below treat a body that ends before its count as an empty list and succeed with
    // the cleared record. A count that promises more than was received is a failure instead.
    if (!r.GetU32(n))
        return true;
    // Tested before the allocations, so a false count cannot ask for memory beyond what the body
    // could fill.
    if (!Fits(r, n, kTimeZoneNameSize + kTimeZoneRuleSize))
        return false;
    p.count = n;
    p.names = static_cast<uint8_t*>(AllocCleared(uint64_t(n) * kTimeZoneNameSize));
    p.rules = static_cast<uint8_t*>(AllocCleared(uint64_t(n) * kTimeZoneRuleSize));
    if (n) {
        r.GetBytes(p.names, size_t(n) * kTimeZoneNameSize);
        r.GetBytes(p.rules, size_t(n) * kTimeZoneRuleSize);
    }
    return true;
}

bool DecTimeZoneFlags(CByteReader& r, tagCfgReply& reply)
{
    tagTimeZoneFlagsParm& p = reply.parm.timeZoneFlags;
    uint32_t n = 0;
    if (!r.GetU32(n))
        return true;
    if (n > kMaxTimeZoneFlags)
        n = 0;  // the recorder's way of saying it has no table
    // A count above kMaxTimeZoneFlags has become 0 by now, so it gives an empty table and not a
    // failed reply.
    if (!Fits(r, n, 1))
        return false;
    p.count = n;
    r.GetBytes(p.flags, n);
    return true;
}

bool DecRemoteUsers(CByteReader& r, tagCfgReply& reply)
{
    tagRemoteUsersParm& p = reply.parm.remoteUsers;
    uint32_t n = 0;
    if (!r.GetU32(n))
        return true;
    // The entry layout has no padding, 16 + 16 + 2 + 2 + 8 = 44 bytes, so the struct size also
    // measures an entry on the wire.
    if (!Fits(r, n, sizeof(tagRemoteUserEntry)))
        return false;
    p.count = n;
    p.entries = static_cast<tagRemoteUserEntry*>(AllocCleared(uint64_t(n) * sizeof(tagRemoteUserEntry)));
    for (uint32_t i = 0; i < n; ++i)
        DecodeLayout("(b16 b16 w w b8)", r, &p.entries[i], reply.length);
    return true;
}

bool Dec1310(CByteReader& r, tagCfgReply& reply)
{
    tagCode0310Parm& p = reply.parm.c0310;
    uint32_t n = 0;
    // The result needs no test: if this read fails, the next one fails too and the reply ends as
    // an empty list.
    r.GetU8(p.byte);
    if (!r.GetU32(n))
        return true;
    if (!Fits(r, n, 1))
        return false;
    p.word = n;
    p.bytes = static_cast<uint8_t*>(AllocCleared(n));
    r.GetBytes(p.bytes, n);
    return true;
}

// Narrow group lists 0x1324 / 0x1326: a byte count per group.
bool DecodeNarrowGroups(CByteReader& r, tagCfgGroupList& list, bool withWord)
{
    // An entry is 24 bytes of text and one byte of value, with four more for the word.
    const size_t entryWire = withWord ? 29 : 25;
    uint8_t groups = 0;
    if (!r.GetU8(groups))
        return true;
    // First walk the counts, so that nothing is allocated for a list
    // that does not fit the body.
    CByteReader scan = r;
    uint32_t total = 0;
    for (int g = 0; g < groups; ++g) {
        uint8_t m = 0;
        // Sizes 2 and 1 with entries of 25 bytes need 1 + 50 + 1 + 25 = 77 bytes behind the group
        // count. As scan is a copy, r still stands at the first size, and the second pass reads
        // only what has been checked here.
        if (!scan.GetU8(m) || !scan.Skip(m * entryWire))
            return false;
        total += m;
    }
    list.groupCount = groups;
    list.totalEntries = total;
    list.entries = static_cast<tagCfgGroupEntry*>(AllocCleared(uint64_t(total) * sizeof(tagCfgGroupEntry)));
    tagCfgGroupEntry* e = list.entries;
    for (int g = 0; g < groups; ++g) {
        r.GetU8(list.groupSizes[g]);
        for (int i = 0; i < list.groupSizes[g]; ++i, ++e) {
            r.GetBytes(e->text, sizeof(e->text));
            r.GetU8(e->value);
            if (withWord)
                r.GetU32(e->word);
        }
    }
    return true;
}

// Wide group lists 0x1331 / 0x1333: u32 group and entry counts.
bool DecodeWideGroups(CByteReader& r, tagCfgGroupList& list, bool withWord)
{
    // The value takes four bytes here instead of one, which makes 4 + 24, and the word adds four.
    const size_t entryWire = withWord ? 32 : 28;
    uint32_t groups = 0, per = 0;
    if (!r.GetU32(groups) || !r.GetU32(per))
        return true;
    // The record keeps both counts in bytes.
    if (groups > kMaxCfgGroups || per > 255 || !Fits(r, uint64_t(groups) * per, entryWire))
        return false;
    list.groupCount = static_cast<uint8_t>(groups);
    list.totalEntries = groups * per;
    list.entries = static_cast<tagCfgGroupEntry*>(AllocCleared(uint64_t(groups) * per * sizeof(tagCfgGroupEntry)));
    for (uint32_t g = 0; g < groups; ++g) {
        list.groupSizes[g] = static_cast<uint8_t>(per);
        for (uint32_t i = 0; i < per; ++i) {
            // All groups have the same size, so group g starts at g * per: with per 3, entry 1 of
            // group 2 is entries[7].
            tagCfgGroupEntry& e = list.entries[g * per + i];
            uint32_t v = 0;
            r.GetU32(v);
            e.value = static_cast<uint8_t>(v);
            if (withWord)
                r.GetU32(e.word);
            r.GetBytes(e.text, sizeof(e.text));
        }
    }
    return true;
}

bool Dec1324(CByteReader& r, tagCfgReply& reply) { return DecodeNarrowGroups(r, reply.parm.groups, false); }
bool Dec1326(CByteReader& r, tagCfgReply& reply) { return DecodeNarrowGroups(r, reply.parm.groups, true); }
bool Dec1331(CByteReader& r, tagCfgReply& reply) { return DecodeWideGroups(r, reply.parm.groups, false); }
bool Dec1333(CByteReader& r, tagCfgReply& reply) { return DecodeWideGroups(r, reply.parm.groups, true); }

bool DecLanguage(CByteReader& r, tagCfgReply& reply)
{
    tagLanguageParm& p = reply.parm.language;
    r.GetU32(p.language);
    // The language takes four bytes and the count one, so a shorter message has no room for even
    // part of a name and leaves count at 0.
    if (reply.length < 6)
        return true;
    uint8_t n = 0;
    if (!r.GetU8(n))
        return true;
    if (!Fits(r, n, sizeof(p.names[0])))
        return false;
    // The record holds twenty names; further ones are passed over.
    p.count = n < kMaxLanguages ? n : kMaxLanguages;
    for (int i = 0; i < p.count; ++i) {
        // Not null, because Fits has found room for n names and count is not above n.
        const uint8_t* name = r.Take(sizeof(p.names[i]));
        UnescapeDbcsText(reinterpret_cast<const char*>(name), sizeof(p.names[i]), reinterpret_cast<uint8_t*>(p.names[i]),
                         sizeof(p.names[i]));
    }
    return true;
}

bool DecCameraList(CByteReader& r, tagCfgReply& reply)
{
    tagCameraListParm& p = reply.parm.cameraList;
    // The five entries come first at a fixed size; the count and the names follow and are absent
    // when the body ends here.
    DecodeLayout(kCameraListEntries, r, p.entries, reply.length);
    uint8_t n = 0;
    if (!r.GetU8(n))
        return true;
    if (!Fits(r, n, sizeof(p.names[0])))
        return false;
    p.count = n;
    r.GetBytes(p.names, size_t(n) * sizeof(p.names[0]));
    return true;
}

bool DecRecZones(CByteReader& r, tagCfgReply& reply)
{
    tagRecZoneListsParm& p = reply.parm.recZones;
    // Four lists follow each other, each with its own byte count in front. If the body ends before
    // a count, the lists read so far are kept and the others stay empty.
    for (int i = 0; i < 4; ++i) {
        uint8_t n = 0;
        if (!r.GetU8(n))
            return true;
        if (!Fits(r, n, kRecZoneSetSize))
            return false;
        p.counts[i] = n;
        p.lists[i] = static_cast<uint8_t*>(AllocCleared(uint64_t(n) * kRecZoneSetSize));
        r.GetBytes(p.lists[i], size_t(n) * kRecZoneSetSize);
    }
    // Behind the lists come three bytes for each item of the fourth one, without a count of their
    // own. On failure the lists already allocated are released by DecodeCfgReply.
    if (!Fits(r, p.counts[3], 3))
        return false;
    p.extra = static_cast<uint8_t*>(AllocCleared(uint64_t(p.counts[3]) * 3));
    r.GetBytes(p.extra, size_t(p.counts[3]) * 3);
    return true;
}

bool DecEvent(CByteReader& r, tagCfgReply& reply)
{
    // On the wire the u32 follows the fifteen bytes; the record keeps it first.
    tagEventSetParm& p = reply.parm.event;
    r.GetU16(p.flags);
    r.GetBytes(p.values, sizeof(p.values));
    // Without digests and index the lengths are 33 below those in EncodeSetEvent: 2 + 15 = 17
    // bytes, 21 with the u32 and 53 with the rows.
    if (reply.length > 20)
        r.GetU32(p.word);
    if (reply.length >= 53)
        for (uint16_t& row : p.grid.rows)
            r.GetU16(row);
    return true;
}

bool DecGeneric(CByteReader& r, tagCfgReply& reply)
{
    tagGenericReply& p = reply.parm.generic;
    uint16_t n = 0;
    if (!r.GetU16(n))
        return true;
    // A body longer than the message announces is not there at all.
    if (n == 0 || int64_t(n) > int64_t(reply.length) - 2)
        return true;
    // With a length of 10, a count of 8 passes the test above while 9 leaves the record empty. A
    // count that passes but exceeds the bytes received means a reply cut short, and that fails.
    if (!Fits(r, n, 1))
        return false;
    p.length = n;
    p.body = static_cast<uint8_t*>(AllocCleared(n));
    r.GetBytes(p.body, n);
    return true;
}

bool DecStreamServer(CByteReader& r, tagCfgReply& reply)
{
    tagStreamServerParm& p = reply.parm.streamServer;
    uint32_t n = 0;
    if (!r.GetU32(n))
        return true;
    if (!Fits(r, n, sizeof(tagStreamServerEntry)))
        return false;
    p.count = n;
    p.entries = static_cast<tagStreamServerEntry*>(AllocCleared(uint64_t(n) * sizeof(tagStreamServerEntry)));
    // The fields add up to 240 bytes without padding, so sizeof in the check above matches the
    // wire.
    for (uint32_t i = 0; i < n; ++i)
        DecodeLayout("(b128 b24 b12 d d b24 d7 b b3 d3)", r, &p.entries[i], reply.length);
    // These two stand behind the last entry and are not covered by Fits; when missing, they stay
    // 0.
    r.GetU32(p.tail[0]);
    r.GetU32(p.tail[1]);
    return true;
}

bool DecWordList(CByteReader& r, tagCfgReply& reply)
{
    tagWordListParm& p = reply.parm.wordList;
    uint32_t n = 0;
    if (!r.GetU32(n))
        return true;
    if (!Fits(r, n, 4))
        return false;
    p.count = n;
    p.words = static_cast<uint32_t*>(AllocCleared(uint64_t(n) * 4));
    // Read one at a time to turn each from big-endian into the host's order; a single GetBytes
    // would leave the bytes swapped on a little-endian machine.
    for (uint32_t i = 0; i < n; ++i)
        r.GetU32(p.words[i]);
    return true;
}

bool Dec1E05(CByteReader& r, tagCfgReply& reply)
{
    tagCode0E05Parm& p = reply.parm.c0E05;
    uint32_t n = 0;
    r.GetU32(p.word);
    if (!r.GetU32(n))
        return true;
    if (!Fits(r, n, 1))
        return false;
    p.length = n;
    p.data = static_cast<uint8_t*>(AllocCleared(n));
    r.GetBytes(p.data, n);
    return true;
}

bool DecLog(CByteReader& r, tagCfgReply& reply)
{
    tagCfgLogParm& p = reply.parm.log;
    const uint32_t kEmptySlot = 0xFFFFFFFFu;
    uint32_t n = 0;
    if (!r.GetU32(n))
        return true;
    if (!Fits(r, n, sizeof(tagCfgLogEntry)))
        return false;
    // Sized for all n slots, because the number of empty ones is known only after the loop.
    p.entries = static_cast<tagCfgLogEntry*>(AllocCleared(uint64_t(n) * sizeof(tagCfgLogEntry)));
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t id = 0;
        r.GetU32(id);
        if (id == kEmptySlot) {
            // Passes the rest of the slot, 2 + 2 + 1 + 1 + 2 + 4 = 12 bytes, so the next round
            // starts at an id.
            r.Skip(12);
            continue;
        }
        // Kept entries close up: ids 5, empty, 7 become entries 0 and 1, and count is 2, not 3.
        tagCfgLogEntry& e = p.entries[kept++];
        e.id = id;
        // The id is already read, so the layout starts at word1; the fields from there on must
        // keep this order in the struct.
        DecodeLayout("w w b b w d", r, &e.word1, reply.length);
    }
    p.count = kept;
    return true;
}

// As in tagRequestLayout, either layout or decoder is set. A decoder that allocates also needs a
// case in FreeCfgReply for its code.
struct tagReplyLayout {
    uint16_t code;
    const char* layout;
    ReplyDecoder decoder;
};

// Conditions here test the body alone, while those in kRequests include 32 bytes of digests. Reply
// 0x1701 has the optional u32 at 4 + 5 * 36 = 184, and its request counterpart 0x0702 at 216.
const tagReplyLayout kReplies[] = {
    {0x1101, "b16 b32 b32 b24 d _d b6 b32", nullptr},
    // Also the reply of REQ_SET_TIME_ZONE, whose caller reads the status only.
    {0x1111, "b16 b32 b32 b24 d d b6 b32", nullptr},
    {0x1104, nullptr, DecDeviceInfo},
    {0x1108, "d d", nullptr},
    {0x110A, "w b b b", nullptr},
    {0x110C, "b d d", nullptr},
    {0x110D, "b27 ?>27 b", nullptr},
    {0x110F, nullptr, DecTimeZoneList},
    {0x1110, "d5", nullptr},
    {0x1112, nullptr, DecTimeZoneFlags},
    {0x1201, "b5 b160 b5", nullptr},
    {0x1203, "w5 b160 b40", nullptr},
    {0x1205, nullptr, DecRemoteUsers},
    {0x1207, "d w w", nullptr},
    {0x1209, "w w", nullptr},
    {0x1301, "d8 b64 b16 ?>112 b ?>113 b", nullptr},
    {0x1303, "d b128 b128 e128", nullptr},
    {0x1305, "d", nullptr},
    {0x130C, "d3", nullptr},
    {0x130E, "b4 ?=12 d ?!12 b64 d", nullptr},
    {0x1310, nullptr, Dec1310},
    {0x1312, "b16", nullptr},
    {0x1314, "b11", nullptr},
    {0x1316, "b16", nullptr},
    {0x1318, "b", nullptr},
    {0x131A, "b b192", nullptr},
    {0x131C, "b34", nullptr},
    {0x131E, kDialLayout, nullptr},
    {0x1320, "b b128 b128 b b", nullptr},
    {0x1322, "b", nullptr},
    {0x1324, nullptr, Dec1324},
    {0x1326, nullptr, Dec1326},
    {0x1331, nullptr, Dec1331},
    {0x1333, nullptr, Dec1333},
    {0x1338, "b65", nullptr},
    {0x1340, kProfilesLayout, nullptr},
    {0x1342, "b b", nullptr},
    {0x1344, "e24", nullptr},
    {0x1346, nullptr, DecLanguage},
    {0x1348, "b5", nullptr},
    {0x134A, "d", nullptr},
    {0x1401, nullptr, DecCameraList},
    {0x1403, "b b b", nullptr},
    {0x1404, "w e32 b6 w", nullptr},
    {0x1406, "w w b32 b32 b32 b5 b128 w w ?v b", nullptr},
    {0x1408, "d d", nullptr},
    {0x1501, "d b32 d31", nullptr},
    {0x1601, "b8", nullptr},
    {0x1701, "d (d d d b4 d b4 ?=184 d w4)5", nullptr},
    {0x1703, "d d", nullptr},
    {0x1705, nullptr, DecRecZones},
    {0x1706, "b24", nullptr},
    {0x1708, nullptr, DecEvent},
    {0x170A, "(b w w w w)4 ?=72 (b w w w w)4", nullptr},
    {0x170C, "(d d w w w w)5", nullptr},
    {0x170E, "b w4 b6", nullptr},
    {0x1710, "b (b w w w)4", nullptr},
    {0x1712, "b (b w w w)4", nullptr},
    {0x1714, "b (b w w w)4", nullptr},
    {0x1716, "b w5", nullptr},
    {0x1718, "(b w5)4", nullptr},
    {0x171A, "b36", nullptr},
    {0x1801, "d4", nullptr},
    {0x1A01, "d d", nullptr},
    {0x1A03, "d d", nullptr},
    {0x1B01, "b4 ?=8 d", nullptr},
    {0x1B06, nullptr, DecGeneric},
    {0x1B07, "b b w b128", nullptr},
    {0x1C01, "d", nullptr},
    {0x1D03, nullptr, DecStreamServer},
    {0x1D05, "d", nullptr},
    {0x1D07, "b b w d d", nullptr},
    {0x1E01, "b b3", nullptr},
    {0x1E03, nullptr, DecWordList},
    {0x1E05, nullptr, Dec1E05},
    {0x1E07, nullptr, DecLog},
};

// For a code not listed, DecodeCfgReply fills in only the header fields of the record.
const tagReplyLayout* FindReply(uint16_t code)
{
    for (const tagReplyLayout& r : kReplies)
        if (r.code == code)
            return &r;
    return nullptr;
}

}  // namespace

// Returns null for a status without a text, so the caller has to be ready for that. The row
// belongs to the static table and must not be freed.
const tagCfgStatusText* FindCfgStatusText(uint16_t status)
{
    for (const tagCfgStatusText& t : kStatusTexts)
        if (t.status == status)
            return &t;
    return nullptr;
}

// Appends one request at offset and returns the bytes written, or 0 with offset unmoved. The
// caller sets req.length, digests included: it goes into the header as given, decides whether a
// body follows and drives the layout conditions.
int EncodeCfgRequest(uint8_t* buffer, int size, int& offset, const tagCfgRequest& req)
{
    InitByteOrder();
    if (offset < 0 || offset > size)
        return 0;
    CByteWriter w(buffer + offset, static_cast<size_t>(size - offset));
    const uint16_t flags = g_CfgDeviceKind == kRecorderDeviceKind ? kRecorderRequestFlags : req.flags;
    if (!PutNetMsgHeader(w, tagNetMsgHeader{req.code, flags, req.length}))
        return 0;
    // A length of 0 sends the bare header, without digests and without a look into the table.
    if (req.length == 0) {
        offset += static_cast<int>(w.offset());
        return static_cast<int>(w.offset());
    }

    if (req.code == REQ_DISCOVERY) {
        w.PutU32(req.parm.word);  // no digests in the discovery request
    } else {
        const tagRequestLayout* layout = FindRequest(req.code);
        if (!layout)
            return 0;
        uint8_t digest[kDigestSize];
        {
            std::lock_guard<std::mutex> lock(DigestLock());
            // One byte longer than a field and zeroed, so a name or password that fills all
            // kCfgFieldSize bytes still ends in a zero.
            char field[kCfgFieldSize + 1] = {};
            std::memcpy(field, req.user, kCfgFieldSize);
            DigestField(field, digest);
            w.PutBytes(digest, kDigestSize);
            // Overwrites the whole field, so nothing of the user name gets into the second digest.
            std::memcpy(field, req.password, kCfgFieldSize);
            DigestField(field, digest);
            w.PutBytes(digest, kDigestSize);
        }
        if (layout->encoder) {
            if (!layout->encoder(w, req))
                return 0;
        } else {
            EncodeLayout(layout->layout, w, &req.parm, req.length);
        }
    }
    // One test covers all writes since the header, as the writer stays failed. The buffer may hold
    // part of a request by then, but offset still points before it.
    if (!w.ok())
        return 0;
    offset += static_cast<int>(w.offset());
    return static_cast<int>(w.offset());
}

// Returns the bytes read, 0 for a code without a row, or -1 for a missing header or a count that
// does not fit; offset moves only in the first case. The record must come in zeroed or from an
// earlier decode, because its code and pointers are used before it is cleared.
int DecodeCfgReply(const uint8_t* buffer, int size, int& offset, tagCfgReply& reply)
{
    // Pages read a whole chain of replies into one record: what the last
    // reply hung on it goes before the record is cleared.
    FreeCfgReply(reply);
    std::memset(&reply, 0, sizeof(reply));
    if (offset < 0 || size - offset < kNetMsgHeaderSize)
        return -1;
    CByteReader head(buffer + offset, size_t(size - offset));
    tagNetMsgHeader header = {};
    ReadNetMsgHeader(head, header);
    reply.code = header.command;
    reply.status = header.status;
    reply.length = header.length;

    const tagReplyLayout* layout = FindReply(reply.code);
    // Code, status and length are already set, so the caller can still tell what arrived.
    if (!layout)
        return 0;
    // The body is what the header announces, as far as it was received.
    size_t body = head.remaining();
    if (reply.length < body)
        body = reply.length;
    // Bounded by this body, so a decoder with a false count cannot run into the next message in
    // the buffer.
    CByteReader r(buffer + offset + kNetMsgHeaderSize, body);
    bool fits = true;
    if (layout->decoder)
        fits = layout->decoder(r, reply);
    else
        DecodeLayout(layout->layout, r, &reply.parm, reply.length);
    if (!fits) {
        // Has to come before the clearing, which would wipe the pointers to lists a decoder had
        // allocated before it failed.
        FreeCfgReply(reply);
        std::memset(&reply.parm, 0, sizeof(reply.parm));
        return -1;
    }
    // Counts what the decoder took, which is less than the announced length when the body has
    // bytes behind the known fields.
    const int read = kNetMsgHeaderSize + static_cast<int>(r.offset());
    offset += read;
    return read;
}

// Looks at the header first and decodes the body only when it answers requestCode. Another message
// gives its code, status and length with an empty payload and returns kCfgOtherReply; offset stays
// on it, so it can be decoded afterwards.
int DecodeCfgReplyTo(uint16_t requestCode, const uint8_t* buffer, int size, int& offset, tagCfgReply& reply)
{
    // Too short for a header: DecodeCfgReply clears the record and returns -1.
    if (offset < 0 || size - offset < kNetMsgHeaderSize)
        return DecodeCfgReply(buffer, size, offset, reply);
    CByteReader head(buffer + offset, size_t(size - offset));
    tagNetMsgHeader header = {};
    ReadNetMsgHeader(head, header);
    if (header.command == CfgReplyCode(requestCode))
        return DecodeCfgReply(buffer, size, offset, reply);
    // Releases by the record's old code, so it must run before the new code is stored.
    FreeCfgReply(reply);
    std::memset(&reply, 0, sizeof(reply));
    reply.code = header.command;
    reply.status = header.status;
    reply.length = header.length;
    return kCfgOtherReply;
}

// Selects the lists to release by reply.code, so the code must not be changed while the record
// holds any. The pointers become null, which makes a second call harmless, but the counts keep
// their values and must not be used to walk the lists afterwards.
void FreeCfgReply(tagCfgReply& reply)
{
    tagCfgReplyPayload& p = reply.parm;
    switch (reply.code) {
    case 0x110F:
        std::free(p.timeZoneList.names);
        std::free(p.timeZoneList.rules);
        p.timeZoneList.names = p.timeZoneList.rules = nullptr;
        break;
    case 0x1205:
        std::free(p.remoteUsers.entries);
        p.remoteUsers.entries = nullptr;
        break;
    case 0x1310:
        std::free(p.c0310.bytes);
        p.c0310.bytes = nullptr;
        break;
    case 0x1324:
    case 0x1326:
    case 0x1331:
    case 0x1333:
        std::free(p.groups.entries);
        p.groups.entries = nullptr;
        break;
    case 0x1705:
        // Taken by reference, so that the null goes into the record itself. Lists that were not
        // reached in decoding are null already.
        for (uint8_t*& list : p.recZones.lists) {
            std::free(list);
            list = nullptr;
        }
        std::free(p.recZones.extra);
        p.recZones.extra = nullptr;
        break;
    case 0x1B06:
        std::free(p.generic.body);
        p.generic.body = nullptr;
        break;
    case 0x1D03:
        std::free(p.streamServer.entries);
        p.streamServer.entries = nullptr;
        break;
    case 0x1E03:
        std::free(p.wordList.words);
        p.wordList.words = nullptr;
        break;
    case 0x1E05:
        std::free(p.c0E05.data);
        p.c0E05.data = nullptr;
        break;
    case 0x1E07:
        std::free(p.log.entries);
        p.log.entries = nullptr;
        break;
    // The other replies keep their whole payload inside the record, and a zeroed record has code 0
    // and ends here too.
    default:
        break;
    }
}
