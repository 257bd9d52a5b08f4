/*
 * Keeps one entry of the site tree or list: its texts, the colours, images, controls and choice
 * lists of its columns, and the recorder's details. Column extras sit in maps keyed by column, and
 * a column without an entry reads as a default. Choice lists are owned here, copied on the way in
 * and deleted on replacement or destruction. The methods that touch the site file refuse an item
 * whose fromFile is not set, then find the record by tree kind and Key and change it in a
 * callback. Some of them change the file alone, so the item's own fields may differ from it
 * afterwards.
 */
#include "framework/Framework.h"

#include "orbisk/ItemInfo.h"

#include <cstring>

namespace {

// A null list gives an empty one, so a stored list is never null. The caller owns the result.
CStringList* CopyList(const CStringList* list)
{
    CStringList* copy = new CStringList;
    if (list)
        copy->AddTail(list);
    return copy;
}

tagSiteLogin* SlotLogin(CItemInfo& item, int slot)
{
    switch (slot) {
    case 0:
        return &item.login0;
    case 1:
        return &item.logins1[0];
    case 2:
        return &item.logins2[0];
    default:
        return nullptr;
    }
}

// Any slot other than 0 and 1 falls to the third login, so callers must have checked the range
// first. SetPasswd does so through SlotLogin, GetPasswd by its own test.
tagSiteLogin& RecordLogin(FILE_NODE& record, int slot)
{
    return slot == 0 ? record.item.login0 : slot == 1 ? record.item.logins1[0] : record.item.logins2[0];
}

// The record's field sizes set how much is copied; the item's fields must be at least as long.
void CopyDialTexts(FILE_NODE& record, const CItemInfo& item)
{
    std::memcpy(record.phone, item.phone, sizeof record.phone);
    std::memcpy(record.dialIn, item.dialInText, sizeof record.dialIn);
}

}  // namespace

CItemInfo::CItemInfo()
    : check(0), image(-1), itemColor(0xFFFFFFFF), treeKind(0), handoverKind(0), nodeNo(0), fromFile(0),
      answered(0), folder(0), expanded(0), channelNo(0), dialOut(0), regServer(0), regGroup(0), ip(0), port1(0),
      port2(0), port3(0)
{
    std::memset(passwordSaved, 0, sizeof passwordSaved);
    std::memset(recordName, 0, sizeof recordName);
    std::memset(phone, 0, sizeof phone);
    std::memset(dialInText, 0, sizeof dialInText);
    std::memset(macText, 0, sizeof macText);
    std::memset(address, 0, sizeof address);
    std::memset(model, 0, sizeof model);
    std::memset(hwVersion, 0, sizeof hwVersion);
    std::memset(swVersion, 0, sizeof swVersion);
    std::memset(serial, 0, sizeof serial);
    std::memset(mac, 0, sizeof mac);
    std::memset(description, 0, sizeof description);
    std::memset(&login0, 0, sizeof login0);
    std::memset(logins2, 0, sizeof logins2);
    std::memset(logins1, 0, sizeof logins1);
}

CItemInfo::~CItemInfo()
{
    ClearListData();
    controlKinds.RemoveAll();
    cellColors.RemoveAll();
    subItemImages.RemoveAll();
}

// The map holds plain pointers, so each list is deleted before RemoveAll drops the entries.
void CItemInfo::ClearListData()
{
    POSITION pos = listData.GetStartPosition();
    while (pos) {
        int column;
        CStringList* list;
        listData.GetNextAssoc(pos, column, list);
        delete list;
    }
    listData.RemoveAll();
}

void CItemInfo::SetItemText(const CString& text)
{
    itemText = text;
}

void CItemInfo::SetItemText(const CString& text, COLORREF color)
{
    itemText = text;
    itemColor = color;
}

void CItemInfo::AddSubItemText(const CString& text)
{
    subItemTexts.Add(text);
}

void CItemInfo::AddSubItemText(const CString& text, COLORREF color)
{
    // Add returns the new text's position, which becomes the colour's column: the third text added
    // is coloured under 2.
    int index = int(subItemTexts.Add(text));
    cellColors.SetAt(index, color);
}

void CItemInfo::SetSubItemText(int index, const CString& text)
{
    // Setting beyond the end grows the array with empty texts: index 4 in an array of two leaves 2
    // and 3 empty.
    if (index >= 0)
        subItemTexts.SetAtGrow(index, text);
}

void CItemInfo::SetSubItemText(int index, const CString& text, int subImage)
{
    if (index < 0)
        return;
    subItemTexts.SetAtGrow(index, text);
    subItemImages.SetAt(index, subImage);
}

void CItemInfo::SetSubItemText(int index, const CString& text, COLORREF color)
{
    if (index < 0)
        return;
    subItemTexts.SetAtGrow(index, text);
    cellColors.SetAt(index, color);
}

CString CItemInfo::GetSubItem(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return CString();
    return subItemTexts.GetAt(index);
}

void CItemInfo::SetControlType(CONTROLTYPE kind, int column)
{
    controlKinds.SetAt(column, kind);
}

