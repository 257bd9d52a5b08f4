/*
 * Turns a pair of recorder records into the notice's bytes and back, and ends or blanks fields of
 * a record. WalkSiteInfo alone names the fields in order, and both reading and writing are driven
 * by it, so the two directions can't drift apart. Decoding fills local records and hands them over
 * only once both have been read.
 */
#include "moravel/windows/SiteInfo.h"

#include <cstring>

#include "protocol/FieldWalk.h"

namespace {

// The record's field order, walked for reading and for writing
// (protocol/FieldWalk.h); its words are little-endian.
template <class Io, class Info>
void WalkSiteInfo(Io& io, Info& info)
{
    // The order here is the notice's layout: moving a line would change the bytes sent and break
    // the match with the record's asserted offsets.
    io.U32(info.nOrigin);
    io.Bytes(info.szName, sizeof(info.szName));
    io.Bytes(info.szPhone, sizeof(info.szPhone));
    io.Bytes(info.szAddress, sizeof(info.szAddress));
    io.U32(info.nIpAddress);
    io.U32(info.nPort3);
    io.U32(info.nPort1);
    io.U32(info.nPort2);
    io.Bytes(info.szSerial, sizeof(info.szSerial));
    io.Bytes(info.Mac, sizeof(info.Mac));
    io.Bytes(info.szConfigUser, sizeof(info.szConfigUser));
    io.Bytes(info.szConfigPassword, sizeof(info.szConfigPassword));
    io.Bytes(info.szLiveUser, sizeof(info.szLiveUser));
    io.Bytes(info.szLivePassword, sizeof(info.szLivePassword));
    io.Bytes(info.szPlaybackUser, sizeof(info.szPlaybackUser));
    io.Bytes(info.szPlaybackPassword, sizeof(info.szPlaybackPassword));
    // Passing over these two bytes puts the first flag at offset 468.
    io.Skip(sizeof(info.Reserved));
    io.U32(info.bConfigPasswordSaved);
    io.U32(info.bPlaybackPasswordSaved);
    io.U32(info.bLivePasswordSaved);
    io.U32(info.bDialOut);
}

bool DecodeSiteInfo(CByteReader& r, tagDVrSiteInfo& info)
{
    tagDVrSiteInfo v;
    if (!ReadFields(r, ByteOrder::kLittle, v, WalkSiteInfo))
        return false;
    // A sender may have filled a text to its last byte, so the texts are ended before the record
    // is handed on.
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

void ClearSiteInfoLogins(tagDVrSiteInfo& info)
{
    // A plain pointer has lost its array's size, so one array's size serves for all six, which
    // works because each is 16 bytes.
    for (char* field : {info.szConfigUser, info.szConfigPassword, info.szLiveUser, info.szLivePassword,
                        info.szPlaybackUser, info.szPlaybackPassword})
        std::memset(field, 0, sizeof info.szConfigUser);
    info.bConfigPasswordSaved = 0;
    info.bPlaybackPasswordSaved = 0;
    info.bLivePasswordSaved = 0;
}

void EncodeSiteChange(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo,
                      uint8_t out[kSiteChangeSize])
{
    CByteWriter w(out, kSiteChangeSize);
    WriteFields(w, ByteOrder::kLittle, oldInfo, WalkSiteInfo);
    WriteFields(w, ByteOrder::kLittle, newInfo, WalkSiteInfo);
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
    // The reader keeps its place between the calls: the old record comes from bytes 0 to 483, the
    // new one from 484 to 967.
    if (!DecodeSiteInfo(r, first) || !DecodeSiteInfo(r, second))
        return false;
    oldInfo = first;
    newInfo = second;
    return true;
}
