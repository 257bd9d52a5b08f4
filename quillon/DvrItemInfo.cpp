/*
 * Converts between a site tree item and a recorder record, field by field, in both directions.
 * Text fields are cut to the target and always ended, logins and the MAC are copied as raw bytes.
 * The two directions are not exact inverses: the record derives its connection kind and may
 * override its third port, and the item derives a numeric address from the text.
 */
#include "framework/Framework.h"

#include "quillon/DvrItemInfo.h"

#include <cstring>

namespace {

constexpr int kImageRegistrationServer = 3;

// Copies a text field into another of its own size or smaller, cut and
// always ended.
template <size_t To, size_t From>
void CopyField(char (&to)[To], const char (&from)[From])
{
    // One less than the smaller array: from 64 bytes into 32 at most 31 are copied, and the zeros
    // set before end the text. strnlen also stops in a source without a terminator.
    constexpr size_t n = (To < From ? To : From) - 1;
    std::memset(to, 0, To);
    std::memcpy(to, from, strnlen(from, n));
}

void CopyLogin(UserInfoParm& to, const tagSiteLogin& from)
{
    std::memcpy(to.user, from.user, sizeof to.user);
    std::memcpy(to.password, from.password, sizeof to.password);
}

void CopyLogin(tagSiteLogin& to, const UserInfoParm& from)
{
    std::memcpy(to.user, from.user, sizeof to.user);
    std::memcpy(to.password, from.password, sizeof to.password);
}

uint32_t DottedAddress(const char* text)
{
    unsigned a, b, c, d;
    char rest;
    if (std::sscanf(text, "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) != 4 || a > 255 || b > 255 || c > 255 || d > 255)
        return 0;
    return (a << 24) | (b << 16) | (c << 8) | d;
}

}  // namespace

void DvrInfoFromItemInfo(tagDVrInfo& record, const CItemInfo& item)
{
    const CString& name = item.GetItemText();
    std::memset(record.name, 0, sizeof record.name);
    std::memcpy(record.name, static_cast<LPCSTR>(name),
                std::min<size_t>(static_cast<size_t>(name.GetLength()), sizeof record.name - 1));
    CopyField(record.serial, item.serial);
    CopyField(record.dialInAddress, item.dialInText);
    CopyField(record.phone, item.phone);
    CopyField(record.address, item.address);
    std::memcpy(record.mac, item.mac, sizeof record.mac);
    record.pwSavedCfg = item.passwordSaved[0];
    record.pwSavedPb = item.passwordSaved[1];
    record.pwSavedLive = item.passwordSaved[2];
    CopyLogin(record.cfgLogin, item.login0);
    CopyLogin(record.pbLogin, item.logins1[0]);
    CopyLogin(record.liveLogin, item.logins2[0]);
    record.livePort = static_cast<int32_t>(item.port1);
    record.port2 = static_cast<int32_t>(item.port2);
    record.port3 = static_cast<int32_t>(item.port3);
    // No dial-out gives 0 whatever the image; with dial-out, image 3 gives -1 and any other image
    // 1.
    record.connection = !item.dialOut ? 0 : item.GetImage() == kImageRegistrationServer ? -1 : 1;
    record.portsEqual = record.livePort == record.port2 ? 1 : 0;
    // Equal first ports override the item's third port: 5000, 5000, 5002 becomes 5000 three times.
    if (record.portsEqual)
        record.port3 = record.livePort;
    record.timeZone = 0;
    record.dstFlag = 0;
}

void ItemInfoFromDvrInfo(CItemInfo& item, const tagDVrInfo& record)
{
    // A record name may fill its array without a terminator, so the length is bounded.
    item.SetItemText(CString(record.name, static_cast<int>(strnlen(record.name, sizeof record.name))));
    CopyField(item.serial, record.serial);
    CopyField(item.dialInText, record.dialInAddress);
    CopyField(item.phone, record.phone);
    CopyField(item.address, record.address);
    // Parsed from the item's own address, so it must follow the copy above.
    item.ip = DottedAddress(item.address);
    std::memcpy(item.mac, record.mac, sizeof item.mac);
    item.passwordSaved[0] = record.pwSavedCfg;
    item.passwordSaved[1] = record.pwSavedPb;
    item.passwordSaved[2] = record.pwSavedLive;
    CopyLogin(item.login0, record.cfgLogin);
    CopyLogin(item.logins1[0], record.pbLogin);
    CopyLogin(item.logins2[0], record.liveLogin);
    item.port1 = static_cast<DWORD>(record.livePort);
    item.port2 = static_cast<DWORD>(record.port2);
    item.port3 = static_cast<DWORD>(record.port3);
    // Both 1 and -1 become 1 here; the item's image is left as it was.
    item.dialOut = record.connection != 0 ? 1 : 0;
}