// Kind is set to none for a column without a control, so it is defined even when FALSE is
// returned.
BOOL CItemInfo::GetControlType(int column, CONTROLTYPE& kind) const
{
    if (controlKinds.Lookup(column, kind))
        return TRUE;
    kind = none;
    return FALSE;
}

// Stores a copy, and the caller keeps its own list. The old list is deleted before the copy is
// made, so the argument must not be the list already stored for this column.
void CItemInfo::SetListData(int column, CStringList* list)
{
    CStringList* old = nullptr;
    if (listData.Lookup(column, old))
        delete old;
    listData.SetAt(column, CopyList(list));
}

// The list is lent and lasts only until the column's list is set again or ClearListData runs.
BOOL CItemInfo::GetListData(int column, CStringList*& list) const
{
    return listData.Lookup(column, list);
}

void CItemInfo::SetSubItemImage(int column, int subImage)
{
    subItemImages.SetAt(column, subImage);
}

int CItemInfo::GetSubItemImage(int column) const
{
    int value;
    return subItemImages.Lookup(column, value) ? value : -1;
}

COLORREF CItemInfo::GetBkColor(int column) const
{
    COLORREF color;
    return cellColors.Lookup(column, color) ? color : 0xFFFFFFFF;
}

// Texts are replaced, while column controls, colours and images are laid over those already here,
// so columns the source has no entry for keep theirs. The item's own nodeNo, handoverKind and
// recordName stay as they were.
void CItemInfo::CopyObjects(CItemInfo* src)
{
    if (!src || src == this)
        return;
    itemText = src->itemText;
    subItemTexts.RemoveAll();
    for (int i = 0; i < src->GetItemCount(); ++i)
        subItemTexts.Add(src->subItemTexts.GetAt(i));
    CopyControls(src);
    CopyColors(src);
    check = src->check;
    image = src->image;
    itemColor = src->itemColor;
    fromFile = src->fromFile;
    answered = src->answered;
    folder = src->folder;
    expanded = src->expanded;
    dialOut = src->dialOut;
    regServer = src->regServer;
    regGroup = src->regGroup;
    treeKind = src->treeKind;
    channelNo = src->channelNo;
    std::memcpy(phone, src->phone, sizeof phone);
    std::memcpy(dialInText, src->dialInText, sizeof dialInText);
    std::memcpy(macText, src->macText, sizeof macText);
    std::memcpy(address, src->address, sizeof address);
    // A folder source has no recorder details to give, so this item's versions, logins, address
    // number and ports are left alone.
    if (!src->folder) {
        std::memcpy(model, src->model, sizeof model);
        std::memcpy(hwVersion, src->hwVersion, sizeof hwVersion);
        std::memcpy(swVersion, src->swVersion, sizeof swVersion);
        std::memcpy(serial, src->serial, sizeof serial);
        ip = src->ip;
        std::memcpy(mac, src->mac, sizeof mac);
        std::memcpy(description, src->description, sizeof description);
        std::memcpy(passwordSaved, src->passwordSaved, sizeof passwordSaved);
        login0 = src->login0;
        std::memcpy(logins2, src->logins2, sizeof logins2);
        std::memcpy(logins1, src->logins1, sizeof logins1);
        port1 = src->port1;
        port2 = src->port2;
        port3 = src->port3;
    }
    CopySubItemImageList(src);
}

void CItemInfo::CopySubItemImageList(CItemInfo* src)
{
    POSITION pos = src->subItemImages.GetStartPosition();
    while (pos) {
        int column, value;
        src->subItemImages.GetNextAssoc(pos, column, value);
        // -1 is what GetSubItemImage answers for a column without an image, so storing it would
        // add nothing.
        if (value != -1)
            subItemImages.SetAt(column, value);
    }
}

// Walks the columns that have a text, so a control set beyond the last text is not copied.
// SetListData duplicates each list, and the two items never share one.
void CItemInfo::CopyControls(CItemInfo* src)
{
    for (int column = 0; column < src->GetItemCount(); ++column) {
        CONTROLTYPE kind;
        if (src->GetControlType(column, kind))
            SetControlType(kind, column);
        CStringList* list;
        if (src->GetListData(column, list))
            SetListData(column, list);
    }
}

void CItemInfo::CopyColors(CItemInfo* src)
{
    POSITION pos = src->cellColors.GetStartPosition();
    while (pos) {
        int column;
        COLORREF color;
        src->cellColors.GetNextAssoc(pos, column, color);
        cellColors.SetAt(column, color);
    }
}

// Built from the current fields at each call: once serial, mac or address changes here, the search
// no longer uses the values the record was stored under.
SiteRecordKey CItemInfo::Key() const
{
    SiteRecordKey key;
    key.serial = serial;
    key.mac = mac;
    key.address = address;
    return key;
}

