// The settings protocol of the configuration program: request codes,
// status codes, the request and reply records and their codec.
//
// One request message and one reply message per TCP connection. A request
// is the 8-byte header, the MD4 digests of the 16-byte user and password
// fields, then the body of its code; a reply is the header (code + 0x1000,
// status, body length) and the body. Integers are big-endian.
//
// The in-memory payload of a code is a plain struct whose members follow
// the wire fields in order with natural alignment; the codec reads and
// writes it field by field, so the structs carry no packing. Where a body
// is a list whose size the peer announces, the reply record holds a heap
// block; FreeCfgReply releases them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// ---------------------------------------------------------------------------
// Request codes (a reply carries code + 0x1000)

constexpr uint16_t kCfgReplyOffset = 0x1000;

constexpr uint16_t REQ_DISCOVERY = 0x0101;
constexpr uint16_t REQ_CHANGE_IP = 0x0102;
constexpr uint16_t REQ_REBOOT = 0x0103;
constexpr uint16_t REQ_GET_DEVICE_INFO = 0x0104;
constexpr uint16_t REQ_SET_DVR_NAME = 0x0106;
constexpr uint16_t REQ_GET_TIME_OFFSET = 0x0108;
constexpr uint16_t REQ_GET_DATE_TIME = 0x010D;
constexpr uint16_t REQ_SET_DATE_TIME = 0x010E;
constexpr uint16_t REQ_GET_TIME_ZONE_LIST = 0x010F;
constexpr uint16_t REQ_GET_TIME_ZONE = 0x0110;
constexpr uint16_t REQ_SET_TIME_ZONE = 0x0111;
constexpr uint16_t REQ_GET_TIME_ZONE_FLAGS = 0x0112;
constexpr uint16_t REQ_GET_USERS = 0x0201;
constexpr uint16_t REQ_GET_USER_TABLE = 0x0203;
constexpr uint16_t REQ_SET_USER_TABLE = 0x0204;
constexpr uint16_t REQ_GET_REMOTE_USERS = 0x0205;
constexpr uint16_t REQ_GET_LOCAL_PASSWORD = 0x0207;
constexpr uint16_t REQ_SET_LOCAL_PASSWORD = 0x0208;
constexpr uint16_t REQ_GET_KEY_LOCK = 0x0209;
constexpr uint16_t REQ_SET_KEY_LOCK = 0x020A;
constexpr uint16_t REQ_GET_NET_ADDR = 0x0301;
constexpr uint16_t REQ_SET_NET_ADDR = 0x0302;
constexpr uint16_t REQ_GET_XDSL = 0x0303;
constexpr uint16_t REQ_SET_XDSL = 0x0304;
constexpr uint16_t REQ_GET_DHCP = 0x0305;
constexpr uint16_t REQ_SET_DHCP = 0x0306;
constexpr uint16_t REQ_GET_PORTS = 0x030C;
constexpr uint16_t REQ_SET_PORTS = 0x030D;
constexpr uint16_t REQ_GET_TIME_SYNC = 0x030E;
constexpr uint16_t REQ_SET_TIME_SYNC = 0x030F;
constexpr uint16_t REQ_GET_DIAL = 0x031E;
constexpr uint16_t REQ_SET_DIAL = 0x031F;
constexpr uint16_t REQ_GET_NOTIFY = 0x0320;
constexpr uint16_t REQ_SET_NOTIFY = 0x0321;
constexpr uint16_t REQ_GET_BLOCK_PLAYBACK = 0x0322;
constexpr uint16_t REQ_SET_BLOCK_PLAYBACK = 0x0323;
constexpr uint16_t REQ_GET_IN_OUT = 0x0338;
constexpr uint16_t REQ_SET_IN_OUT = 0x0339;
constexpr uint16_t REQ_GET_PROFILES = 0x0340;
constexpr uint16_t REQ_SET_PROFILES = 0x0341;
constexpr uint16_t REQ_GET_DISK_MODE = 0x0342;
constexpr uint16_t REQ_SET_DISK_MODE = 0x0343;
constexpr uint16_t REQ_GET_NOTIFY_NAME = 0x0344;
constexpr uint16_t REQ_SET_NOTIFY_NAME = 0x0345;
constexpr uint16_t REQ_GET_LANGUAGE = 0x0346;
constexpr uint16_t REQ_SET_LANGUAGE = 0x0347;
constexpr uint16_t REQ_GET_MONITOR = 0x0348;
constexpr uint16_t REQ_SET_MONITOR = 0x0349;
constexpr uint16_t REQ_GET_BEEPER = 0x034A;
constexpr uint16_t REQ_SET_BEEPER = 0x034B;
constexpr uint16_t REQ_GET_CAMERA_LIST = 0x0401;
constexpr uint16_t REQ_GET_CAMERA_COUNT = 0x0403;
constexpr uint16_t REQ_GET_CAMERA = 0x0404;
constexpr uint16_t REQ_SET_CAMERA = 0x0405;
constexpr uint16_t REQ_GET_IP_CAMERA = 0x0406;
constexpr uint16_t REQ_SET_IP_CAMERA = 0x0407;
constexpr uint16_t REQ_GET_IP_FILTER = 0x0501;
constexpr uint16_t REQ_SET_IP_FILTER = 0x0502;
constexpr uint16_t REQ_GET_EVENT = 0x0708;
constexpr uint16_t REQ_SET_EVENT = 0x0709;
constexpr uint16_t REQ_GET_REC_SCHEDULE = 0x071A;
constexpr uint16_t REQ_SET_REC_SCHEDULE = 0x071B;
constexpr uint16_t REQ_GET_HDD_INFO = 0x0801;
constexpr uint16_t REQ_FORMAT_HDD = 0x0803;
constexpr uint16_t REQ_FACTORY_DEFAULT = 0x0901;
constexpr uint16_t REQ_SYNC_TIME = 0x0902;
constexpr uint16_t REQ_CONFIG_START = 0x0903;
constexpr uint16_t REQ_CONFIG_END = 0x0904;
constexpr uint16_t REQ_GET_SERVICE_PORTS = 0x0A01;
constexpr uint16_t REQ_SET_SERVICE_PORTS = 0x0A02;
constexpr uint16_t REQ_GET_FIREWALL = 0x0A03;
constexpr uint16_t REQ_SET_FIREWALL = 0x0A04;
constexpr uint16_t REQ_GENERIC = 0x0B06;
constexpr uint16_t REQ_GET_STREAM_SERVER = 0x0D03;
constexpr uint16_t REQ_GET_DST = 0x0D05;
constexpr uint16_t REQ_GET_LOG = 0x0E07;

