/*
 * Copies a site-tree item into the fixed-size record of the site-change notice and back, and sends
 * the notice for a change. Both directions go field by field through the same small helpers, which
 * cut texts to fit but copy logins whole. For sending, two records are filled from the old and the
 * new item, stamped with the origin and passed to SendSiteChange.
 */
#include "framework/Framework.h"

#include "moravel/windows/SiteInfoItem.h"

#include <cstring>

#include "moravel/windows/SiteChange.h"

namespace {

// Copies a text into a fixed field: cut to leave a zero, the rest zeroed.
void CopyText(char* field, size_t size, const char* text, size_t textSize)
{
    size_t n = 0;
    // Stops at the source's end, at its zero, or one short of the field: 30 characters into a
    // field of 24 leave 23 and a zero.
    while (n < textSize && n + 1 < size && text[n] != '\0')
        ++n;
    memset(field, 0, size);
    memcpy(field, text, n);
}

template <size_t N, size_t M>
void CopyText(char (&field)[N], const char (&text)[M])
{
    CopyText(field, N, text, M);
}

// Logins are 16-byte fields that a 16-character value fills completely.
void CopyLogin(char user[16], char password[16], const tagSiteLogin& login)
{
    // No zero is added, so these fields must be read by length, not as C strings.
    memcpy(user, login.user, 16);
    memcpy(password, login.password, 16);
}

void CopyLogin(tagSiteLogin& login, const char user[16], const char password[16])
{
    memcpy(login.user, user, 16);
    memcpy(login.password, password, 16);
}

}  // namespace

void SiteInfoFromItemInfo(tagDVrSiteInfo& out, const CItemInfo* item)
{
    // Clearing first leaves the origin and the reserved bytes zero.
    memset(&out, 0, sizeof(out));
    const CString& name = item->GetItemText();
    CopyText(out.szName, sizeof(out.szName), name, static_cast<size_t>(name.GetLength()));
    CopyText(out.szPhone, item->phone);
    CopyText(out.szAddress, item->address);
    out.nIpAddress = item->ip;
    out.nPort3 = item->port3;
    out.nPort1 = item->port1;
    out.nPort2 = item->port2;
    CopyText(out.szSerial, item->serial);
    memcpy(out.Mac, item->mac, sizeof(out.Mac));
    CopyLogin(out.szConfigUser, out.szConfigPassword, item->login0);
    // logins2 holds the live login and logins1 the playback login, while passwordSaved has
    // playback at 1 and live at 2.
    CopyLogin(out.szLiveUser, out.szLivePassword, item->logins2[0]);
    CopyLogin(out.szPlaybackUser, out.szPlaybackPassword, item->logins1[0]);
    out.bConfigPasswordSaved = item->passwordSaved[0];
    out.bPlaybackPasswordSaved = item->passwordSaved[1];
    out.bLivePasswordSaved = item->passwordSaved[2];
    out.bDialOut = item->dialOut ? 1 : 0;
}

void SiteInfoToItemInfo(CItemInfo* item, const tagDVrSiteInfo& info)
{
    // The record's name may lack a zero; the local copy has one, so CString finds its end.
    char name[sizeof(info.szName)];
    CopyText(name, info.szName);
    item->SetItemText(CString(name));
    CopyText(item->phone, info.szPhone);
    CopyText(item->address, info.szAddress);
    item->ip = info.nIpAddress;
    item->port3 = info.nPort3;
    item->port1 = info.nPort1;
    item->port2 = info.nPort2;
    CopyText(item->serial, info.szSerial);
    memcpy(item->mac, info.Mac, sizeof(info.Mac));
    CopyLogin(item->login0, info.szConfigUser, info.szConfigPassword);
    CopyLogin(item->logins2[0], info.szLiveUser, info.szLivePassword);
    CopyLogin(item->logins1[0], info.szPlaybackUser, info.szPlaybackPassword);
    item->passwordSaved[0] = info.bConfigPasswordSaved;
    item->passwordSaved[1] = info.bPlaybackPasswordSaved;
    item->passwordSaved[2] = info.bLivePasswordSaved;
    item->dialOut = info.bDialOut ? 1 : 0;
}

int BroadcastSiteChange(uint32_t origin, const CItemInfo* oldItem, const CItemInfo* newItem, LPCSTR installDir)
{
    tagDVrSiteInfo oldInfo, newInfo;
    SiteInfoFromItemInfo(oldInfo, oldItem);
    SiteInfoFromItemInfo(newInfo, newItem);
    // Set after the fill, which clears the whole record.
    oldInfo.nOrigin = origin;
    newInfo.nOrigin = origin;
    return SendSiteChange(installDir, oldInfo, newInfo);
}
