// CItemInfo: the data behind one row of the site tree (a root, folder,
// recorder, channel, registration-server or group-ID node), and the record
// with which a chosen recorder is handed to the playback and live
// monitoring programs. Those programs read and write the device fields
// directly, so the field list is part of the library's interface.
//
// Passwords are in clear in memory; only the site file holds them masked.
#pragma once

#include "framework/Framework.h"

#include "orbisk/SiteFile.h"
#include "orbisk/SiteFileFormat.h"

class CItemInfo {
public:
    // In-place control of a cell; a cell without an entry has kind 0.
    enum CONTROLTYPE { none = 0, combobox = 1 };

    CItemInfo();
    ~CItemInfo();
    CItemInfo(const CItemInfo&) = delete;
    CItemInfo& operator=(const CItemInfo&) = delete;

    // Grid cells. A sub-item index counts the columns after the first
    // from 0: index i is shown in column i + 1.
    void SetItemText(const CString& text);
    void SetItemText(const CString& text, COLORREF color);
    const CString& GetItemText() const { return itemText; }
    void AddSubItemText(const CString& text);
    void AddSubItemText(const CString& text, COLORREF color);
    void SetSubItemText(int index, const CString& text);
    void SetSubItemText(int index, const CString& text, int subImage);
    void SetSubItemText(int index, const CString& text, COLORREF color);
    CString GetSubItem(int index) const;
    int GetItemCount() const { return int(subItemTexts.GetSize()); }
    void SetControlType(CONTROLTYPE kind, int column);
    BOOL GetControlType(int column, CONTROLTYPE& kind) const;
    // Keeps an owned copy of every string of list.
    void SetListData(int column, CStringList* list);
    BOOL GetListData(int column, CStringList*& list) const;
    void SetCheck(int state) { check = state; }
    int GetCheck() const { return check; }
    void SetImage(int index) { image = index; }
    int GetImage() const { return image; }
    void SetSubItemImage(int column, int subImage);
    int GetSubItemImage(int column) const;
    COLORREF GetItemClr() const { return itemColor; }
    COLORREF GetBkColor(int column) const;
    void SetFolder(bool isFolder) { folder = isFolder ? 1 : 0; }

    // Copies. nodeNo, handoverKind, recordName and the backup texts are
    // never copied; a folder's recorder fields are not either.
    void CopyObjects(CItemInfo* src);
    void CopySubItemImageList(CItemInfo* src);
    void CopyControls(CItemInfo* src);
    void CopyColors(CItemInfo* src);

    // The node's own record in the site file. Each does nothing unless the
    // node was read from the file (kNotInFile), checks and upgrades the
    // file first, and patches the first recorder record that ComparUlmo
    // accepts; the result says whether the record was written.
    //
    // SetPasswd stores user and password (16 bytes each) in the item's slot
    // 0, 1 or 2, then the saved flags, the user and the masked password in
    // the record of tree kind 2.
    SitePatch SetPasswd(int slot, unsigned char* user, unsigned char* password);
    // type 1: the record's playback port; type 2: its live port.
    SitePatch SetPortNo(int type, int value);
    // The first 24 bytes of the record's address text.
    SitePatch SetFile(unsigned char* unused, unsigned char* text, unsigned unusedSize);
    // The record's IPv4 address, telephone and dial-in texts.
    SitePatch SetIp(int kind);
    // The record's dial-out flag, telephone and dial-in texts.
    SitePatch SetDox(int kind);

    // The saved password of `user` in slot `slot`, unmasked; false (and ""
    // unless nothing could be read) when there is none.
    bool GetPasswd(int slot, CString user, CString& out);
    void GetPortNo(int type, int* out);
    bool GetAddress(unsigned char*) { return false; }
    // Whether a site-file record is this recorder: serials when both are
    // non-empty, else MACs when both are not zero, else address texts.
    bool ComparUlmo(FileItemType* rec, CItemInfo* item);

    // Grid-cell part.
    CMap<int, int, CONTROLTYPE, CONTROLTYPE> controlKinds;
    CMap<int, int, COLORREF, COLORREF> cellColors;
    CMap<int, int, CStringList*, CStringList*> listData;  // owned
    CString itemText;
    CStringArray subItemTexts;
    int check;
    int image;  // -1: none
    CMap<int, int, int, int> subItemImages;
    COLORREF itemColor;  // 0xFFFFFFFF: none

    // Device part, in the order the programs know it.
    DWORD passwordSaved[3];
    DWORD treeKind;
    DWORD handoverKind;  // 0 a recorder, 2 a backup file; hand-over copies only
    DWORD nodeNo;
    BYTE fromFile;
    BYTE answered;
    BYTE folder;
    BYTE expanded;
    DWORD channelNo;  // 1-based on channel nodes, else 0
    BYTE dialOut;
    BYTE regServer;
    BYTE regGroup;
    char recordName[50];
    char phone[64];
    char dialInText[32];
    char macText[24];
    char address[128];
    CString backupTitle;
    CString backupPath;
    char model[16];
    char hwVersion[32];
    char swVersion[32];
    char serial[24];
    DWORD ip;  // most significant byte = first octet
    BYTE mac[6];
    char description[32];
    tagSiteLogin login0;
    tagSiteLogin logins2[kLoginTableSize];
    tagSiteLogin logins1[kLoginTableSize];
    DWORD port1;  // live monitoring
    DWORD port2;  // playback
    DWORD port3;  // settings

private:
    SiteRecordKey Key() const;
    void ClearListData();
};
