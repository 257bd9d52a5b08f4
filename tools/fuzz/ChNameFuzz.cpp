// "chname.info", the channel names the live program keeps per recorder and
// the playback program reads: the records a file holds (never more than its
// bytes), names cut inside their fields, and the file written again from
// them reads back the same. Every record matches itself as a search key.
//
// Input: the file.
#include "FuzzSupport.h"

#include "moravel/windows/ChNameRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CExactCopy file(data, size);
    std::vector<tagChNameRecord> records;
    if (!DecodeChNameFile(file.data(), file.size(), records)) {
        FUZZ_CHECK(records.empty());
        return 0;
    }
    FUZZ_CHECK(size >= kChNameHeaderSize);
    FUZZ_CHECK(records.size() <= (size - kChNameHeaderSize) / sizeof(tagChNameRecord));
    for (const tagChNameRecord& r : records) {
        FUZZ_CHECK(FuzzTerminated(r.szSerial, sizeof r.szSerial) && FuzzTerminated(r.szAddress, sizeof r.szAddress));
        FUZZ_CHECK(FuzzTerminated(r.szPhone, sizeof r.szPhone));
        for (const auto& name : r.szNames)
            FUZZ_CHECK(FuzzTerminated(name, sizeof name));
        FUZZ_CHECK(ChNameMatches(r, r));
    }
    const std::vector<uint8_t> written = EncodeChNameFile(records);
    FUZZ_CHECK(written.size() == kChNameHeaderSize + records.size() * sizeof(tagChNameRecord));
    CExactCopy again(written);
    std::vector<tagChNameRecord> back;
    FUZZ_CHECK(DecodeChNameFile(again.data(), again.size(), back));
    FUZZ_CHECK(back.size() == records.size());
    for (size_t i = 0; i < back.size(); ++i)
        FUZZ_CHECK(std::memcmp(&back[i], &records[i], offsetof(tagChNameRecord, nLink)) == 0);
    return 0;
}