// The discovery request's parameter as the program sends it ("XROG").
constexpr uint32_t kDiscoveryParameter = 0x58524F47;

// Device kind of the recorders of this suite (the family index of the
// recorder list); every request to one carries 22 in its flags word.
constexpr uint32_t kRecorderDeviceKind = 4;
constexpr uint16_t kRecorderRequestFlags = 22;

// ---------------------------------------------------------------------------
// Status codes and the texts the operator sees

constexpr uint16_t ERR_PASSWORD = 0xF301;
constexpr uint16_t ERR_INVALID_VALUE = 0xF309;
constexpr uint16_t ERR_INTERNAL = 0xF30C;
constexpr uint16_t ERR_PORT_IN_USE = 0xF30E;
constexpr uint16_t ERR_CONSOLE_SETUP = 0xF310;
constexpr uint16_t ERR_REMOTE_SETUP_DENIED = 0xF311;
constexpr uint16_t ERR_VERSION_MISMATCH = 0xF313;
constexpr uint16_t ERR_NETWORK = 0xF3FF;  // raised locally
constexpr uint16_t ERR_CLOSED = 0xF4FF;   // raised locally
// Raised locally when the operator stopped an exchange that was waiting:
// it has no text, and the session it ends ends without a message.
constexpr uint16_t ERR_CANCELLED = 0xF5FF;

struct tagCfgStatusText {
    uint16_t status;
    unsigned stringId;  // string-table number of the text
    const char* text;   // the English text of that string
};

// The text entry of a status, or null for a status without a text.
const tagCfgStatusText* FindCfgStatusText(uint16_t status);

