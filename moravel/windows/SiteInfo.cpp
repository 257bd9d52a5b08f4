#include "moravel/windows/SiteInfo.h"

#include <cstring>

#include "protocol/ByteReader.h"

namespace {

void PutLE(uint8_t*& p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
    p += 4;
}

void PutRaw(uint8_t*& p, const void* source, size_t n)
{
    memcpy(p, source, n);
    p += n;
}

void EncodeSiteInfo(const tagDVrSiteInfo& info, uint8_t* p)
{
    PutLE(p, info.nOrigin);
    PutRaw(p, info.szName, sizeof(info.szName));
    PutRaw(p, info.szPhone, sizeof(info.szPhone));
    PutRaw(p, info.szAddress, sizeof(info.szAddress));
    PutLE(p, info.nIpAddress);
    PutLE(p, info.nPort3);
    PutLE(p, info.nPort1);
    PutLE(p, info.nPort2);
    PutRaw(p, info.szSerial, sizeof(info.szSerial));
    PutRaw(p, info.Mac, sizeof(info.Mac));
    PutRaw(p, info.szConfigUser, sizeof(info.szConfigUser));
    PutRaw(p, info.szConfigPassword, sizeof(info.szConfigPassword));
    PutRaw(p, info.szLiveUser, sizeof(info.szLiveUser));
    PutRaw(p, info.szLivePassword, sizeof(info.szLivePassword));
    PutRaw(p, info.szPlaybackUser, sizeof(info.szPlaybackUser));
    PutRaw(p, info.szPlaybackPassword, sizeof(info.szPlaybackPassword));
    memset(p, 0, sizeof(info.Reserved));
    p += sizeof(info.Reserved);
    PutLE(p, info.bConfigPasswordSaved);
    PutLE(p, info.bPlaybackPasswordSaved);
    PutLE(p, info.bLivePasswordSaved);
    PutLE(p, info.bDialOut);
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
    EncodeSiteInfo(oldInfo, out);
    EncodeSiteInfo(newInfo, out + kSiteInfoSize);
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
