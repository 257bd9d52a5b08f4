// The record of one recorder that the device tree hands to its owner and
// that the configuration view keeps as its session device. It stays in
// the process (lent by SendMessage), so it keeps the host's layout.
#pragma once

#include <cstdint>

struct DVR_SELECT_INFO {
    char name[50];  // the tree's row text
    char model[16];
    char hwVersion[32];
    char swVersion[32];
    char serial[24];
    uint32_t ip;  // first octet most significant
    uint8_t mac[6];
    char description[32];  // the name the recorder reports
    char savedPassword[16];
    uint8_t savedPasswordFlag;
    uint32_t port2;  // playback
    uint32_t port1;  // live monitoring
    uint32_t port3;  // settings protocol
    uint8_t fromFile;
    uint8_t dialOut;  // reached over a dial-out line
    char phone[64];
    char dialIn[16];
    char macText[24];
    char address[128];
    uint32_t listNo;  // family of the sending list; 4 is the recorder list
};
