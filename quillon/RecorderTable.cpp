/*
 * Keeps the known recorders in individually allocated rows and matches incoming records to them by
 * identity. MergeRecorder is the main path: FindRecorder looks for a row, AddRecorder fills a free
 * one if there is none, and otherwise the differences are written into the stored record and
 * reported to the host. Each row owns its content items and channel map on the C heap, and
 * FreeRecorderInfo returns both. A row counts as free when its identity fields are empty, so
 * zeroing a record is what releases its row.
 */
#include "quillon/RecorderTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr uint16_t kDefaultChannels = 16;

bool IsMacZero(const uint8_t mac[6])
{
    static const uint8_t zero[6] = {};
    return std::memcmp(mac, zero, 6) == 0;
}

// Two fixed text fields compared as texts, never read past their size.
template <size_t N>
bool SameText(const char (&a)[N], const char (&b)[N])
{
    // strncmp stops at the first zero or after N characters, so a field filled to its last byte
    // without a terminator compares correctly.
    return std::strncmp(a, b, N) == 0;
}

// The last byte is always made zero: a 16-byte field holding 16 characters keeps only 15. Fields
// that may be full without a terminator must therefore be copied whole instead.
template <size_t N>
void CopyText(char (&to)[N], const char (&from)[N])
{
    std::memcpy(to, from, N);
    to[N - 1] = '\0';
}

bool SameLogin(const UserInfoParm& a, const UserInfoParm& b)
{
    return SameText(a.user, b.user) && SameText(a.password, b.password);
}

// The heap must be the one the items were allocated from. Only items with a nonzero length own
// data, a rule CopyContentList keeps by zeroing the length when an allocation fails. Clearing the
// pointer makes a second call harmless.
void FreeItems(tagDVrInfo& record, const tagBlockHeap& heap)
{
    if (!record.contentItems)
        return;
    for (int i = 0; i < record.contentCount; ++i)
        if (record.contentItems[i].length)
            heap.release(record.contentItems[i].data);
    heap.release(record.contentItems);
    record.contentItems = nullptr;
}

}  // namespace

// The growth step is at least 1, so a capacity of 0 still gives one row and each successful growth
// adds a free row.
CRecorderTable::CRecorderTable(int capacity, IRecorderTableHost* host, Resolver resolver)
    : m_pHost(host), m_resolve(std::move(resolver)), m_nGrowBy(std::max(capacity, 1))
{
    // The parentheses in new Row() matter: they zero the whole record, which is what makes a new
    // row pass IsFree.
    for (int i = 0; i < m_nGrowBy; ++i)
        m_Records.emplace_back(new Row());
}

CRecorderTable::~CRecorderTable()
{
    for (auto& row : m_Records)
        FreeRecorderInfo(&row->record);
}

tagDVrInfo* CRecorderTable::GetRecord(int row)
{
    if (row < 0 || row >= GetCapacity())
        return nullptr;
    return &m_Records[row]->record;
}

const tagChannelMapEntry* CRecorderTable::GetChannelMap(int row)
{
    tagDVrInfo* record = GetRecord(row);
    return record ? static_cast<const tagChannelMapEntry*>(record->channelMap) : nullptr;
}

bool CRecorderTable::IsFree(const tagDVrInfo& record)
{
    // The phone counts too: a dial-up recorder may be known by it alone.
    return !record.serial[0] && !record.address[0] && IsMacZero(record.mac) && !record.phone[0];
}

// Free rows are searched too, so an empty serial would match the first row without one. Callers
// must rule that out first, as FindRecorder does; the same holds for the MAC, name and phone
// searches.
int CRecorderTable::FindRecorderBySerial(const char* serial) const
{
    for (int row = 0; row < GetCapacity(); ++row)
        if (std::strncmp(m_Records[row]->record.serial, serial, sizeof(tagDVrInfo::serial)) == 0)
            return row;
    return -1;
}

