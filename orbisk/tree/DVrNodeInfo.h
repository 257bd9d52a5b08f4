// The record of a clicked or dragged node that the site tree lends its
// owner dialog with WM_TREE_ITEM_CLICK and WM_BEGIN_DRAG: byte-packed,
// 360 bytes, zero-filled, on the heap for the call; the tree frees it when
// SendMessage returns. Texts end with a zero inside their field.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct tagDVrNodeInfo {
    char label[50];
    char model[16];
    char hwVersion[32];
    char swVersion[32];
    char serial[24];
    uint8_t reserved1[2];
    uint32_t ip;  // most significant byte = first octet
    char address[128];
    uint8_t mac[6];
    char extraText[32];  // click: the recorder's telephone; drag: its description
    char password[16];   // drag only: the slot-0 password; zeroed before the block is freed
    uint8_t hasPassword;
    uint8_t flag;        // click: dial-out; drag: read from the site file
    uint32_t playPort;
    uint32_t livePort;
    uint32_t channelNo;  // 1-based on a channel click, else 0
    uint8_t switchedOn;  // a channel click switched the channel on
    uint8_t reserved2[3];
};
#pragma pack(pop)

static_assert(sizeof(tagDVrNodeInfo) == 360, "tagDVrNodeInfo is 360 bytes");
static_assert(offsetof(tagDVrNodeInfo, model) == 50, "model at 50");
static_assert(offsetof(tagDVrNodeInfo, serial) == 130, "serial at 130");
static_assert(offsetof(tagDVrNodeInfo, ip) == 156, "ip at 156");
static_assert(offsetof(tagDVrNodeInfo, address) == 160, "address at 160");
static_assert(offsetof(tagDVrNodeInfo, mac) == 288, "mac at 288");
static_assert(offsetof(tagDVrNodeInfo, extraText) == 294, "extra text at 294");
static_assert(offsetof(tagDVrNodeInfo, password) == 326, "password at 326");
static_assert(offsetof(tagDVrNodeInfo, hasPassword) == 342, "password flag at 342");
static_assert(offsetof(tagDVrNodeInfo, flag) == 343, "flag at 343");
static_assert(offsetof(tagDVrNodeInfo, playPort) == 344, "playback port at 344");
static_assert(offsetof(tagDVrNodeInfo, livePort) == 348, "live port at 348");
static_assert(offsetof(tagDVrNodeInfo, channelNo) == 352, "channel at 352");
static_assert(offsetof(tagDVrNodeInfo, switchedOn) == 356, "switched-on flag at 356");
