/*
 * Joins stored recorder records and the items of the tree. Lookups turn an item into a
 * SiteRecordKey through TreeKey and let CSiteFile search; a found record then goes through
 * FillColumns, which sets the item's texts, identity and ports and has DecryptPasswd unmask the
 * logins. Records stay masked as they are passed around, and only the item receives clear logins.
 */
#include "framework/Framework.h"

#include "orbisk/SiteFileTree.h"

#include <cstring>

CString DottedAddress(DWORD ip)
{
    CString text;
    text.Format("%u.%u.%u.%u", unsigned(ip >> 24), unsigned((ip >> 16) & 0xFF), unsigned((ip >> 8) & 0xFF),
                unsigned(ip & 0xFF));
    return text;
}

CString FieldText(const char* field, size_t size)
{
    return CString(field, int(FieldLength(field, size)));
}

SiteRecordKey CSiteFileTree::TreeKey(const CItemInfo* item) const
{
    SiteRecordKey key;
    key.serial = item->serial;
    key.mac = item->mac;
    key.address = item->address;
    key.port3 = item->port3;
    key.addressNeedsPort3 = true;
    return key;
}

void CSiteFileTree::FillColumns(CItemInfo* item, const FILE_NODE& record)
{
    item->dialOut = record.dialOut;
    std::memcpy(item->phone, record.phone, sizeof item->phone);
    std::memcpy(item->dialInText, record.dialIn, sizeof record.dialIn);
    // The record's reserved bytes continue the dial-in text, so dialInText must hold both fields
    // end to end.
    std::memcpy(item->dialInText + sizeof record.dialIn, record.reserved, sizeof record.reserved);
    std::memcpy(item->address, record.item.address, sizeof item->address);
    item->SetItemText(CString(record.name, int(FieldLength(record.name, sizeof record.name))));
    CString serial(record.item.serial, int(FieldLength(record.item.serial, sizeof record.item.serial)));
    CString address(record.item.address, int(FieldLength(record.item.address, sizeof record.item.address)));
    // Only the column falls back to the dotted form; item->address keeps the stored, empty text
    // here.
    if (address.IsEmpty())
        address = DottedAddress(record.item.ip);
    char macText[18];
    FormatMac(record.item.mac, macText);
    item->SetSubItemText(0, serial);
    item->SetSubItemText(1, address);
    item->SetSubItemText(2, CString(macText));
    item->ip = record.item.ip;
    std::memcpy(item->mac, record.item.mac, sizeof item->mac);
    std::memcpy(item->serial, record.item.serial, sizeof item->serial);
    // DecryptPasswd wants a record it may write to, and this one is const.
    FILE_NODE copy = record;
    DecryptPasswd(item, &copy);
    item->port1 = record.item.port1;
    item->port2 = record.item.port2;
    item->port3 = record.item.port3;
}

void CSiteFileTree::PutData(CItemInfo* item, FILE_NODE* record)
{
    if (!item || !record)
        return;
    FillColumns(item, *record);
    // Must follow FillColumns, which sets item->ip. The address text copied there is replaced,
    // while the address column keeps showing the stored text.
    CString dotted = DottedAddress(item->ip);
    SetField(item->address, sizeof item->address, dotted);
    item->fromFile = 1;
}

void CSiteFileTree::DecryptPasswd(CItemInfo* item, FILE_NODE* record)
{
    if (!item || !record)
        return;
    // Unmasking works in place, so it is done on a copy and the caller's record stays as the file
    // holds it.
    FILE_NODE clear = *record;
    UnmaskRecordLogins(clear);
    std::memcpy(item->passwordSaved, clear.item.passwordSaved, sizeof item->passwordSaved);
    item->login0 = clear.item.login0;
    std::memcpy(item->logins1, clear.item.logins1, sizeof item->logins1);
    std::memcpy(item->logins2, clear.item.logins2, sizeof item->logins2);
}

bool CSiteFileTree::GetCam(int, char*, char*, CItemInfo* item)
{
    FILE_NODE record;
    if (!item || !FindRecord(TreeKey(item), record))
        return false;
    // Unlike PutData, this leaves the address as stored and does not set the from-file mark.
    FillColumns(item, record);
    return true;
}

bool CSiteFileTree::ComparUlmo(FileItemType* rec, CItemInfo* item)
{
    return rec && item && ::ComparUlmo(*rec, TreeKey(item));
}

bool CSiteFileTree::ComparUlmo(FileItemType* rec, CAM_SERIAL_MAC_INFO* cam)
{
    return rec && cam && ::ComparUlmo(*rec, *cam);
}

bool CSiteFileTree::CompareCAM(FileItemType* rec, LastCamInfo* slot)
{
    return rec && slot && ::CompareCAM(*rec, *slot);
}

int CSiteFileTree::ReadTreeFileAndFindNoOfMacAndSerial(CItemInfo* item)
{
    // Gives -1 for a null item, and shows no message itself, unlike the overload below.
    return item ? FindRecordNo(TreeKey(item)) : -1;
}

int CSiteFileTree::ReadTreeFileAndFindNoOfMacAndSerial(CAM_SERIAL_MAC_INFO* cam)
{
    // The qualified name picks the base search; without it this overload would call itself without
    // end.
    int nodeNo = CSiteFile::ReadTreeFileAndFindNoOfMacAndSerial(cam);
    if (nodeNo < 0)
        SiteFileMessage("File error! Item not found!");
    return nodeNo;
}

bool CSiteFileTree::SetLastCam(int slot, CItemInfo* item)
{
    if (!item)
        return false;
    // The record number is looked up afresh, and a failed search hands on its negative number.
    return SetLastCamSlot(slot, ReadTreeFileAndFindNoOfMacAndSerial(item), item->serial, item->mac);
}

bool CSiteFileTree::SetLastCam(int slot, CAM_SERIAL_MAC_INFO* cam)
{
    if (!cam)
        return false;
    return SetLastCamSlot(slot, ReadTreeFileAndFindNoOfMacAndSerial(cam), cam->serial, cam->mac);
}

bool CSiteFileTree::GetLastCam(int slot, CItemInfo* item)
{
    FILE_NODE record;
    if (!item || !GetLastCamRecord(slot, record))
        return false;
    // The record is still masked at this point; PutData unmasks it on the way into the item.
    PutData(item, &record);
    return true;
}

void CSiteFileTree::SiteFileMessage(const CString& text)
{
    ::MessageBoxA(nullptr, text, "", MB_OK);
}

void CSiteFileTree::OnListMemoryFull()
{
    // The message comes first because a pending quit message would close the box at once.
    // PostQuitMessage only queues the end, so the caller still runs on after this returns.
    SiteFileMessage("The memory is full. / CCamConfigView::ConsistLinkedList /");
    ::PostQuitMessage(0);
}
