// Camera groups and their file "group.info": named sets of channels, from
// one or more recorders, that the live program shows together, each channel
// in a fixed channel window. Little-endian, unlike the wire formats.
//
//   0   4   magic "GRPD" (four bytes, no zero)
//   4   1   major version 1
//   5   1   minor version 3
//   6   2   16-bit value 1
//   8   4   group count, signed
//   12  5480 × count  tagGroupRecord
//
// Texts are zero-padded, and a text may fill its whole field: read them
// as fixed fields (FieldLength), never as zero-terminated strings. A file
// loaded and saved again comes out byte for byte the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

constexpr int kMaxGroups = 16;
constexpr int kMaxGroupMembers = 16;
constexpr int kGroupChannels = 16;
constexpr size_t kGroupHeaderSize = 12;

#pragma pack(push, 1)
// One recorder of a group.
struct tagGroupMember {
    char szName[32];
    char szSerial[24];
    uint8_t Mac[6];
    char szAddress[128];
    uint16_t nPort3;
    int32_t nConnection;  // 0 Ethernet, 1 dial-up, -1 dial-up through a registration server
    char szPhone[128];
    // Byte k belongs to channel k + 1: 0 not in the group, else 1 + the
    // channel window that shows it.
    uint8_t Windows[kGroupChannels];
};

struct tagGroupRecord {
    int32_t nEntryCount;   // recorders in the group
    int32_t nWindowCount;  // channels in the group
    char szName[32];
    tagGroupMember Entries[kMaxGroupMembers];  // unused entries are zero
};
#pragma pack(pop)

static_assert(sizeof(tagGroupMember) == 340, "tagGroupMember is 340 bytes");
static_assert(offsetof(tagGroupMember, Mac) == 56);
static_assert(offsetof(tagGroupMember, szAddress) == 62);
static_assert(offsetof(tagGroupMember, nPort3) == 190);
static_assert(offsetof(tagGroupMember, nConnection) == 192);
static_assert(offsetof(tagGroupMember, szPhone) == 196);
static_assert(offsetof(tagGroupMember, Windows) == 324);
static_assert(sizeof(tagGroupRecord) == 5480, "tagGroupRecord is 5480 bytes");
static_assert(offsetof(tagGroupRecord, szName) == 8);
static_assert(offsetof(tagGroupRecord, Entries) == 40);

// The groups in memory: at most 16, records past the count are zero.
class CGroupList {
public:
    enum DecodeResult {
        kDecoded = 0,
        kNotSupported = 1,  // foreign magic or version, a count beyond 16, a short file
    };

    CGroupList();

    void Clear();
    // Takes a whole file. On kNotSupported the list is left empty: nothing
    // of a file that cannot be trusted is used.
    DecodeResult Decode(const void* data, size_t size);
    std::vector<uint8_t> Encode() const;

    int GetCount() const { return m_nGroupCount; }
    tagGroupRecord& Group(int index) { return m_Groups[index]; }
    const tagGroupRecord& Group(int index) const { return m_Groups[index]; }
    // Appends a group (the group editor's side); false when 16 are held.
    bool Add(const tagGroupRecord& group);

    // Removes entry e of group g: its windows leave the group and the
    // windows above them move down; a group left with no entry goes, and
    // the later groups move up one place. True when the group went.
    bool RemoveEntry(int g, int e);
    // Removes group g: the later groups move up one place and the freed last
    // record is zeroed. False for an index outside the count.
    bool RemoveGroup(int g);
    // Removes the recorder from every group; returns the entries removed.
    int RemoveRecorder(const tagGroupMember& recorder);
    // Removes every entry for which isKnown is false.
    int Purge(const std::function<bool(const tagGroupMember&)>& isKnown);

    // Whether a group entry is the given recorder: by serial when both have
    // one, else by MAC when both have one, else by telephone number for a
    // dial-up recorder, else by address and third port.
    static bool MemberMatches(const tagGroupMember& recorder, const tagGroupMember& entry);

private:
    int m_nGroupCount;
    tagGroupRecord m_Groups[kMaxGroups];
};