// Updates the login in memory first and then the record. The caller sets passwordSaved beforehand,
// as the flags are written to the record as they stand.
SitePatch CItemInfo::SetPasswd(int slot, unsigned char* user, unsigned char* password)
{
    tagSiteLogin* login = SlotLogin(*this, slot);
    if (!fromFile || !login)
        return SitePatch::kNotInFile;
    // Set before the patch, because the record is searched for under this kind.
    treeKind = 2;
    // Zeroed first, so a shorter name or password leaves no tail of the old one, and a null
    // argument clears its field.
    std::memset(login, 0, sizeof *login);
    if (user)
        std::memcpy(login->user, user, FieldLength(reinterpret_cast<char*>(user), sizeof login->user));
    // A short password ends at its terminator: nothing past it is read.
    if (password)
        std::memcpy(login->password, password, FieldLength(reinterpret_cast<char*>(password), sizeof login->password));
    const tagSiteLogin stored = *login;
    const DWORD* saved = passwordSaved;
    const BYTE* key = mac;
    return PatchSiteRecord(int(treeKind), Key(), [&](FILE_NODE& record) {
        std::memcpy(record.item.passwordSaved, saved, sizeof record.item.passwordSaved);
        tagSiteLogin& target = RecordLogin(record, slot);
        // Masking is done on the record's copy, so the login kept in memory stays readable.
        target = stored;
        if (!FieldEmpty(target.user))
            MaskPassword(target.password, key);
    });
}

// The numbering is crossed: type 1 is port2 and type 2 is port1, as in GetPortNo. Type 1 with 8000
// writes 8000 to the record's port2, while the item's own port2 keeps its value.
SitePatch CItemInfo::SetPortNo(int type, int value)
{
    if (!fromFile)
        return SitePatch::kNotInFile;
    return PatchSiteRecord(int(treeKind), Key(), [type, value](FILE_NODE& record) {
        if (type == 1)
            record.item.port2 = DWORD(value);
        else if (type == 2)
            record.item.port1 = DWORD(value);
    });
}

// The address text was once a 24-byte field; a longer text is cut there,
// and nothing of the old text is left behind it.
SitePatch CItemInfo::SetFile(unsigned char*, unsigned char* text, unsigned)
{
    if (!fromFile)
        return SitePatch::kNotInFile;
    char newText[24];
    SetField(newText, sizeof newText, "");
    size_t n = text ? FieldLength(reinterpret_cast<char*>(text), sizeof newText) : 0;
    if (n)
        std::memcpy(newText, text, n);
    return PatchSiteRecord(int(treeKind), Key(), [&](FILE_NODE& record) {
        std::memcpy(record.item.address, newText, sizeof newText);
        // A text of 24 characters or more fills newText with no room for a terminator, so the rest
        // of the record's longer field is zeroed to end it.
        if (n == sizeof newText)
            std::memset(record.item.address + n, 0, sizeof record.item.address - n);
    });
}

// Searches under the caller's kind, not the item's treeKind. The phone and dial-in texts are
// written along with the address, as they are in SetDox.
SitePatch CItemInfo::SetIp(int kind)
{
    if (!fromFile)
        return SitePatch::kNotInFile;
    return PatchSiteRecord(kind, Key(), [this](FILE_NODE& record) {
        record.item.ip = ip;
        CopyDialTexts(record, *this);
    });
}

SitePatch CItemInfo::SetDox(int kind)
{
    if (!fromFile)
        return SitePatch::kNotInFile;
    return PatchSiteRecord(kind, Key(), [this](FILE_NODE& record) {
        record.dialOut = dialOut;
        CopyDialTexts(record, *this);
    });
}

// What happens to out depends on how far the search gets. It is untouched if the slot, its saved
// flag or fromFile rules the search out, or if the file or its header is missing. It is emptied
// when no record is found or the user differs, and filled only on success.
bool CItemInfo::GetPasswd(int slot, CString user, CString& out)
{
    if (slot < 0 || slot > 2 || !passwordSaved[slot] || !fromFile)
        return false;
    FILE_NODE record;
    SitePatch read = ReadSiteRecord(int(treeKind), Key(), record);
    if (read == SitePatch::kNoFile || read == SitePatch::kNoHeader)
        return false;
    out.Empty();
    if (read != SitePatch::kPatched)
        return false;
    tagSiteLogin& login = RecordLogin(record, slot);
    CString stored(login.user, int(FieldLength(login.user, sizeof login.user)));
    // Compare is case-sensitive, so "Admin" does not match "admin".
    if (stored.Compare(user) != 0)
        return false;
    // Applying the mask again with the MAC as key brings the text back. It works on the local
    // record, so neither the file nor the item changes.
    MaskPassword(login.password, record.item.mac);
    out = CString(login.password, int(FieldLength(login.password, sizeof login.password)));
    return true;
}

// Types other than 1 and 2 leave out as it was.
void CItemInfo::GetPortNo(int type, int* out)
{
    if (!out)
        return;
    if (type == 1)
        *out = int(port2);
    else if (type == 2)
        *out = int(port1);
}

bool CItemInfo::ComparUlmo(FileItemType* rec, CItemInfo* item)
{
    if (!rec || !item)
        return false;
    // The leading :: is needed: inside the class the bare name finds this member and hides the
    // free function.
    return ::ComparUlmo(*rec, item->Key());
}
