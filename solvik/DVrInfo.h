// The live monitoring program's record of one recorder. The library's
// blocking calls (CDVrOnNetCtrl::GetServerVersion, GetContentList) read the
// live port, connection and live login of it and fill the time zone,
// version and content fields; every other field is the program's.
// An in-process record: it holds pointers and follows the host's layout.
#pragma once

#include "solvik/DVrProtocol.h"

#include <cstdint>

struct tagDVrInfo {
    int32_t status;  // 0 not reachable, 1 refused, 2 online
    char name[32];
    char serial[24];
    char address[128];
    uint8_t mac[6];
    char dialInAddress[64];
    char phone[128];
    int32_t livePort;
    int32_t port2;
    int32_t port3;
    int32_t connection;  // 0 Ethernet, 1 dial-up, -1 dial-up through a registration server
    uint8_t portsEqual;
    uint32_t pwSavedCfg;
    uint32_t pwSavedPb;
    uint32_t pwSavedLive;
    int16_t timeZone;  // from the login reply
    uint8_t dstFlag;
    uint8_t logFlag;
    void* logStream;
    uint8_t textFlag;
    void* textStream;
    void* channelNames;
    uint8_t relayCount;
    uint8_t relayFlag;
    uint8_t relayFlags[16];
    // The live program's last known state of the relay outputs (bit n - 1:
    // relay n on), from the log stream's relay reply and relay events.
    uint32_t relayState;
    uint8_t audioCount;
    uint8_t audioFlag;
    uint8_t audioFlags[16];
    uint32_t eventCodeCount;  // content-table words read
    int32_t videoChCount;
    uint32_t videoChMask[4];
    uint8_t chEnabled[16];
    uint32_t minVideoCount;
    char version2[32];
    char version1[32];
    UserInfoParm liveLogin;
    UserInfoParm pbLogin;
    UserInfoParm cfgLogin;
    uint16_t channelCount;  // first word of the content list
    uint16_t contentCount;
    uint32_t contentTable[kEventCodeCount];
    tagContentItem* contentItems;  // process heap, freed by the program
    void* channelMap;
    const void* contentDescriptions[kEventCodeCount];
};