// ---------------------------------------------------------------------------
// Program-wide codec state

// Family of the session device (the selected device's list number); the
// device-family pane and the configuration view set it on selection.
extern uint32_t g_CfgDeviceKind;
// Protocol revision of the session device: the last field of a 154-byte
// device-information reply, else 0. Written by the decoder.
extern uint16_t DeviceProtocolVersion;
// From this revision on the network-camera bodies carry a bandwidth byte.
constexpr uint16_t kIpCameraBandwidthVersion = 22;

// ---------------------------------------------------------------------------
// Payloads. Comments give the wire body; members follow it in order.

struct tagDiscoveryReply {  // 0x1101 (146 bytes, no port), 0x1111 (150)
    char model[16];
    char hwVersion[32];
    char swVersion[32];
    char serial[24];
    uint32_t address;       // as the device reports it
    uint32_t settingsPort;  // 0x1111 only
    uint8_t mac[6];
    char description[32];
};

struct tagChangeIpParm {  // 0x0102
    uint32_t newAddress;  // first octet most significant
    uint8_t mac[6];
};

struct tagDeviceInfoParm {  // 0x1104, 152 or 154 bytes
    uint32_t deviceWord;
    char model[16];
    char hwVersion[32];
    char swVersion[32];
    char serial[24];
    uint32_t address;
    uint8_t mac[6];
    uint8_t reserved[2];
    char name[32];
    uint16_t protocolVersion;  // present when the body is 154 bytes
};

struct tagCode0105Parm {
    uint32_t word1;
    uint8_t text[32];
    uint16_t word2;
    uint8_t byte1;
    uint8_t byte2;
    uint32_t word3;
};

struct tagWordPairParm {  // two u32: 0x0107, 0x0409/0x1408, 0x0703/0x0704, 0x0802, ...
    uint32_t first;
    uint32_t second;
};

struct tagTimeOffsetParm {  // 0x1108
    uint32_t deviceTime;  // seconds since 1970, GMT
    uint32_t gmtOffset;   // signed seconds
};

struct tagCode010AParm {  // 0x110A and 0x010B (the request swaps the last two bytes)
    uint16_t word;
    uint8_t byte1;
    uint8_t byte2;
    uint8_t byte3;
};

struct tagCode010CParm {  // 0x110C
    uint8_t byte;
    uint32_t word1;
    uint32_t word2;
};

struct tagDateTimeParm {  // 0x110D (27 or 28 bytes), 0x010E (27)
    uint8_t format;          // date format high nibble, time format low
    uint8_t value[6];        // bytes 1 to 6
    uint8_t dayRanges[5][4]; // bytes 7 to 26
    uint8_t currentProfile;  // byte 27, replies longer than 27 only
};

struct tagTimeZoneListParm {  // 0x110F
    uint32_t count;
    uint8_t* names;  // count x 64 bytes
    uint8_t* rules;  // count x 15 bytes: 13 rule bytes, u16 shift in minutes
};
constexpr int kTimeZoneNameSize = 64;
constexpr int kTimeZoneRuleSize = 15;

struct tagTimeZoneParm {  // 0x1110 (five u32), 0x0111 (the first four)
    uint32_t time;
    uint32_t index;
    uint32_t offset;
    uint32_t autoAdjust;
    uint32_t dstInEffect;
};

constexpr int kMaxTimeZoneFlags = 74;
struct tagTimeZoneFlagsParm {  // 0x1112
    uint32_t count;  // above 74 taken as 0
    uint8_t flags[kMaxTimeZoneFlags];
};

struct tagUsersParm {  // 0x1201 (170), 0x0202 (165 or 170)
    uint8_t head[5];
    char fields[10][16];  // five accounts, user then password, scrambled
    uint8_t tail[5];      // request: only when its length is above 200
};

struct tagUserTableParm {  // 0x1203, 0x0204 (210)
    uint16_t flags[5];
    char fields[10][16];  // user then password, scrambled
    uint8_t rights[5][8];
};

