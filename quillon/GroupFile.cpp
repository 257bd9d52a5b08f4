/*
 * Keeps the camera groups in a fixed array and turns them into the bytes of the group file and
 * back. Decode and Encode share the same field walks, so both directions follow one layout. The
 * removal methods build on each other: RemoveRecorder calls Purge, which calls RemoveEntry for
 * each entry to drop, which calls RemoveGroup once a group would be left empty. Throughout, used
 * groups and entries stay packed at the front, freed places are zeroed, and window numbers close
 * up after a removal.
 */
#include "quillon/GroupFile.h"

#include <cstring>

#include "orbisk/SiteFileFormat.h"
#include "protocol/FieldWalk.h"

namespace {

const char kGroupMagic[4] = {'G', 'R', 'P', 'D'};
constexpr uint8_t kGroupMajor = 1;
constexpr uint8_t kGroupMinor = 3;
constexpr uint16_t kGroupOne = 1;
constexpr size_t kTextCompare = 128;

// The field orders of a group's head (its counts and name) and of one
// member, walked for reading and for writing (protocol/FieldWalk.h); the
// words are little-endian.
template <class Io, class Group>
void WalkGroupHead(Io& io, Group& g)
{
    // The order of these calls is the file layout, for reading and writing alike. The head takes 4
    // + 4 + 32 = 40 bytes.
    io.U32(g.nEntryCount);
    io.U32(g.nWindowCount);
    io.Bytes(g.szName, sizeof(g.szName));
}

template <class Io, class Member>
void WalkGroupMember(Io& io, Member& m)
{
    io.Bytes(m.szName, sizeof(m.szName));
    io.Bytes(m.szSerial, sizeof(m.szSerial));
    io.Bytes(m.Mac, sizeof(m.Mac));
    io.Bytes(m.szAddress, sizeof(m.szAddress));
    io.U16(m.nPort3);
    io.U32(m.nConnection);
    io.Bytes(m.szPhone, sizeof(m.szPhone));
    io.Bytes(m.Windows, sizeof(m.Windows));
}

// Fails on a short read or on a window number above 16; 0 is allowed and means the channel is not
// shown.
bool DecodeMember(CByteReader& r, tagGroupMember& m, int& windows)
{
    if (!ReadFields(r, ByteOrder::kLittle, m, WalkGroupMember))
        return false;
    windows = 0;
    for (uint8_t w : m.Windows) {
        if (w > kGroupChannels)
            return false;  // no such channel window
        if (w != 0)
            ++windows;
    }
    return true;
}

bool DecodeRecord(CByteReader& r, tagGroupRecord& g)
{
    CFieldReader head(r, ByteOrder::kLittle);
    WalkGroupHead(head, g);
    if (!r.ok())
        return false;
    // Checked before the record is accepted, because other code loops over Entries up to
    // nEntryCount.
    if (g.nEntryCount < 0 || g.nEntryCount > kMaxGroupMembers || g.nWindowCount < 0 ||
        g.nWindowCount > kGroupChannels)
        return false;
    // All 16 entries are read whatever nEntryCount says, as the file stores the unused ones too
    // and the next record starts after them.
    for (tagGroupMember& m : g.Entries) {
        int used = 0;
        if (!DecodeMember(r, m, used))
            return false;
    }
    return true;
}

void EncodeRecord(CByteWriter& w, const tagGroupRecord& g)
{
    CFieldWriter io(w, ByteOrder::kLittle);
    WalkGroupHead(io, g);
    for (const tagGroupMember& m : g.Entries)
        WalkGroupMember(io, m);
}

bool HasText(const char* text)
{
    return text[0] != '\0';
}

// Two text fields of one size, over at most 128 characters; a text may
// fill its field without a zero.
template <size_t N>
bool SameText(const char (&a)[N], const char (&b)[N])
{
    // A serial is compared over its 24 bytes, a phone number or an address over 128.
    return FieldsEqual(a, b, N < kTextCompare ? N : kTextCompare);
}

bool IsMacSet(const uint8_t mac[6])
{
    for (int i = 0; i < 6; ++i)
        if (mac[i] != 0)
            return true;
    return false;
}

}  // namespace

CGroupList::CGroupList()
{
    Clear();
}

void CGroupList::Clear()
{
    m_nGroupCount = 0;
    memset(m_Groups, 0, sizeof(m_Groups));
}

CGroupList::DecodeResult CGroupList::Decode(const void* data, size_t size)
{
    Clear();
    CByteReader r(data, size);
    const uint8_t* magic = r.Take(sizeof(kGroupMagic));
    uint8_t major = 0, minor = 0;
    uint16_t one = 0;
    uint32_t count = 0;
    r.GetU8(major);
    r.GetU8(minor);
    r.GetLE16(one);
    r.GetLE32(count);
    // The reader's state is tested first: after a short read, magic must not be passed to memcmp.
    if (!r.ok() || memcmp(magic, kGroupMagic, sizeof(kGroupMagic)) != 0 ||
        major != kGroupMajor || minor != kGroupMinor || one != kGroupOne)
        return kNotSupported;
    // The count is signed in the file, so 0xFFFFFFFF becomes -1 and is refused instead of passing
    // as a huge number.
    int32_t groups = static_cast<int32_t>(count);
    if (groups < 0 || groups > kMaxGroups)
        return kNotSupported;
    for (int32_t i = 0; i < groups; ++i) {
        // The count is still 0 while records are filled in, and a failure at a later one wipes
        // those already read.
        if (!DecodeRecord(r, m_Groups[i])) {
            Clear();
            return kNotSupported;
        }
    }
    m_nGroupCount = groups;
    return kDecoded;
}

