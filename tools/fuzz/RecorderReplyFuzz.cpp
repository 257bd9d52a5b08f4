// The recorder's replies read directly, every decoder over the same body:
// login, version, disk status (both forms), content list (the recorder
// client's and the archive player's), the two-word replies and the
// pan-tilt-zoom information. Each must accept exactly the bodies that hold
// what it reads, read the fields where they lie, keep its counts within the
// body, and free through its own free function.
//
// Input: one reply body (after the header).
#include "FuzzSupport.h"

#include "brimlet/PBProtocol.h"
#include "protocol/ByteReader.h"
#include "solvik/DVrProtocol.h"

namespace {

uint32_t BE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t BE16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// The entries of a content list are where the body has them; returns the
// offset after them.
size_t CheckItems(const uint8_t* body, size_t length, const tagContentItem* items, uint16_t count)
{
    size_t at = 4;
    for (uint16_t i = 0; i < count; ++i) {
        FUZZ_CHECK(at + 4 <= length);
        FUZZ_CHECK(items[i].word == BE16(body + at) && items[i].length == BE16(body + at + 2));
        FUZZ_CHECK(items[i].kind == GroupKind(items[i].word) && items[i].channel == GroupChannel(items[i].word));
        at += 4;
        FUZZ_CHECK(at + items[i].length <= length);
        FUZZ_CHECK((items[i].length == 0) == (items[i].data == nullptr));
        FUZZ_CHECK(items[i].length == 0 || std::memcmp(items[i].data, body + at, items[i].length) == 0);
        at += items[i].length;
    }
    return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CExactCopy copy(data, size);
    const uint8_t* body = copy.data();
    const tagBlockHeap& heap = CrtBlockHeap();

    uint16_t zone = 0, dst = 0;
    const bool login = DecodeLoginReply(body, size, zone, dst);
    FUZZ_CHECK(login == (size >= 4));
    FUZZ_CHECK(!login || (zone == BE16(body) && dst == BE16(body + 2)));

    tagPBVersion* version = DecodePBVersion(body, size, heap);
    FUZZ_CHECK((version != nullptr) == (size >= sizeof(tagPBVersion)));
    FUZZ_CHECK(!version || std::memcmp(version, body, sizeof(tagPBVersion)) == 0);
    heap.release(version);

    // The recorder's six words, or the archive player's eight.
    tagPBHddStatus* six = DecodeHddStatus(body, size, heap);
    FUZZ_CHECK((six != nullptr) == (size >= 28));
    if (six) {
        FUZZ_CHECK(six->diskSize == BE32(body) && six->firstTime == BE32(body + 8) && six->firstTimeUs == 0);
        FUZZ_CHECK(six->lastTime == BE32(body + 12) && six->recordCount == BE32(body + 20));
        FUZZ_CHECK(six->timeZone == BE16(body + 24) && six->dstFlag == BE16(body + 26));
    }
    heap.release(six);
    tagPBHddStatus* eight = brimlet::DecodeHddStatus(body, size, heap);
    FUZZ_CHECK((eight != nullptr) == (size >= 36));
    if (eight) {
        FUZZ_CHECK(eight->firstTimeUs == BE32(body + 12) && eight->lastTime == BE32(body + 16));
        FUZZ_CHECK(eight->recordCount == BE32(body + 28) && eight->dstFlag == BE16(body + 34));
    }
    heap.release(eight);

    tagPBContentList* list = DecodeContentList(body, size, heap);
    brimlet::tagPBContentList* playerList = brimlet::DecodeContentList(body, size, heap);
    if (list) {
        const size_t at = CheckItems(body, size, list->items, list->count);
        FUZZ_CHECK(at + kEventCodeCount * 4 <= size);
        for (int i = 0; i < kEventCodeCount; ++i)
            FUZZ_CHECK(list->events[i] == BE32(body + at + 4 * i));
        // The archive player reads the same list, and the table as far as it goes.
        FUZZ_CHECK(playerList && playerList->count == list->count);
        FUZZ_CHECK(std::memcmp(playerList->events, list->events, sizeof(list->events)) == 0);
    }
    if (playerList) {
        FUZZ_CHECK(playerList->firstWord == BE16(body));
        const size_t at = CheckItems(body, size, playerList->items, playerList->count);
        for (int i = 0; i < brimlet::kContentTableWords; ++i)
            FUZZ_CHECK(playerList->events[i] == (at + 4 * (i + 1) <= size ? BE32(body + at + 4 * i) : 0));
    }
    FreeContentList(list, heap);
    brimlet::FreeContentList(playerList, heap);

    uint32_t first = 0, second = 0;
    const bool words = DecodeTwoWords(body, size, first, second);
    FUZZ_CHECK(words == (size >= 8));
    FUZZ_CHECK(!words || (first == BE32(body) && second == BE32(body + 4)));

    tagPtzInfo* info = DecodePtzInfo(body, size, heap);
    FUZZ_CHECK(info != nullptr);
    FuzzTouch(info->entries1, info->count1 * sizeof(tagPtzInfoEntry1));
    FuzzTouch(info->entries2, info->count2 * sizeof(tagPtzInfoEntry2));
    FUZZ_CHECK((info->count1 == 0) == (info->entries1 == nullptr));
    FUZZ_CHECK((info->count2 == 0) == (info->entries2 == nullptr));
    // Each table holds the entries the body holds, where the body has them.
    const size_t firstEnd = 1 + size_t(info->count1) * 25;
    FUZZ_CHECK(info->count1 == 0 || firstEnd <= size);
    FUZZ_CHECK(info->count2 == 0 || firstEnd + 1 + size_t(info->count2) * 29 <= size);
    for (int i = 0; i < info->count1; ++i)
        FUZZ_CHECK(std::memcmp(info->entries1[i].name, body + 1 + 25 * i, 24) == 0 &&
                   info->entries1[i].value == body[1 + 25 * i + 24]);
    for (int i = 0; i < info->count2; ++i) {
        const uint8_t* entry = body + firstEnd + 1 + 29 * i;
        FUZZ_CHECK(std::memcmp(info->entries2[i].name, entry, 24) == 0 && info->entries2[i].value == entry[24] &&
                   info->entries2[i].extra == BE32(entry + 25));
    }
    FreePtzInfo(info, heap);
    return 0;
}