struct tagRemoteUserEntry {  // 44 bytes, one entry of 0x1205
    char user[16];
    char password[16];
    uint16_t flags;  // bit 15: in use
    uint16_t word;
    uint8_t extra[8];
};
struct tagRemoteUsersParm {  // 0x1205
    uint32_t count;
    tagRemoteUserEntry* entries;
};

struct tagLocalPasswordParm {  // 0x1207, 0x0208
    uint32_t flags;
    uint16_t userPassword;   // 0..9999, 10000 none
    uint16_t adminPassword;
};

struct tagKeyLockParm {  // 0x1209, 0x020A
    uint16_t state;
    uint16_t unlockCode;
};

struct tagNetAddrParm {  // 0x1301 (112 to 114), 0x0302
    uint32_t address;
    uint32_t mask;
    uint32_t broadcast;
    uint32_t gateway;
    uint32_t dns[3];
    uint32_t registerInterval;
    char registerServer[64];
    char groupName[16];
    uint8_t autoDetect;      // lengths above 112 (reply) / 144 (request)
    uint8_t bandwidthLimit;  // above 113 / 145
};

struct tagXdslParm {  // 0x1303 (388), 0x0304 (260: without the status text)
    uint32_t enabled;
    char user[128];
    char password[128];
    char statusText[128];  // reply only, unescaped
};

struct tagPortParm {  // 0x130C, 0x030D
    uint32_t monitorPort;
    uint32_t playbackPort;
    uint32_t thirdPort;
};

struct tagTimeSyncParm {  // 0x130E (12 or 72), 0x030F (12 or 72)
    uint8_t mode[4];          // enable, service mode, server location, one more
    uint32_t serverAddress;   // short form (reply length 12 / request length 44)
    char serverText[64];      // long form
    uint32_t interval;
};

struct tagCode0310Parm {  // 0x1310; the request 0x0311 sends byte and word
    uint8_t byte;
    uint32_t word;   // in the reply: the number of bytes that follow
    uint8_t* bytes;  // reply: `word` bytes
};

struct tagDialParm {  // 0x131E, 0x031F (1281)
    uint8_t addressMode;
    uint32_t dvrAddress;
    uint32_t clientAddress;
    char user[128];
    char password[64];
    uint32_t assignedAddress;
    char phone[32];
    uint8_t dialPrefix;
    uint16_t disconnectTime;
    uint8_t script;
    uint8_t scriptCommands[16];
    char scriptArgs[16][64];
};

struct tagNotifyParm {  // 0x1320, 0x0321 (259)
    uint8_t on;
    char recipient[128];
    char smtpServer[128];
    uint8_t imageCount;
    uint8_t pstnDialOut;
};

// Grouped name lists of 0x0324 to 0x0334. The narrow forms (0x1324,
// 0x1326) give an entry count per group; the wide forms (0x1331, 0x1333)
// one entry count for every group, as u32 words.
struct tagCfgGroupEntry {
    char text[24];
    uint8_t value;
    uint32_t word;  // 0x1326 / 0x1333 forms only
};
constexpr int kMaxCfgGroups = 255;
struct tagCfgGroupList {
    uint8_t groupCount;
    uint8_t groupSizes[kMaxCfgGroups];
    uint32_t totalEntries;
    tagCfgGroupEntry* entries;  // groups one after the other
};

struct tagMonitorParm {  // 0x1348, 0x0349 (5)
    uint8_t bytes[5];
};
static_assert(sizeof(tagMonitorParm) == 5, "monitor record");

struct tagInOutParm {  // 0x1338, 0x0339 (65)
    uint8_t inputs[32];
    uint8_t outputs[32];
    uint8_t dwell;
};
static_assert(sizeof(tagInOutParm) == 65, "in- and outputs record");

struct tagProfileEntry {  // 7 bytes on the wire, 8 in memory
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint16_t duration;
    uint8_t profile;
};
struct tagProfileParm {  // 0x1340, 0x0341 (224)
    tagProfileEntry entries[32];
};

struct tagDiskModeParm {  // 0x1342, 0x0343
    uint8_t recordMode;
    uint8_t fullWarning;
};