std::vector<uint8_t> CGroupList::Encode() const
{
    // The buffer is sized up front: two groups give 12 + 2 × 5480 = 10972 bytes. This relies on
    // the packed struct having exactly the size of the fields that the walks write.
    std::vector<uint8_t> out(kGroupHeaderSize + m_nGroupCount * sizeof(tagGroupRecord));
    CByteWriter w(out.data(), out.size());
    w.PutBytes(kGroupMagic, sizeof(kGroupMagic));
    w.PutU8(kGroupMajor);
    w.PutU8(kGroupMinor);
    w.PutLE16(kGroupOne);
    w.PutLE32(static_cast<uint32_t>(m_nGroupCount));
    for (int i = 0; i < m_nGroupCount; ++i)
        EncodeRecord(w, m_Groups[i]);
    return out;
}

bool CGroupList::Add(const tagGroupRecord& group)
{
    if (m_nGroupCount >= kMaxGroups)
        return false;
    m_Groups[m_nGroupCount++] = group;
    return true;
}

// Both indexes must lie inside their counts, as they are not checked here.
bool CGroupList::RemoveEntry(int g, int e)
{
    tagGroupRecord& group = m_Groups[g];
    tagGroupMember& entry = group.Entries[e];
    int removed = 0;
    for (int k = 0; k < kGroupChannels; ++k) {
        uint8_t w = entry.Windows[k];  // read afresh: earlier steps may have lowered it
        if (w == 0)
            continue;
        ++removed;
        // Closes the gap left by window w in the whole group, this entry included. If the entry
        // holds windows 1 and 3 and another holds 2 and 4, removing 1 leaves 2 here and 1 and 3
        // there; removing 2 then leaves the other with 1 and 2.
        for (int i = 0; i < group.nEntryCount; ++i)
            for (uint8_t& other : group.Entries[i].Windows)
                if (other > w)
                    --other;
    }
    group.nWindowCount -= removed;
    // The last entry takes its group with it, so no group is kept without a recorder.
    if (group.nEntryCount <= 1)
        return RemoveGroup(g);
    for (int i = e; i + 1 < group.nEntryCount; ++i)
        group.Entries[i] = group.Entries[i + 1];
    memset(&group.Entries[group.nEntryCount - 1], 0, sizeof(tagGroupMember));
    --group.nEntryCount;
    return false;
}

bool CGroupList::RemoveGroup(int g)
{
    if (g < 0 || g >= m_nGroupCount)
        return false;
    for (int i = g; i + 1 < m_nGroupCount; ++i)
        m_Groups[i] = m_Groups[i + 1];
    // After the shift the last record is a duplicate of the one before it, or the removed group
    // itself if that was last; zeroing it keeps the records past the count empty.
    memset(&m_Groups[m_nGroupCount - 1], 0, sizeof(tagGroupRecord));
    --m_nGroupCount;
    return true;
}

// The first key that both sides carry decides alone: two different serials mean no match even if
// the MACs agree. A dial-up recorder without a phone number on both sides falls through to address
// and port, and with no common key the answer is false.
bool CGroupList::MemberMatches(const tagGroupMember& recorder, const tagGroupMember& entry)
{
    if (HasText(recorder.szSerial) && HasText(entry.szSerial))
        return SameText(recorder.szSerial, entry.szSerial);
    if (IsMacSet(recorder.Mac) && IsMacSet(entry.Mac))
        return memcmp(recorder.Mac, entry.Mac, sizeof(recorder.Mac)) == 0;
    if (recorder.nConnection != 0 && HasText(recorder.szPhone) && HasText(entry.szPhone))
        return SameText(recorder.szPhone, entry.szPhone);
    if (HasText(recorder.szAddress) && HasText(entry.szAddress))
        return SameText(recorder.szAddress, entry.szAddress) && recorder.nPort3 == entry.nPort3;
    return false;
}

int CGroupList::Purge(const std::function<bool(const tagGroupMember&)>& isKnown)
{
    int removed = 0;
    // Neither index advances after a removal, because the next entry or group has moved into the
    // freed place and still has to be tested.
    for (int g = 0; g < m_nGroupCount;) {
        bool groupGone = false;
        for (int e = 0; e < m_Groups[g].nEntryCount;) {
            if (isKnown(m_Groups[g].Entries[e])) {
                ++e;
                continue;
            }
            ++removed;
            if (RemoveEntry(g, e)) {
                groupGone = true;  // the next group moved into g
                break;
            }
        }
        if (!groupGone)
            ++g;
    }
    return removed;
}

int CGroupList::RemoveRecorder(const tagGroupMember& recorder)
{
    // Purge keeps what the function calls known, hence the negation: entries that match the
    // recorder are the ones to go.
    return Purge([&](const tagGroupMember& entry) { return !MemberMatches(recorder, entry); });
}
