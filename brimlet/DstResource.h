// The archive playback program carries its daylight-saving rules as a
// custom resource (type "MY_DST", number 146, language 1042): a 12112-byte
// little-endian image of the time-zone table that is copied over the table
// before any time is shown.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kDstImageSize = 12112;
constexpr size_t kDstRuleSlotSize = 120;
constexpr size_t kDstZoneRulesOffset = 12000;
constexpr size_t kDstRuleCountOffset = 12084;
constexpr int kDstResourceId = 146;
constexpr uint16_t kDstResourceLanguage = 1042;
constexpr const char* kDstResourceType = "MY_DST";

// Clears the table and fills it from the image. 0 on success; -1 when the
// image is shorter than the table (the table is then left empty). A rule
// count beyond the 100 slots is taken as 100, a zone's rule number beyond
// the count as none; a rule whose fields are out of range is left empty
// and the zones that name it get none.
int LoadDstResource(const void* image, size_t size = kDstImageSize);