constexpr int kMaxLanguages = 20;
struct tagLanguageParm {  // 0x1346; 0x0347 sends the u32 only
    uint32_t language;
    uint8_t count;
    char names[kMaxLanguages][32];  // unescaped
};

struct tagCameraListEntry {  // 12 bytes; bit 7 of flags: in use
    uint8_t flags;
    uint8_t byte1;
    uint16_t word1;
    uint32_t word2;
    uint8_t byte2;
    uint8_t byte3;
    uint16_t word3;
};
struct tagCameraListParm {  // 0x1401; 0x0402 sends the five entries
    tagCameraListEntry entries[5];
    uint8_t count;
    char names[255][32];
};

struct tagCameraCountParm {  // 0x1403
    uint8_t local;
    uint8_t network;
    uint8_t setupFlag;
};

struct tagCameraSetParm {  // 0x1404 (42)
    uint16_t flags;  // bit 15 camera on, bit 14 PAL
    char title[32];  // escaped on the wire
    uint8_t picture[6];
    uint16_t ptzAddress;
};
struct tagSetCameraParm {  // 0x0405 (43)
    uint8_t index;
    tagCameraSetParm camera;
};

struct tagIpCameraSetParm {  // 0x1406 (237 or 238)
    uint16_t flags;  // bit 15 camera on
    uint16_t type;
    char title[32];
    char user[32];
    char password[32];
    uint8_t token[5];
    char address[128];
    uint16_t channel;
    uint16_t port;
    uint8_t bandwidth;  // protocol revision 22 and later
};
struct tagSetIpCameraParm {  // 0x0407 (238 or 239)
    uint8_t index;
    tagIpCameraSetParm camera;
};

struct tagFirewallParm {  // 0x1A03, 0x0A04
    uint32_t singlePortMode;  // 1: every service on the one port
    uint32_t singlePort;
};

struct tagIpFilterParm {  // 0x1501, 0x0502 (160)
    uint32_t filterOn;  // the head word, carried as read
    uint8_t block[32];
    // [0] the flags (0x80 filtering on), then per range enabled, start, end
    uint32_t ranges[31];
};

struct tagCode0701Entry {  // 32 or 36 bytes on the wire
    uint32_t word1;
    uint32_t word2;
    uint32_t word3;
    uint8_t bytes1[4];
    uint32_t word4;
    uint8_t bytes2[4];
    uint32_t optional;  // reply length 184 / request length 216 only
    uint16_t shorts[4];
};
struct tagCode0701Parm {  // 0x1701, 0x0702
    uint32_t word;
    tagCode0701Entry entries[5];
};

// Recording zone lists of 0x1705: four lists of 16-byte entries and a
// block of 3 bytes per entry of the fourth list.
constexpr int kRecZoneSetSize = 16;
struct tagRecZoneListsParm {
    uint8_t counts[4];
    uint8_t* lists[4];  // counts[i] x 16 bytes
    uint8_t* extra;     // counts[3] x 3 bytes
};

struct tagMdGrid16 {  // one row mask per row, bit 15 the leftmost cell
    uint16_t rows[16];
};
struct tagEventSetParm {  // 0x1708 (17, 21 or 53)
    uint16_t flags;  // bit 15 motion on; bit (13 - camera): alarm input on
    uint32_t word;   // on the wire after the fifteen bytes
    uint8_t values[15];  // sensitivity first
    tagMdGrid16 grid;
};
struct tagSetEventParm {  // 0x0709 (18, 22 or 54)
    uint8_t index;
    tagEventSetParm event;
};

struct tagCode070AEntry {  // 9 bytes
    uint8_t byte;
    uint16_t words[4];
};
struct tagCode070AParm {  // 0x170A (36 or 72), 0x070B (36)
    tagCode070AEntry entries[8];
};

struct tagCode070CEntry {  // 16 bytes
    uint32_t word1;
    uint32_t word2;
    uint16_t shorts[4];
};
struct tagCode070CParm {  // 0x170C, 0x070D (80)
    tagCode070CEntry entries[5];
};

struct tagCode070EParm {  // 0x170E, 0x070F (15)
    uint8_t byte;
    uint16_t words[4];
    uint8_t bytes[6];
};

