// What a status poll makes of a recorder's content list: which video
// channels, audio, text, relay and log streams it offers, and which of its
// content-table words the program knows how to describe.
#pragma once

#include "solvik/DVrInfo.h"

#include <cstdint>

// A content-table word the program knows: its category (1 alarm, 2 fault,
// 3 state, 4 text) and the string that describes it.
struct tagContentDescription {
    uint32_t word;
    uint32_t category;
    uint32_t stringId;
};
extern const tagContentDescription kContentDescriptions[];
extern const int kContentDescriptionCount;

// Content-item kinds.
constexpr uint32_t kContentAudio = 1;
constexpr uint32_t kContentText = 2;
constexpr uint32_t kContentVideo = 3;
constexpr uint32_t kContentRelay = 4;
constexpr uint32_t kContentLog = 7;

// Fills the stream fields from the record's content items (a successful
// poll). The video mask is replaced. Items whose channel is 0 or above 16
// write no per-channel field; audio of a dial-up recorder is not counted.
void ReadContentItems(tagDVrInfo& record);
// Points each content-table word at its description (null when unknown).
void MatchContentDescriptions(tagDVrInfo& record);
// A failed poll leaves the record with channels 1 to 4.
void SetPollFailureDefaults(tagDVrInfo& record);
