// The site-change notice between the programs of the suite: when a
// recorder is added, edited or removed, the program that did it sends every
// other program the recorder's description before and after, so that each
// can bring its own site tree up to date.
#pragma once

#include <cstddef>
#include <cstdint>

// dwData of the WM_COPYDATA messages between the programs.
constexpr uint32_t COPYDATA_COMMAND = 0;      // a text command ("OPEN_MONITOR", ...)
constexpr uint32_t COPYDATA_SITE_CHANGE = 1;  // two tagDVrSiteInfo records

// The window class of the suite's main frames: a notice that carries
// anything of the operator's goes only to a window of this class.
constexpr const char* kSuiteFrameClass = "VelkoManager.Frame";

// Who sent a notice; a receiver ignores its own.
enum : uint32_t {
    kSiteOriginConfig = 0,
    kSiteOriginLive = 1,
    kSiteOriginPlayback = 2,
};

// One recorder as the programs describe it to each other. Little-endian,
// packed; the receiving program may be built by another compiler, so the
// layout is fixed byte by byte. The login fields keep their places so that
// every receiver still reads the record, but a sender leaves them empty
// (ClearSiteInfoLogins): the receivers read the logins from the site file.
#pragma pack(push, 1)
struct tagDVrSiteInfo {
    uint32_t nOrigin;           // kSiteOrigin...
    char szName[128];
    char szPhone[64];
    char szAddress[128];        // host name or dotted address
    uint32_t nIpAddress;        // host order: first octet in the top byte
    uint32_t nPort3;
    uint32_t nPort1;
    uint32_t nPort2;
    char szSerial[24];
    uint8_t Mac[6];
    char szConfigUser[16];
    char szConfigPassword[16];
    char szLiveUser[16];
    char szLivePassword[16];
    char szPlaybackUser[16];
    char szPlaybackPassword[16];
    uint8_t Reserved[2];
    uint32_t bConfigPasswordSaved;
    uint32_t bPlaybackPasswordSaved;
    uint32_t bLivePasswordSaved;
    uint32_t bDialOut;          // 1: reached through a dial-out line
};
#pragma pack(pop)

static_assert(sizeof(tagDVrSiteInfo) == 484, "tagDVrSiteInfo is 484 bytes");
static_assert(offsetof(tagDVrSiteInfo, szName) == 4);
static_assert(offsetof(tagDVrSiteInfo, szPhone) == 132);
static_assert(offsetof(tagDVrSiteInfo, szAddress) == 196);
static_assert(offsetof(tagDVrSiteInfo, nIpAddress) == 324);
static_assert(offsetof(tagDVrSiteInfo, nPort3) == 328);
static_assert(offsetof(tagDVrSiteInfo, nPort1) == 332);
static_assert(offsetof(tagDVrSiteInfo, nPort2) == 336);
static_assert(offsetof(tagDVrSiteInfo, szSerial) == 340);
static_assert(offsetof(tagDVrSiteInfo, Mac) == 364);
static_assert(offsetof(tagDVrSiteInfo, szConfigUser) == 370);
static_assert(offsetof(tagDVrSiteInfo, szConfigPassword) == 386);
static_assert(offsetof(tagDVrSiteInfo, szLiveUser) == 402);
static_assert(offsetof(tagDVrSiteInfo, szLivePassword) == 418);
static_assert(offsetof(tagDVrSiteInfo, szPlaybackUser) == 434);
static_assert(offsetof(tagDVrSiteInfo, szPlaybackPassword) == 450);
static_assert(offsetof(tagDVrSiteInfo, Reserved) == 466);
static_assert(offsetof(tagDVrSiteInfo, bConfigPasswordSaved) == 468);
static_assert(offsetof(tagDVrSiteInfo, bPlaybackPasswordSaved) == 472);
static_assert(offsetof(tagDVrSiteInfo, bLivePasswordSaved) == 476);
static_assert(offsetof(tagDVrSiteInfo, bDialOut) == 480);

constexpr size_t kSiteInfoSize = sizeof(tagDVrSiteInfo);
constexpr size_t kSiteChangeSize = 2 * kSiteInfoSize;  // 968

// Lays the old and the new record out as the notice carries them.
void EncodeSiteChange(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo,
                      uint8_t out[kSiteChangeSize]);

// Takes a received notice apart. Anything but exactly 968 bytes is not a
// site-change notice and is refused. The name, phone, address and serial
// of the results end with a zero within their arrays, whatever the sender
// wrote; user names and passwords are 16-byte fields that a 16-character
// value fills completely, so they are handed on as they came.
bool DecodeSiteChange(const void* data, size_t size, tagDVrSiteInfo& oldInfo,
                      tagDVrSiteInfo& newInfo);

// Forces a zero into the last byte of the name, phone, address and serial.
void TerminateSiteInfoTexts(tagDVrSiteInfo& info);

// Empties the three logins (users and passwords) and their saved-password
// flags: what a notice must not carry out of the program.
void ClearSiteInfoLogins(tagDVrSiteInfo& info);