struct tagCode0710Entry {  // 7 bytes
    uint8_t byte;
    uint16_t words[3];
};
struct tagCode0710Parm {  // 0x1710/12/14, 0x0711/13/15 (29)
    uint8_t byte;
    tagCode0710Entry entries[4];
};

struct tagCode0716Parm {  // 0x1716, 0x0717 (11)
    uint8_t byte;
    uint16_t words[5];
};

struct tagCode0718Entry {  // 11 bytes
    uint8_t byte;
    uint16_t words[5];
};
struct tagCode0718Parm {  // 0x1718, 0x0719 (44)
    tagCode0718Entry entries[4];
};

struct tagRecScheduleParm {  // 0x171A (36)
    uint8_t zones[4][9];  // weekday day, weekday night, weekend day, weekend night
};
struct tagSetRecScheduleParm {  // 0x071B (37)
    uint8_t index;
    tagRecScheduleParm schedule;
};

struct tagHddInfoParm {  // 0x1801
    uint32_t words[4];
};

struct tagCode0B01Parm {  // 0x1B01 (4 or 8), 0x0B02 (4)
    uint8_t bytes[4];
    uint32_t word;  // reply length exactly 8 only
};

struct tagGenericRequest {  // 0x0B06 request (6 + length)
    uint16_t classCode;
    uint16_t subCode;
    uint16_t length;
    const uint8_t* body;  // length bytes, the caller's
};
struct tagGenericReply {  // 0x1B06 (2 + length)
    uint16_t length;
    uint8_t* body;  // heap, length bytes
};

struct tagCode0B07Parm {  // 0x1B07 (132), 0x0B08 (the first three, 4)
    uint8_t byte1;
    uint8_t byte2;
    uint16_t word;
    char text[128];
};

struct tagStreamServerEntry {  // 240 bytes
    char text[128];
    uint8_t field24[24];
    uint8_t field12[12];
    uint32_t word1;
    uint32_t word2;
    uint8_t field24b[24];
    uint32_t words7[7];
    uint8_t byte1;
    uint8_t bytes3[3];
    uint32_t words3[3];
};
struct tagStreamServerParm {  // 0x1D03
    uint32_t count;
    tagStreamServerEntry* entries;
    uint32_t tail[2];
};

struct tagCode0D07Parm {  // 0x1D07, 0x0D08 (12)
    uint8_t byte1;
    uint8_t byte2;
    uint16_t word;
    uint32_t word1;
    uint32_t word2;
};

struct tagCode0E01Parm {  // 0x0E01, 0x1E01, 0x0E02 (4)
    uint8_t byte;
    uint8_t bytes[3];
};

struct tagWordListParm {  // 0x1E03
    uint32_t count;
    uint32_t* words;
};

struct tagCode0E05Parm {  // 0x1E05
    uint32_t word;
    uint32_t length;
    uint8_t* data;
};

struct tagCfgLogEntry {  // 16 bytes
    uint32_t id;  // 0xFFFFFFFF: an empty slot, skipped
    uint16_t word1;
    uint16_t word2;
    uint8_t byte1;
    uint8_t byte2;
    uint16_t word3;
    uint32_t word4;
};
struct tagCfgLogParm {  // 0x1E07
    uint32_t count;  // entries stored
    tagCfgLogEntry* entries;
};

// ---------------------------------------------------------------------------
// Records

constexpr int kCfgFieldSize = 16;
constexpr int kCfgRequestHeadSize = 40;  // header and the two digests
// The reply record is cleared whole before a reply is read into it; a
// caller that decodes over its request record provides this many bytes.
constexpr size_t kCfgRecordSize = 8304;

