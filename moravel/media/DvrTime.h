// The connected recorder's status record, the connection record of a
// playback connection, and recorder times shown in the recorder's local
// time. Recorder times are UTC seconds since 1970.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The last disk status of the connected recorder, in its reply's order,
// then the zone bias of its time zone.
struct tagDvrStatus {
    uint32_t diskSize;     // KB
    uint32_t freeSpace;    // KB
    uint32_t firstTime;    // earliest recorded time
    uint32_t spare1;
    uint32_t lastTime;     // latest recorded time
    uint32_t spare2;
    uint32_t nfsTime;
    uint32_t recordCount;
    uint32_t zoneWord;     // low 16 bits the zone index (0..73), high 16 the daylight-saving flag
    int32_t zoneBias;      // seconds
};
static_assert(sizeof(tagDvrStatus) == 40, "tagDvrStatus is nine words and the bias");

extern tagDvrStatus g_DvrStatus;

inline int DvrZoneIndex(const tagDvrStatus& s) { return static_cast<int>(s.zoneWord & 0xFFFF); }
inline bool DvrDstFlag(const tagDvrStatus& s) { return (s.zoneWord >> 16) != 0; }

// Seconds to add to recorder time t to show it in the recorder's local
// time: the zone bias of g_DvrStatus plus, when its daylight-saving flag is
// set, the zone's daylight-saving shift at t.
int GetDvrTimeBias(int64_t t);
// The same of a copy of the status (what a job thread keeps).
int GetDvrTimeBiasOf(const tagDvrStatus& status, int64_t t);

// The recorder's wall clock at recorder time t: seconds whose UTC calendar
// fields are the recorder's local fields, t + GetDvrTimeBias(t). The time
// line, the time ruler and every text show recorder times this way.
int64_t DvrWallClock(int64_t t);
int64_t DvrWallClockOf(const tagDvrStatus& status, int64_t t);
// Its inverse, the one conversion from a wall-clock reading the operator
// typed or picked back to a recorder time: the time whose DvrWallClock is
// w. In the hour the clock is put back a reading comes twice: the earlier
// time. In the hour it skips a reading never comes: the time the reading
// names with the bias in force before the change (the clock then shows it
// an hour later).
int64_t DvrTimeOfWallClock(int64_t w);
int64_t DvrTimeOfWallClockOf(const tagDvrStatus& status, int64_t w);
// The same inverse for any clock that reads t + bias(t), bias being
// standardBias plus the daylight-saving shift at t: the recorder's, or the
// PC's that the date pickers read.
int64_t TimeOfClockReading(int64_t w, int standardBias, const std::function<int(int64_t)>& bias);

constexpr size_t kDvrTimeTextSize = 32;
// t + GetDvrTimeBias(t) as "%Y.%m.%d %H:%M:%S"; "Time Error" when that sum
// is negative.
void FormatDvrTime(char out[kDvrTimeTextSize], int64_t t);
// t + GetDvrTimeBias(t), not below 0, in a strftime format (the time
// scales' labels); "Time Error" when t itself is negative.
void FormatDvrTimeIn(char out[kDvrTimeTextSize], const char* format, int64_t t);

// The connection record that the main window fills for a playback
// connection; also read by the export and authenticity dialogs.
struct tagPBLoginInfo {
    char user[16];
    char password[16];
    char address[20];        // dotted; "127.0.0.1" for an archive file
    uint32_t archive;        // 1 for an archive-file site
    char archivePath[1000];
    uint32_t port;           // the recorder's playback port, or the local server's once started
    uint32_t serve;          // 1: StartLocalServer opens the archive file
};
static_assert(sizeof(tagPBLoginInfo) == 1064, "tagPBLoginInfo is 1064 bytes");
static_assert(offsetof(tagPBLoginInfo, address) == 32 && offsetof(tagPBLoginInfo, archive) == 52 &&
                  offsetof(tagPBLoginInfo, archivePath) == 56 && offsetof(tagPBLoginInfo, port) == 1056 &&
                  offsetof(tagPBLoginInfo, serve) == 1060,
              "tagPBLoginInfo layout");
