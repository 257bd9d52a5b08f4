// The file half of the site tree: the site file read into two linked
// lists, the lists written back as the whole file, single records found
// and patched, and the header's last-camera slots. Every operation holds
// the file's lock (CSiteFileLock) while it reads or writes, so that the
// programs sharing the file never interleave. It needs no window; the
// site tree (CMySuperGrid) carries it as a base and fills or walks the
// lists from its nodes.
//
// Every operation opens the file, does its work and closes it again; the
// lists exist only between a read and the tree built from it, or between
// the tree's walk and the write.
#pragma once

#include "orbisk/SiteFileFormat.h"

#include <functional>
#include <string>
#include <vector>

// A recorder-list record in memory, passwords in clear. channelNo is the
// tree's: a channel node takes a node number but is never written.
struct tagLinkedListNode {
    FILE_NODE node;
    tagLinkedListNode* next;
    uint32_t channelNo;
    int32_t fileIndex;  // position of the record in the file it was read from; -1 when built by the tree
};

struct tagLinkedDoxListNode {
    FILE_DOX_NODE node;
    tagLinkedDoxListNode* next;
};

// First and last record of a singly linked list of records.
template <typename Node>
struct ListEnds {
    Node* head = nullptr;
    Node* tail = nullptr;
};

// Why a single-record operation did nothing.
enum class SitePatch {
    kPatched,
    kNotInFile,    // the item was not read from the site file
    kNoFile,       // the file cannot be opened
    kNoHeader,     // shorter than a header, or of another version
    kNotFound,     // no record of this recorder
    kWriteFailed,  // the record was found but could not be written back
};

class CSiteFile {
public:
    CSiteFile();
    virtual ~CSiteFile();
    CSiteFile(const CSiteFile&) = delete;
    CSiteFile& operator=(const CSiteFile&) = delete;

    void SetSiteTreeKind(int treeKind) { m_nSiteTreeKind = treeKind; }
    int GetSiteTreeKind() const { return m_nSiteTreeKind; }
    std::string SitePath() const;

    // Stores the tree kind, checks and upgrades its file, and creates a
    // file holding only a header when there is none. False when no file
    // could be made.
    bool ResetFileIfNoFileIs(int treeKind);

    // The file into the two lists; false when nothing could be read.
    // Records whose parent is not placed before them are moved under the
    // root (AttachOrphansToRoot), so every record read reaches the tree.
    bool ReadTreeFileAndConsistLlist();
    // The same from the bytes of a whole file, as read under the lock.
    bool ReadListsFromBytes(const std::vector<uint8_t>& bytes);
    // Append one record read from the file (passwords masked). A folder
    // without a name is dropped; false then, or when memory runs out.
    bool InsertNodeOfFileToLlist(const FILE_NODE* record);
    bool InsertNodeOfFileToDoxLlist(const FILE_DOX_NODE* record);
    // Append a record built from a tree node (passwords in clear).
    tagLinkedListNode* AppendLlist(const FILE_NODE& node, uint32_t channelNo = 0);
    tagLinkedDoxListNode* AppendDoxLlist(const FILE_DOX_NODE& node);
    void DeleteLlist();

    // A record whose parent is not a folder placed before it would be lost
    // to the tree and then to the next write; it is moved under the root.
    // Returns how many records were moved.
    int AttachOrphansToRoot();
    int AttachDoxOrphansToRoot();

    // The two lists as the whole file, through a temporary file and a
    // rename, under the file's lock. Writes nothing when the file does not
    // exist or is of another version; false then, or when the write failed
    // (the old file stays). writtenBytes keeps what was written.
    bool ReadLlistAndUpdateFile();
    // The bytes of that whole file, built over `current` (the file as it is
    // now): the header's last-camera slots follow their recorders, and a
    // tree without a registration-server root keeps current's server
    // records. False when current is of another version.
    bool BuildFileFromLists(std::vector<uint8_t> current, std::vector<uint8_t>& out);

    // Rewrites one recorder record in its place, under the file's lock:
    // the file must still be `expected` (when given) and hold the counts
    // its header states, and the record at `index` must still be the one
    // numbered nodeNo with clear's name. The record is built from clear
    // (passwords in clear) as the whole write builds it; its node and
    // parent numbers stay as stored. `written` gets the file as it now is.
    SitePatch PatchRecordAt(size_t index, uint32_t nodeNo, const FILE_NODE& clear,
                            const std::vector<uint8_t>* expected = nullptr,
                            std::vector<uint8_t>* written = nullptr);

    // Whether the tree holds the registration-server list. A tree without a
    // registration-server root carries the file's records over unchanged.
    void SetDoxListInTree(bool inTree) { m_bDoxListInTree = inTree; }

    // Node number of the first recorder record that matches, else -1.
    int ReadTreeFileAndFindNoOfMacAndSerial(const CAM_SERIAL_MAC_INFO* cam);
    int FindRecordNo(const SiteRecordKey& key);
    // The first recorder record that matches, as stored (passwords masked).
    bool FindRecord(const SiteRecordKey& key, FILE_NODE& out);

    // Header slot `slot` = {nodeNo, serial, MAC}, the header rewritten in
    // place. False when the file or its header cannot be used.
    bool SetLastCamSlot(int slot, int nodeNo, const char* serial, const uint8_t* mac);
    bool SetLastCam(int slot, const CAM_SERIAL_MAC_INFO* cam);
    // The identity of the first recorder record whose MAC equals the
    // slot's; valid until the next call; null when none.
    CAM_SERIAL_MAC_INFO* GetLastCam(int slot);
    // The recorder record the slot names, as stored (passwords masked);
    // see the .cpp for how a stale slot is repaired.
    bool GetLastCamRecord(int slot, FILE_NODE& out);

protected:
    // A list node could not be allocated; the record is not added.
    virtual void OnListMemoryFull() {}

public:
    ListEnds<tagLinkedListNode> nodeList;     // recorder-list records
    ListEnds<tagLinkedDoxListNode> doxList;   // registration-server records
    bool listEmpty;                           // the next appended record starts nodeList
    int nodeCounter;                          // running node number while the lists are built
    CAM_SERIAL_MAC_INFO lastCamIdentity;      // what GetLastCam(slot) returns
    std::vector<uint8_t> readBytes;           // the file as the last read found it
    std::vector<uint8_t> writtenBytes;        // the file as the last whole write left it

private:
    int m_nSiteTreeKind;
    bool m_bDoxListInTree;
};

// The single-record operations of a tree item. Each runs the check and
// upgrade of the tree kind's file first and works on the first recorder
// record that key matches.
//
// change gets the record as stored (passwords masked); it is written back
// in its place.
SitePatch PatchSiteRecord(int treeKind, const SiteRecordKey& key, const std::function<void(FILE_NODE&)>& change);
// The matching record as stored (passwords masked).
SitePatch ReadSiteRecord(int treeKind, const SiteRecordKey& key, FILE_NODE& out);

// The record the file stores for a list node (passwords in clear): the
// name cut to 49 characters, login tables ended at their first empty
// user, passwords masked with the record's MAC, a folder's recorder fields
// zero.
void EncodeTreeRecord(const FILE_NODE& clear, FILE_NODE& rec);

// Unmasks a record's logins and clears each table after its first empty
// user name, as the tree keeps them.
void UnmaskRecordLogins(FILE_NODE& record);
// A record as stored in the file, in the form the lists hold it
// (passwords unmasked, tables ended, texts ended in their fields).
FILE_NODE ListRecordFromFile(const FILE_NODE& stored);
// What a list record is after it has been written and read back.
FILE_NODE StoredForm(const FILE_NODE& clear);