union tagCfgRequestPayload {
    uint8_t raw[kCfgRecordSize - kCfgRequestHeadSize];
    uint32_t word;  // single-u32 bodies: 0x0101 parameter, 0x0206, 0x0306, ...
    uint8_t byte;   // single-byte bodies: camera index of the get requests, ...
    tagChangeIpParm changeIp;
    tagCode0105Parm c0105;
    char dvrName[32];
    tagWordPairParm words;
    tagCode010AParm c010A;
    tagDateTimeParm dateTime;
    tagTimeZoneParm timeZone;
    tagUsersParm users;
    tagUserTableParm userTable;
    tagLocalPasswordParm localPassword;
    tagKeyLockParm keyLock;
    tagNetAddrParm netAddr;
    tagXdslParm xdsl;
    tagPortParm ports;
    tagTimeSyncParm timeSync;
    tagCode0310Parm c0310;
    uint8_t bytes[1024];  // fixed byte bodies: 0x0313, 0x0315, 0x031D, 0x0349, ...
    tagDialParm dial;
    tagNotifyParm notify;
    tagCfgGroupList groups;
    tagInOutParm inOut;
    tagProfileParm profiles;
    tagDiskModeParm diskMode;
    char notifyName[24];
    tagLanguageParm language;
    tagCameraListParm cameraList;
    tagSetCameraParm camera;
    tagSetIpCameraParm ipCamera;
    tagIpFilterParm ipFilter;
    tagFirewallParm firewall;
    tagCode0701Parm c0701;
    tagSetEventParm event;
    tagCode070AParm c070A;
    tagCode070CParm c070C;
    tagCode070EParm c070E;
    tagCode0710Parm c0710;
    tagCode0716Parm c0716;
    tagCode0718Parm c0718;
    tagSetRecScheduleParm recSchedule;
    tagCode0B01Parm c0B01;
    tagGenericRequest generic;
    tagCode0B07Parm c0B07;
    tagCode0D07Parm c0D07;
    tagCode0E01Parm c0E01;
    uint32_t wordArray[11];  // 0x0E04
};

struct tagCfgRequest {
    uint16_t code;
    uint16_t flags;   // replaced by 22 on the wire for recorders of this suite
    uint32_t length;  // header length field: 32 + body bytes; 0 = header only
    char user[kCfgFieldSize];      // zero-terminated or filling the field
    char password[kCfgFieldSize];
    tagCfgRequestPayload parm;
};

union tagCfgReplyPayload {
    uint8_t raw[kCfgRecordSize - 8];
    uint32_t word;
    uint8_t byte;
    tagDiscoveryReply discovery;
    tagDeviceInfoParm deviceInfo;
    tagTimeOffsetParm timeOffset;
    tagWordPairParm words;
    tagCode010AParm c010A;
    tagCode010CParm c010C;
    tagDateTimeParm dateTime;
    tagTimeZoneListParm timeZoneList;
    tagTimeZoneParm timeZone;
    tagTimeZoneFlagsParm timeZoneFlags;
    tagUsersParm users;
    tagUserTableParm userTable;
    tagRemoteUsersParm remoteUsers;
    tagLocalPasswordParm localPassword;
    tagKeyLockParm keyLock;
    tagNetAddrParm netAddr;
    tagXdslParm xdsl;
    tagPortParm ports;
    tagTimeSyncParm timeSync;
    tagCode0310Parm c0310;
    uint8_t bytes[1024];
    tagDialParm dial;
    tagNotifyParm notify;
    tagCfgGroupList groups;
    tagInOutParm inOut;
    tagProfileParm profiles;
    tagDiskModeParm diskMode;
    char notifyName[24];
    tagLanguageParm language;
    tagCameraListParm cameraList;
    tagCameraCountParm cameraCount;
    tagCameraSetParm camera;
    tagIpCameraSetParm ipCamera;
    tagIpFilterParm ipFilter;
    tagFirewallParm firewall;
    tagCode0701Parm c0701;
    tagRecZoneListsParm recZones;
    tagEventSetParm event;
    tagCode070AParm c070A;
    tagCode070CParm c070C;
    tagCode070EParm c070E;
    tagCode0710Parm c0710;
    tagCode0716Parm c0716;
    tagCode0718Parm c0718;
    tagRecScheduleParm recSchedule;
    tagHddInfoParm hddInfo;
    tagCode0B01Parm c0B01;
    tagGenericReply generic;
    tagCode0B07Parm c0B07;
    tagStreamServerParm streamServer;
    tagCode0D07Parm c0D07;
    tagCode0E01Parm c0E01;
    tagWordListParm wordList;
    tagCode0E05Parm c0E05;
    tagCfgLogParm log;
};

