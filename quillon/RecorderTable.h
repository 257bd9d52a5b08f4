// The live program's table of recorders: one tagDVrInfo per recorder it
// knows, named everywhere by its row. Channel windows, panels and groups
// keep rows, poll threads work on copies; so a record never moves while
// the recorder is in the table: records are allocated one by one and
// growing the table only adds rows.
//
// The identity rule decides whether another record (a poll result, a site
// tree item, a group entry) describes a recorder already in the table.
#pragma once

#include "solvik/BlockHeap.h"
#include "solvik/DVrInfo.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One entry of a record's channel map, one per channel in channel order.
struct tagChannelMapEntry {
    uint16_t channel;  // 1-based
    uint16_t reserved;
    int32_t window;    // channel window 0..15 that shows it, or -1
};

// What the table tells the windows and panels around it. Every hook runs
// on the user-interface thread, inside the table's call.
class IRecorderTableHost {
public:
    virtual ~IRecorderTableHost() = default;
    // The table grows, and streams are started, only while the view has
    // its window.
    virtual bool HasWindow() const = 0;
    // A new row: its log, text and audio streams and panel entries start.
    virtual void OnRecorderAdded(int /*row*/) {}
    // The row's name changed (panels and camera groups follow).
    virtual void OnRecorderRenamed(int /*row*/, const char* /*oldName*/) {}
    virtual void OnLogFlagChanged(int /*row*/, bool /*on*/) {}
    virtual void OnTextFlagChanged(int /*row*/, bool /*on*/) {}
    // Audio streams added or changed (added: a new recorder).
    virtual void OnAudioChanged(int /*row*/, bool /*added*/) {}
    // The recorder's audio entries go, `count` of them.
    virtual void OnAudioRemoved(int /*row*/, int /*count*/) {}
    // The row leaves the table: its log, text and audio streams stop.
    virtual void StopRecorderStreams(int /*row*/) {}
};

class CRecorderTable {
public:
    // Host order IPv4 address of a host name or dotted address, 0 when it
    // has none.
    using Resolver = std::function<uint32_t(const char* host)>;

    // `capacity` rows at first, growing by as many.
    CRecorderTable(int capacity, IRecorderTableHost* host, Resolver resolver);
    ~CRecorderTable();
    CRecorderTable(const CRecorderTable&) = delete;
    CRecorderTable& operator=(const CRecorderTable&) = delete;

    int GetCapacity() const { return static_cast<int>(m_Records.size()); }
    int GetUsedCount() const { return m_nUsed; }
    // The record of a row (free rows included), null outside the table.
    tagDVrInfo* GetRecord(int row);
    const tagChannelMapEntry* GetChannelMap(int row);
    static bool IsFree(const tagDVrInfo& record);

    int FindRecorder(const tagDVrInfo& record);
    int FindRecorderBySerial(const char* serial) const;
    int FindRecorderByMac(const uint8_t mac[6]) const;
    int FindRecorderByName(const char* name) const;
    int FindRecorderByPhone(const char* phone) const;
    int FindRecorderByHost(const char* address, int port);

    // Copies into the first free row, growing the table when none is free.
    // -1 when the table cannot grow.
    int AddRecorder(const tagDVrInfo& record);
    bool GrowTable();
    // -1 the recorder was added, 1 something the caller shows changed, 0
    // otherwise. A record that names no recorder (no serial, no MAC, and
    // no address that resolves, or no phone for a dial-up recorder) is not
    // added: it could never be found again.
    int MergeRecorder(const tagDVrInfo& record, bool reportAll);
    int UpdateRecorderAddress(const tagDVrInfo& key, const tagDVrInfo& values);
    void GetChannelMask(tagDVrInfo& record);
    // Frees and zeroes the row; returns it, or -1 when the recorder is not
    // in the table.
    int RemoveRecorder(const tagDVrInfo& record);

    bool IsRecorderOnline(const tagDVrInfo& record) const;
    int CountOnlineRecorders() const;
    // The window numbers the channel map keeps.
    void SetChannelWindow(int row, int channel, int window);

    // Copies `in` into `out` (streams left null, content items and their
    // data in new C-heap blocks). `out` should hold nothing of its own.
    static void CopyRecorderInfo(tagDVrInfo& out, const tagDVrInfo& in);
    static void CopyContentList(tagDVrInfo& out, const tagDVrInfo& in);
    // Frees the content items, their data and the channel map. With a
    // library heap (records the recorder client filled) the items go back
    // to it and the record keeps its other fields; without, the C heap is
    // used and the record is zeroed.
    static void FreeRecorderInfo(tagDVrInfo* record, const tagBlockHeap* libraryHeap = nullptr);

private:
    struct Row {
        tagDVrInfo record;
        // The record's address as last resolved, and the text it came from:
        // a lookup per change of the address, not per search.
        std::string resolvedFrom;
        uint32_t resolved = 0;
        bool resolveTried = false;
    };

    void InitChannelMap(int row);
    uint32_t ResolvedAddress(Row& row);
    bool IsIdentifiable(const tagDVrInfo& record);

    IRecorderTableHost* m_pHost;
    Resolver m_resolve;
    int m_nGrowBy;
    int m_nUsed = 0;
    std::vector<std::unique_ptr<Row>> m_Records;
};
