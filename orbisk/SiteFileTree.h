// The site tree's members that join site-file records and tree items:
// filling an item from a record, finding an item's record, and the
// last-camera slots by item. CMySuperGrid carries this class as a base
// beside the tree-grid base; the tree builds its nodes from the lists of
// CSiteFile and walks its nodes into them.
#pragma once

#include "framework/Framework.h"

#include "orbisk/ItemInfo.h"
#include "orbisk/SiteFile.h"

class CSiteFileTree : public CSiteFile {
public:
    // Fill a recorder item from a record as stored in the file: dial-out
    // fields, name, columns (serial, address or dotted IPv4, MAC text),
    // identity, logins unmasked, ports; then the dotted IPv4 as address
    // and the from-file mark.
    void PutData(CItemInfo* item, FILE_NODE* record);
    // Saved flags and the three login slots, unmasked.
    void DecryptPasswd(CItemInfo* item, FILE_NODE* record);
    // Fills item from the first recorder record that matches it.
    bool GetCam(int, char*, char*, CItemInfo* item);

    // As CItemInfo::ComparUlmo, except that equal address texts also need
    // equal settings ports.
    bool ComparUlmo(FileItemType* rec, CItemInfo* item);
    bool ComparUlmo(FileItemType* rec, CAM_SERIAL_MAC_INFO* cam);
    bool CompareCAM(FileItemType* rec, LastCamInfo* slot);

    int ReadTreeFileAndFindNoOfMacAndSerial(CItemInfo* item);
    // Tells the operator "File error! Item not found!" when there is none.
    int ReadTreeFileAndFindNoOfMacAndSerial(CAM_SERIAL_MAC_INFO* cam);

    bool SetLastCam(int slot, CItemInfo* item);
    bool SetLastCam(int slot, CAM_SERIAL_MAC_INFO* cam);
    CAM_SERIAL_MAC_INFO* GetLastCam(int slot) { return CSiteFile::GetLastCam(slot); }
    bool GetLastCam(int slot, CItemInfo* item);

    bool GetLastUser() { return true; }
    void SetLastUser() {}
    void SetPasswd() {}

protected:
    // A message for the operator; the tree shows it over its own window.
    virtual void SiteFileMessage(const CString& text);
    void OnListMemoryFull() override;

private:
    SiteRecordKey TreeKey(const CItemInfo* item) const;
    void FillColumns(CItemInfo* item, const FILE_NODE& record);
};

// "%u.%u.%u.%u" of an address whose most significant byte is the first
// octet.
CString DottedAddress(DWORD ip);
// The text of a fixed field, up to its first zero or its end.
CString FieldText(const char* field, size_t size);
