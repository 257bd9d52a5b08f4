#include "moravel/windows/SiteInfo.h"

#include <cstring>

#include "protocol/ByteReader.h"
#include "protocol/ByteWriter.h"

namespace {

void EncodeSiteInfo(const tagDVrSiteInfo& info, CByteWriter& w)
{
    w.PutLE32(info.nOrigin);
    w.PutBytes(info.szName, sizeof(info.szName));
    w.PutBytes(info.szPhone, sizeof(info.szPhone));
    w.PutBytes(info.szAddress, sizeof(info.szAddress));
    w.PutLE32(info.nIpAddress);
    w.PutLE32(info.nPort3);
    w.PutLE32(info.nPort1);
    w.PutLE32(info.nPort2);
    w.PutBytes(info.szSerial, sizeof(info.szSerial));
    w.PutBytes(info.Mac, sizeof(info.Mac));
    w.PutBytes(info.szConfigUser, sizeof(info.szConfigUser));
    w.PutBytes(info.szConfigPassword, sizeof(info.szConfigPassword));
    w.PutBytes(info.szLiveUser, sizeof(info.szLiveUser));
    w.PutBytes(info.szLivePassword, sizeof(info.szLivePassword));
    w.PutBytes(info.szPlaybackUser, sizeof(info.szPlaybackUser));
    w.PutBytes(info.szPlaybackPassword, sizeof(info.szPlaybackPassword));
    w.PutZeros(sizeof(info.Reserved));
    w.PutLE32(info.bConfigPasswordSaved);
    w.PutLE32(info.bPlaybackPasswordSaved);
    w.PutLE32(info.bLivePasswordSaved);
    w.PutLE32(info.bDialOut);
}

bool DecodeSiteInfo(CByteReader& r, tagDVrSiteInfo& info)
{
    tagDVrSiteInfo v;
    memset(&v, 0, sizeof(v));
    r.GetLE32(v.nOrigin);
    r.GetBytes(v.szName, sizeof(v.szName));
    r.GetBytes(v.szPhone, sizeof(v.szPhone));
    r.GetBytes(v.szAddress, sizeof(v.szAddress));
    r.GetLE32(v.nIpAddress);
    r.GetLE32(v.nPort3);
    r.GetLE32(v.nPort1);
    r.GetLE32(v.nPort2);
    r.GetBytes(v.szSerial, sizeof(v.szSerial));
    r.GetBytes(v.Mac, sizeof(v.Mac));
    r.GetBytes(v.szConfigUser, sizeof(v.szConfigUser));
    r.GetBytes(v.szConfigPassword, sizeof(v.szConfigPassword));
    r.GetBytes(v.szLiveUser, sizeof(v.szLiveUser));
    r.GetBytes(v.szLivePassword, sizeof(v.szLivePassword));
    r.GetBytes(v.szPlaybackUser, sizeof(v.szPlaybackUser));
    r.GetBytes(v.szPlaybackPassword, sizeof(v.szPlaybackPassword));
    r.Skip(sizeof(v.Reserved));
    r.GetLE32(v.bConfigPasswordSaved);
    r.GetLE32(v.bPlaybackPasswordSaved);
    r.GetLE32(v.bLivePasswordSaved);
    r.GetLE32(v.bDialOut);
    if (!r.ok())
        return false;
    TerminateSiteInfoTexts(v);
    info = v;
    return true;
}

template <size_t N>
void Terminate(char (&text)[N])
{
    text[N - 1] = '\0';
}

}  // namespace

void TerminateSiteInfoTexts(tagDVrSiteInfo& info)
{
    Terminate(info.szName);
    Terminate(info.szPhone);
    Terminate(info.szAddress);
    Terminate(info.szSerial);
}

void EncodeSiteChange(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo,
                      uint8_t out[kSiteChangeSize])
{
    CByteWriter w(out, kSiteChangeSize);
    EncodeSiteInfo(oldInfo, w);
    EncodeSiteInfo(newInfo, w);
}

bool DecodeSiteChange(const void* data, size_t size, tagDVrSiteInfo& oldInfo,
                      tagDVrSiteInfo& newInfo)
{
    // Only the exact size is a notice: a shorter block would be read past
    // its end, a longer one is some other sender's message.
    if (data == nullptr || size != kSiteChangeSize)
        return false;
    CByteReader r(data, size);
    tagDVrSiteInfo first, second;
    if (!DecodeSiteInfo(r, first) || !DecodeSiteInfo(r, second))
        return false;
    oldInfo = first;
    newInfo = second;
    return true;
}