int CRecorderTable::FindRecorderByMac(const uint8_t mac[6]) const
{
    for (int row = 0; row < GetCapacity(); ++row)
        if (std::memcmp(m_Records[row]->record.mac, mac, 6) == 0)
            return row;
    return -1;
}

int CRecorderTable::FindRecorderByName(const char* name) const
{
    for (int row = 0; row < GetCapacity(); ++row)
        if (std::strncmp(m_Records[row]->record.name, name, sizeof(tagDVrInfo::name)) == 0)
            return row;
    return -1;
}

int CRecorderTable::FindRecorderByPhone(const char* phone) const
{
    for (int row = 0; row < GetCapacity(); ++row)
        if (std::strncmp(m_Records[row]->record.phone, phone, sizeof(tagDVrInfo::phone)) == 0)
            return row;
    return -1;
}

// Keeps the last good answer for as long as the address text stays the same, so a changed address
// needs no explicit reset. Rows whose name failed to resolve cost another lookup in each search by
// host.
uint32_t CRecorderTable::ResolvedAddress(Row& row)
{
    const std::string address(row.record.address, strnlen(row.record.address, sizeof(tagDVrInfo::address)));
    // A name that gave no address is asked again: the resolver may have
    // had no answer yet.
    if (!row.resolveTried || row.resolved == 0 || row.resolvedFrom != address) {
        row.resolvedFrom = address;
        row.resolved = address.empty() || !m_resolve ? 0 : m_resolve(address.c_str());
        row.resolveTried = true;
    }
    return row.resolved;
}

int CRecorderTable::FindRecorderByHost(const char* address, int port)
{
    const uint32_t wanted = address && *address && m_resolve ? m_resolve(address) : 0;
    // Zero means unresolved and must not reach the comparison below, where it would equal the
    // cached zero of any row that failed to resolve.
    if (!wanted)
        return -1;
    for (int row = 0; row < GetCapacity(); ++row) {
        Row& r = *m_Records[row];
        if (IsFree(r.record))
            continue;
        // Comparing resolved addresses lets a host name match the dotted form of the same machine.
        // The port must agree as well, so two recorders behind one address stay apart.
        if (ResolvedAddress(r) == wanted && r.record.port3 == port)
            return row;
    }
    return -1;
}

// Tries the strongest identity first: serial, then MAC, then host and port3, or the phone for a
// dial-up recorder. A miss falls through to the next, so a recorder first stored by address alone
// is still found once its serial is known, and MergeRecorder then stores that serial.
int CRecorderTable::FindRecorder(const tagDVrInfo& record)
{
    if (record.serial[0]) {
        const int row = FindRecorderBySerial(record.serial);
        if (row >= 0)
            return row;
    }
    if (!IsMacZero(record.mac)) {
        const int row = FindRecorderByMac(record.mac);
        if (row >= 0)
            return row;
    }
    if (record.connection == 0) {
        if (!record.address[0])
            return -1;
        char address[sizeof(tagDVrInfo::address)];
        // The field may lack a terminator, and the resolver takes a zero-terminated string.
        CopyText(address, record.address);
        return FindRecorderByHost(address, record.port3);
    }
    return record.phone[0] ? FindRecorderByPhone(record.phone) : -1;
}

// Accepts only records that FindRecorder could match again later. For a network recorder with
// neither serial nor MAC this costs a lookup, since an address that does not resolve identifies
// nothing.
bool CRecorderTable::IsIdentifiable(const tagDVrInfo& record)
{
    if (record.serial[0] || !IsMacZero(record.mac))
        return true;
    if (record.connection != 0)
        return record.phone[0] != '\0';
    if (!record.address[0] || !m_resolve)
        return false;
    char address[sizeof(tagDVrInfo::address)];
    CopyText(address, record.address);
    return m_resolve(address) != 0;
}

