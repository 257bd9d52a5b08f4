// The site-change notice another program sends in WM_COPYDATA: exactly two
// records or nothing; the texts of both end inside their fields; the notice
// laid out again reads back the same.
//
// Input: the copied data.
#include "FuzzSupport.h"

#include "moravel/windows/SiteInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CExactCopy notice(data, size);
    tagDVrSiteInfo before, after;
    const bool taken = DecodeSiteChange(notice.data(), notice.size(), before, after);
    FUZZ_CHECK(taken == (size == kSiteChangeSize));
    if (!taken)
        return 0;
    for (const tagDVrSiteInfo* info : {&before, &after}) {
        FUZZ_CHECK(FuzzTerminated(info->szName, sizeof info->szName));
        FUZZ_CHECK(FuzzTerminated(info->szPhone, sizeof info->szPhone));
        FUZZ_CHECK(FuzzTerminated(info->szAddress, sizeof info->szAddress));
        FUZZ_CHECK(FuzzTerminated(info->szSerial, sizeof info->szSerial));
    }
    uint8_t out[kSiteChangeSize];
    EncodeSiteChange(before, after, out);
    CExactCopy again(out, sizeof out);
    tagDVrSiteInfo before2, after2;
    FUZZ_CHECK(DecodeSiteChange(again.data(), again.size(), before2, after2));
    FUZZ_CHECK(std::memcmp(&before2, &before, sizeof before) == 0 && std::memcmp(&after2, &after, sizeof after) == 0);
    return 0;
}
