// "group.info", the live program's camera groups: a file is taken whole or
// not at all, a decoded list written again is the file's own bytes (texts
// that fill their fields included), and the
// edits the program makes when recorders leave its tree (removing a
// recorder, purging unknown ones) keep every count and window number in
// range.
//
// Input: a byte choosing which entries the purge keeps, then the file.
#include "FuzzSupport.h"

#include <algorithm>

#include "quillon/GroupFile.h"

namespace {

void CheckList(const CGroupList& list)
{
    FUZZ_CHECK(list.GetCount() >= 0 && list.GetCount() <= kMaxGroups);
    for (int g = 0; g < list.GetCount(); ++g) {
        const tagGroupRecord& group = list.Group(g);
        FUZZ_CHECK(group.nEntryCount >= 0 && group.nEntryCount <= kMaxGroupMembers);
        for (const tagGroupMember& m : group.Entries)
            for (uint8_t w : m.Windows)
                FUZZ_CHECK(w <= kGroupChannels);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput in(data, size);
    const uint8_t keep = in.Byte();
    CExactCopy file(in.Rest());
    auto list = std::make_unique<CGroupList>();
    if (list->Decode(file.data(), file.size()) != CGroupList::kDecoded) {
        FUZZ_CHECK(list->GetCount() == 0);
        return 0;
    }
    CheckList(*list);
    FUZZ_CHECK(file.size() >= kGroupHeaderSize + size_t(list->GetCount()) * sizeof(tagGroupRecord));

    const std::vector<uint8_t> written = list->Encode();
    FUZZ_CHECK(written.size() == kGroupHeaderSize + size_t(list->GetCount()) * sizeof(tagGroupRecord));
    FUZZ_CHECK(std::equal(written.begin(), written.end(), file.data()));
    auto back = std::make_unique<CGroupList>();
    CExactCopy again(written);
    FUZZ_CHECK(back->Decode(again.data(), again.size()) == CGroupList::kDecoded);
    FUZZ_CHECK(back->Encode() == written);

    if (list->GetCount() > 0 && list->Group(0).nEntryCount > 0) {
        const tagGroupMember recorder = list->Group(0).Entries[0];
        list->RemoveRecorder(recorder);
        CheckList(*list);
    }
    int seen = 0;
    back->Purge([&](const tagGroupMember&) { return (keep >> (seen++ % 8)) & 1; });
    CheckList(*back);
    return 0;
}