bool CRecorderTable::GrowTable()
{
    if (!m_pHost || !m_pHost->HasWindow())
        return false;
    // The new rows are built apart and the space is reserved before any is moved in, so running
    // out of memory at either step leaves the table unchanged. Only the row pointers move, so
    // record addresses handed out earlier stay valid.
    try {
        std::vector<std::unique_ptr<Row>> added;
        for (int i = 0; i < m_nGrowBy; ++i)
            added.emplace_back(new Row());
        m_Records.reserve(m_Records.size() + added.size());
        for (auto& row : added)
            m_Records.push_back(std::move(row));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int CRecorderTable::AddRecorder(const tagDVrInfo& record)
{
    // The first pass looks for a free row and grows the table if there is none; the second then
    // finds one of the added rows. Without a host window the table cannot grow and the result is
    // -1.
    for (int pass = 0; pass < 2; ++pass) {
        for (int row = 0; row < GetCapacity(); ++row) {
            Row& r = *m_Records[row];
            if (!IsFree(r.record))
                continue;
            FreeRecorderInfo(&r.record);
            CopyRecorderInfo(r.record, record);
            // The cached address belongs to the row's previous occupant.
            r.resolveTried = false;
            // CopyRecorderInfo does not copy the channel map, so the row builds its own from the
            // channel count just copied.
            InitChannelMap(row);
            ++m_nUsed;
            return row;
        }
        if (pass == 0 && !GrowTable())
            return -1;
    }
    return -1;
}

// Replaces the map with one in which channel n sits at index n - 1 and no window shows it. A
// channel count of 0 becomes 16. If the allocation fails the map is null, which users of the map
// must allow for.
void CRecorderTable::InitChannelMap(int row)
{
    tagDVrInfo& record = m_Records[row]->record;
    if (record.channelCount == 0)
        record.channelCount = kDefaultChannels;
    std::free(record.channelMap);
    auto* map = static_cast<tagChannelMapEntry*>(std::calloc(record.channelCount, sizeof(tagChannelMapEntry)));
    if (map)
        for (int i = 0; i < record.channelCount; ++i)
            map[i] = {static_cast<uint16_t>(i + 1), 0, -1};
    record.channelMap = map;
}

void CRecorderTable::SetChannelWindow(int row, int channel, int window)
{
    tagDVrInfo* record = GetRecord(row);
    // Channels are 1-based, so with 4 channels 1 to 4 are accepted, while 0 and 5 are ignored.
    if (!record || !record->channelMap || channel < 1 || channel > record->channelCount)
        return;
    static_cast<tagChannelMapEntry*>(record->channelMap)[channel - 1].window = window;
}

// The old list of `out` is overwritten, not freed, so the caller must release it first. Starting
// from an empty list means a failed allocation leaves a valid record without items.
void CRecorderTable::CopyContentList(tagDVrInfo& out, const tagDVrInfo& in)
{
    out.channelCount = in.channelCount;
    std::memcpy(out.contentTable, in.contentTable, sizeof out.contentTable);
    out.contentItems = nullptr;
    out.contentCount = 0;
    if (!in.contentCount || !in.contentItems)
        return;
    auto* items = static_cast<tagContentItem*>(std::calloc(in.contentCount, sizeof(tagContentItem)));
    if (!items)
        return;
    for (int i = 0; i < in.contentCount; ++i) {
        items[i] = in.contentItems[i];
        items[i].data = nullptr;
        // The copy's length and data must agree. A source with a length but no data gives a zeroed
        // block, and a failed allocation gives length 0, so FreeItems never releases a block that
        // was not obtained.
        if (in.contentItems[i].length) {
            items[i].data = static_cast<uint8_t*>(std::malloc(in.contentItems[i].length));
            if (items[i].data && in.contentItems[i].data)
                std::memcpy(items[i].data, in.contentItems[i].data, in.contentItems[i].length);
            else if (items[i].data)
                std::memset(items[i].data, 0, in.contentItems[i].length);
            else
                items[i].length = 0;
        }
    }
    out.contentItems = items;
    out.contentCount = in.contentCount;
}

// Copies field by field because the two records must not share owned memory. The channel map is
// not touched and fields not listed keep their old values, so `out` should be zeroed beforehand.
void CRecorderTable::CopyRecorderInfo(tagDVrInfo& out, const tagDVrInfo& in)
{
    out.status = in.status;
    CopyText(out.name, in.name);
    CopyText(out.serial, in.serial);
    CopyText(out.address, in.address);
    std::memcpy(out.mac, in.mac, sizeof out.mac);
    CopyText(out.dialInAddress, in.dialInAddress);
    CopyText(out.phone, in.phone);
    out.livePort = in.livePort;
    out.port2 = in.port2;
    out.port3 = in.port3;
    out.connection = in.connection;
    out.portsEqual = in.portsEqual;
    out.pwSavedCfg = in.pwSavedCfg;
    out.pwSavedPb = in.pwSavedPb;
    out.pwSavedLive = in.pwSavedLive;
    out.timeZone = in.timeZone;
    out.dstFlag = in.dstFlag;
    out.logFlag = in.logFlag;
    // Stream pointers stay with the source record; the copy starts with none.
    out.logStream = nullptr;
    out.textFlag = in.textFlag;
    out.textStream = nullptr;
    out.relayCount = in.relayCount;
    out.relayFlag = in.relayFlag;
    std::memcpy(out.relayFlags, in.relayFlags, sizeof out.relayFlags);
    out.audioCount = in.audioCount;
    out.audioFlag = in.audioFlag;
    std::memcpy(out.audioFlags, in.audioFlags, sizeof out.audioFlags);
    out.eventCodeCount = in.eventCodeCount;
    out.videoChCount = in.videoChCount;
    std::memcpy(out.videoChMask, in.videoChMask, sizeof out.videoChMask);
    std::memcpy(out.chEnabled, in.chEnabled, sizeof out.chEnabled);
    out.minVideoCount = in.minVideoCount;
    CopyText(out.version2, in.version2);
    CopyText(out.version1, in.version1);
    out.liveLogin = in.liveLogin;
    out.pbLogin = in.pbLogin;
    out.cfgLogin = in.cfgLogin;
    std::memcpy(out.contentDescriptions, in.contentDescriptions, sizeof out.contentDescriptions);
    CopyContentList(out, in);
}

void CRecorderTable::FreeRecorderInfo(tagDVrInfo* record, const tagBlockHeap* libraryHeap)
{
    if (!record)
        return;
    // The items go back to the heap they came from, but the channel map is on the C heap in either
    // case.
    FreeItems(*record, libraryHeap ? *libraryHeap : CrtBlockHeap());
    std::free(record->channelMap);
    record->channelMap = nullptr;
    // Zeroing clears the identity fields too, which turns a table row into a free one.
    if (!libraryHeap)
        std::memset(record, 0, sizeof *record);
}

// Works in order: find or add the row, compare, store, then tell the host. Each comparison has to
// come before the line that overwrites the stored field. With reportAll, changes of status,
// connection and name also count, and the content list and channel map may be rebuilt.
int CRecorderTable::MergeRecorder(const tagDVrInfo& in, bool reportAll)
{
    if (!m_pHost || !m_pHost->HasWindow())
        return 0;
    const int row = FindRecorder(in);
    if (row < 0) {
        if (!IsIdentifiable(in))
            return 0;
        const int added = AddRecorder(in);
        if (added >= 0)
            m_pHost->OnRecorderAdded(added);
        return -1;
    }

    tagDVrInfo& stored = m_Records[row]->record;
    int result = 0;
    // Without reportAll a change here is stored but does not affect the result.
    if (stored.status != in.status || stored.connection != in.connection)
        result = reportAll ? 1 : result;
    stored.status = in.status;
    stored.connection = in.connection;

    // For a plain update, a changed address, phone, live port or live login matters only while
    // minVideoCount is nonzero.
    if (!reportAll && stored.minVideoCount != 0 &&
        (!SameText(stored.address, in.address) || !SameText(stored.phone, in.phone) ||
         stored.livePort != in.livePort || !SameLogin(stored.liveLogin, in.liveLogin)))
        result = 1;

    CopyText(stored.address, in.address);
    CopyText(stored.serial, in.serial);
    std::memcpy(stored.mac, in.mac, sizeof stored.mac);
    CopyText(stored.dialInAddress, in.dialInAddress);
    CopyText(stored.phone, in.phone);
    stored.pwSavedCfg = in.pwSavedCfg;
    stored.pwSavedPb = in.pwSavedPb;
    stored.pwSavedLive = in.pwSavedLive;
    stored.videoChCount = in.videoChCount;
    // Lowers the stored minimum when the recorder now offers fewer channels: 8 against 4 becomes
    // 4. A negative count is excluded first, since the cast would turn it into a huge number.
    if (in.videoChCount >= 0 && stored.minVideoCount > static_cast<uint32_t>(in.videoChCount))
        stored.minVideoCount = static_cast<uint32_t>(in.videoChCount);
    stored.livePort = in.livePort;
    stored.port2 = in.port2;
    stored.port3 = in.port3;
    stored.portsEqual = in.portsEqual;
    stored.timeZone = in.timeZone;
    stored.dstFlag = in.dstFlag;

    if (std::memcmp(stored.videoChMask, in.videoChMask, sizeof stored.videoChMask) != 0) {
        result = 1;
        std::memcpy(stored.videoChMask, in.videoChMask, sizeof stored.videoChMask);
    }
    // At this point the result reflects only status, connection and the video mask; the audio,
    // flag and name checks come later and do not trigger the rebuild.
    if (reportAll && result == 1) {
        std::memcpy(stored.chEnabled, in.chEnabled, sizeof stored.chEnabled);
        // Must be read before the channel count is replaced, as it is the length of the old map.
        // It is 0 without a map, which keeps the loop below from reading a null pointer.
        const int oldCount = stored.channelMap ? stored.channelCount : 0;
        stored.channelCount = in.channelCount;
        std::memcpy(stored.contentTable, in.contentTable, sizeof stored.contentTable);
        // An incoming record without items keeps the stored list.
        if (in.contentCount && in.contentItems) {
            FreeItems(stored, CrtBlockHeap());
            CopyContentList(stored, in);
        }
        // A new map; the channels both maps have keep their windows.
        auto* old = static_cast<tagChannelMapEntry*>(stored.channelMap);
        // InitChannelMap frees the map it finds, so the old one is detached first and its windows
        // can still be read. Going from 16 channels to 4 keeps the windows of channels 1 to 4;
        // going from 4 to 16 leaves channels 5 to 16 at -1.
        stored.channelMap = nullptr;
        InitChannelMap(row);
        auto* map = static_cast<tagChannelMapEntry*>(stored.channelMap);
        for (int i = 0; map && i < std::min<int>(oldCount, stored.channelCount); ++i) {
            map[i].window = old[i].window;
            map[i].reserved = old[i].reserved;
        }
        std::free(old);
    }

    // Must precede the blocks below, which bring these fields up to date and would hide the
    // difference.
    if (stored.audioCount != in.audioCount || stored.logFlag != in.logFlag || stored.textFlag != in.textFlag)
        result = 1;

    // 16 characters without a zero are a whole name or password.
    if (!SameText(stored.liveLogin.user, in.liveLogin.user))
        std::memcpy(stored.liveLogin.user, in.liveLogin.user, sizeof stored.liveLogin.user);
    if (!SameText(stored.liveLogin.password, in.liveLogin.password))
        std::memcpy(stored.liveLogin.password, in.liveLogin.password, sizeof stored.liveLogin.password);

    if (!SameText(stored.name, in.name)) {
        // The old name is saved because the host hears of the change only after the record holds
        // the new one.
        char oldName[sizeof(tagDVrInfo::name)];
        CopyText(oldName, stored.name);
        CopyText(stored.name, in.name);
        m_pHost->OnRecorderRenamed(row, oldName);
        if (reportAll)
            result = 1;
    }

    // The host is told only when the flag passes between zero and nonzero, and the record already
    // holds the new state by then. The text flag works the same way.
    if (stored.logFlag && !in.logFlag) {
        stored.logFlag = 0;
        m_pHost->OnLogFlagChanged(row, false);
    } else if (!stored.logFlag && in.logFlag) {
        stored.logFlag = in.logFlag;
        m_pHost->OnLogFlagChanged(row, true);
    }
    if (stored.textFlag && !in.textFlag) {
        stored.textFlag = 0;
        m_pHost->OnTextFlagChanged(row, false);
    } else if (!stored.textFlag && in.textFlag) {
        stored.textFlag = in.textFlag;
        m_pHost->OnTextFlagChanged(row, true);
    }

    const bool audioBytesDiffer = stored.audioFlag != in.audioFlag ||
                                  std::memcmp(stored.audioFlags, in.audioFlags, sizeof stored.audioFlags) != 0;
    // A count falling to 0 has to reach the removal branch even though the flag bytes differ too.
    // From 3 to 0 this test fails and the host is told to remove 3; from 0 to 2 with new flags it
    // is told of a change.
    if ((stored.audioCount == 0 || in.audioCount != 0) && audioBytesDiffer) {
        stored.audioCount = in.audioCount;
        stored.audioFlag = in.audioFlag;
        std::memcpy(stored.audioFlags, in.audioFlags, sizeof stored.audioFlags);
        m_pHost->OnAudioChanged(row, false);
    } else if (stored.audioCount != 0 && in.audioCount == 0) {
        // Called before the count is cleared, so the host still finds the old audio fields in the
        // record.
        m_pHost->OnAudioRemoved(row, stored.audioCount);
        stored.audioCount = 0;
        stored.audioFlag = 0;
        std::memset(stored.audioFlags, 0, sizeof stored.audioFlags);
    }
    return result;
}

// `key` must carry the identity the row has now, since `values` may hold a new one that matches
// nothing yet. Status, name, content list and channel map stay as they are, and the host is not
// told.
int CRecorderTable::UpdateRecorderAddress(const tagDVrInfo& key, const tagDVrInfo& values)
{
    const int row = FindRecorder(key);
    if (row < 0)
        return -1;
    tagDVrInfo& stored = m_Records[row]->record;
    CopyText(stored.serial, values.serial);
    CopyText(stored.address, values.address);
    std::memcpy(stored.mac, values.mac, sizeof stored.mac);
    CopyText(stored.phone, values.phone);
    stored.liveLogin = values.liveLogin;
    stored.pwSavedCfg = values.pwSavedCfg;
    stored.pwSavedPb = values.pwSavedPb;
    stored.pwSavedLive = values.pwSavedLive;
    stored.livePort = values.livePort;
    stored.port2 = values.port2;
    stored.port3 = values.port3;
    stored.portsEqual = values.portsEqual;
    return row;
}

// The record serves as both search key and output; its mask is left as it was when no row matches.
void CRecorderTable::GetChannelMask(tagDVrInfo& record)
{
    const int row = FindRecorder(record);
    if (row >= 0)
        std::memcpy(record.videoChMask, m_Records[row]->record.videoChMask, sizeof record.videoChMask);
}

int CRecorderTable::RemoveRecorder(const tagDVrInfo& record)
{
    const int row = FindRecorder(record);
    if (row < 0 || m_nUsed == 0)
        return -1;
    if (m_pHost)
        m_pHost->StopRecorderStreams(row);
    Row& r = *m_Records[row];
    FreeRecorderInfo(&r.record);
    r.resolveTried = false;
    r.resolvedFrom.clear();
    --m_nUsed;
    return row;
}

bool CRecorderTable::IsRecorderOnline(const tagDVrInfo& record) const
{
    // Besides status 2, the record needs a serial, MAC or address, so a zeroed row is not counted
    // by CountOnlineRecorders.
    return (record.serial[0] || !IsMacZero(record.mac) || record.address[0]) && record.status == 2;
}

int CRecorderTable::CountOnlineRecorders() const
{
    int online = 0;
    for (const auto& row : m_Records)
        online += IsRecorderOnline(row->record) ? 1 : 0;
    return online;
}