struct tagCfgReply {
    uint16_t code;    // request code + 0x1000
    uint16_t status;  // 0 or a status code
    uint32_t length;  // header length field
    tagCfgReplyPayload parm;
};

static_assert(sizeof(tagCfgRequest) == kCfgRecordSize, "request record size");
static_assert(sizeof(tagCfgReply) == kCfgRecordSize, "reply record size");
static_assert(offsetof(tagCfgRequest, parm) == kCfgRequestHeadSize, "request payload offset");
static_assert(offsetof(tagCfgReply, parm) == 8, "reply payload offset");
static_assert(sizeof(tagLanguageParm) == 648, "language block the pages read");
static_assert(sizeof(tagProfileEntry) == 8, "profile entry in memory");
static_assert(sizeof(tagCameraSetParm) == 42, "camera settings");
static_assert(sizeof(tagUserTableParm) == 210, "user table");
static_assert(sizeof(tagIpFilterParm) == 160, "IP filter");
static_assert(sizeof(tagRecScheduleParm) == 36, "recording schedule of one camera");
static_assert(sizeof(tagLocalPasswordParm) == 8, "local passwords");
static_assert(sizeof(tagKeyLockParm) == 4, "key lock");
static_assert(sizeof(tagProfileParm) == 32 * 8, "exception days in memory");
static_assert(sizeof(tagStreamServerEntry) == 240, "stream-server entry");
static_assert(sizeof(tagCfgLogEntry) == 16, "log entry");
static_assert(sizeof(tagRemoteUserEntry) == 44, "remote user entry");

// ---------------------------------------------------------------------------
// Codec

// Writes one request at buffer + offset (the buffer holds `size` bytes in
// all, so at most size - offset are written), advances offset and returns the bytes written. An unknown code, or a
// message that would not fit, writes nothing and returns 0.
int EncodeCfgRequest(uint8_t* buffer, int size, int& offset, const tagCfgRequest& req);

// Reads one reply from buffer + offset, of which `size` bytes were
// received, into the record; advances offset and returns the bytes read.
// The record is either cleared or one this decoder filled before: the heap
// blocks it still holds are freed before it is cleared, so one record can
// serve a whole chain of requests. Returns 0 for a reply code without a
// body (the record then holds the header fields only) and -1 for a reply
// shorter than its header or whose announced counts or lengths do not fit
// the bytes received (header fields only, no heap block). Fixed fields
// past the received body read as zero.
int DecodeCfgReply(const uint8_t* buffer, int size, int& offset, tagCfgReply& reply);

// The reply code of a request code.
constexpr uint16_t CfgReplyCode(uint16_t requestCode) { return static_cast<uint16_t>(requestCode + kCfgReplyOffset); }

// What DecodeCfgReplyTo returns for a reply that answers another request.
constexpr int kCfgOtherReply = -2;

// Reads the reply to a request of `requestCode` as DecodeCfgReply does.
// A reply carrying any other code is not read at all: its body would be
// taken in the layout of the code it names, and a caller reading the
// fields of its own request would find the peer's bytes in the place of
// counts and pointers. Such a reply leaves the header fields alone in the
// record (any heap block freed) and returns kCfgOtherReply.
int DecodeCfgReplyTo(uint16_t requestCode, const uint8_t* buffer, int size, int& offset, tagCfgReply& reply);

// Frees the heap blocks that the decoder hung on the reply and clears
// their pointers; harmless on a reply without blocks.
void FreeCfgReply(tagCfgReply& reply);

// Frees a heap record with what its decode allocated.
struct tagCfgReplyDelete {
    void operator()(tagCfgReply* reply) const
    {
        if (reply) {
            FreeCfgReply(*reply);
            delete reply;
        }
    }
};
typedef std::unique_ptr<tagCfgReply, tagCfgReplyDelete> CfgReplyPtr;
// A cleared heap record (8 KB: too large for a window thread's stack).
inline CfgReplyPtr NewCfgReply() { return CfgReplyPtr(new tagCfgReply()); }
