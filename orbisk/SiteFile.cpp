/*
 * Moves a site file between disk and two linked lists, one of tree nodes and one of dox records. A
 * load takes the lock, upgrades the file, reads it whole, bounds its counts and appends each
 * usable record with its logins unmasked. A save encodes the lists again and replaces the whole
 * file, while single records and the header can be written in place if the header's counts match
 * the file. Writers call SiteFileWritten after a successful write. Methods holding the lock call
 * others that take it, so CSiteFileLock must let its holder in again.
 */
#include "orbisk/SiteFile.h"

#include "orbisk/SiteFileUpgrade.h"
#include "orbisk/SiteStorage.h"
#include "protocol/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <vector>

namespace {

// A site file of the current version read whole, with its record counts
// bounded by what the bytes hold.
struct SiteImage {
    std::vector<uint8_t> bytes;
    tagSiteFileHeader header;
    // The bounded count, safe to loop over; header.nodeCount keeps the announced one, and
    // CountsMatchFile compares the two.
    size_t nodeCount = 0;
    size_t doxStart = 0;
    size_t doxCount = 0;

    // Does no range check: i must be below nodeCount.
    size_t NodeOffset(size_t i) const { return kSiteHeaderSize + i * kFileNodeSize; }

    bool Node(size_t i, FILE_NODE& out) const
    {
        CByteReader reader(bytes.data() + NodeOffset(i), kFileNodeSize);
        return DecodeFileNode(reader, out);
    }
};

// Takes the header and bounds the counts; false when the bytes hold no
// header of the current version.
bool ParseSiteImage(SiteImage& image)
{
    CByteReader reader(image.bytes.data(), image.bytes.size());
    if (!DecodeSiteHeader(reader, image.header) || image.header.version != kSiteVersion)
        return false;
    // The header is decoded first because this subtraction would wrap for a file shorter than a
    // header. If the header announces 10 nodes and the body holds seven and a half, nodeCount
    // becomes 7.
    size_t body = image.bytes.size() - kSiteHeaderSize;
    image.nodeCount = std::min<size_t>(image.header.nodeCount, body / kFileNodeSize);
    // Uses the announced count, since that is where the writer put the dox records. In a file cut
    // short within its nodes this lies past the end, and doxCount stays 0.
    image.doxStart = kSiteHeaderSize + size_t(image.header.nodeCount) * kFileNodeSize;
    image.doxCount = 0;
    if (image.doxStart <= image.bytes.size())
        image.doxCount = std::min<size_t>(image.header.doxNodeCount,
                                          (image.bytes.size() - image.doxStart) / kFileDoxNodeSize);
    return true;
}

// kPatched here means: read and usable.
SitePatch LoadSiteImage(const std::string& path, SiteImage& image)
{
    if (SiteStorage().ReadFile(path, image.bytes) != CSiteStorage::kRead)
        return SitePatch::kNoFile;
    return ParseSiteImage(image) ? SitePatch::kPatched : SitePatch::kNoHeader;
}

// Whether the header's counts are the records the file holds: only then
// is a record or the header written in its place. A file cut short, or one
// whose counts another writer left behind, is first written whole.
bool CountsMatchFile(const SiteImage& image)
{
    // The last test also refuses a file with bytes left over after its final record.
    return image.nodeCount == image.header.nodeCount && image.doxCount == image.header.doxNodeCount &&
           image.doxStart + image.doxCount * size_t(kFileDoxNodeSize) == image.bytes.size();
}

// The first recorder record that pred accepts, as stored; its index in
// `index`.
template <typename Pred>
bool FindNode(const SiteImage& image, Pred pred, FILE_NODE& out, size_t& index)
{
    for (size_t i = 0; i < image.nodeCount; ++i) {
        FILE_NODE node;
        // A record that cannot be decoded ends the search as a miss. Folders are passed over, and
        // of several matching recorders the first in file order wins.
        if (!image.Node(i, node))
            return false;
        if (!node.folder && pred(node)) {
            out = node;
            index = i;
            return true;
        }
    }
    return false;
}

// The caller must hold the lock and pass a header whose counts fit the file, because only the
// header's bytes are replaced.
bool WriteHeader(const std::string& path, const tagSiteFileHeader& header)
{
    uint8_t bytes[kSiteHeaderSize];
    EncodeSiteHeader(header, bytes);
    if (!SiteStorage().WriteAt(path, 0, bytes, sizeof bytes))
        return false;
    SiteFileWritten(path);
    return true;
}

bool ValidSlot(int slot)
{
    return slot >= 0 && slot < kLastCamSlots;
}

// Text fields of a record end inside their field, whatever the file holds.
void TerminateTexts(FILE_NODE& n)
{
    n.name[sizeof n.name - 1] = 0;
    n.phone[sizeof n.phone - 1] = 0;
    n.item.serial[sizeof n.item.serial - 1] = 0;
    n.item.address[sizeof n.item.address - 1] = 0;
    n.item.model[sizeof n.item.model - 1] = 0;
    n.item.swVersion[sizeof n.item.swVersion - 1] = 0;
}

}  // namespace

void EncodeTreeRecord(const FILE_NODE& from, FILE_NODE& rec)
{
    // Starting from zero means that whatever is not copied below, such as the record's reserved
    // bytes, reaches the file as zeros. A folder keeps nothing of its item but the address.
    std::memset(&rec, 0, sizeof rec);
    rec.nodeNo = from.nodeNo;
    rec.parentNo = from.parentNo;
    SetField(rec.name, sizeof rec.name, from.name);
    rec.folder = from.folder;
    rec.dialOut = from.dialOut;
    std::memcpy(rec.phone, from.phone, sizeof rec.phone);
    std::memcpy(rec.dialIn, from.dialIn, sizeof rec.dialIn);
    std::memcpy(rec.item.address, from.item.address, sizeof rec.item.address);
    if (!from.folder) {
        // The logins are masked in a copy, so the caller's record stays readable. Trimming and the
        // test for an empty user come before MaskLogins because they look at the clear text; a
        // login0 without a user loses its password too.
        FileItemType item = from.item;
        TrimLoginTable(item.logins1);
        TrimLoginTable(item.logins2);
        if (FieldEmpty(item.login0.user))
            std::memset(&item.login0, 0, sizeof item.login0);
        std::memset(item.reserved, 0, sizeof item.reserved);
        MaskLogins(item);
        rec.item = item;
    }
}

void UnmaskRecordLogins(FILE_NODE& record)
{
    // MaskLogins serves for masking and unmasking, so a record must pass through here exactly once
    // after it is read; a second pass would mask it again. The login0 test follows the unmasking
    // because it needs the clear user name.
    TrimLoginTable(record.item.logins1);
    TrimLoginTable(record.item.logins2);
    MaskLogins(record.item);
    if (FieldEmpty(record.item.login0.user))
        std::memset(&record.item.login0, 0, sizeof record.item.login0);
}

// With m_bDoxListInTree false, a save carries the file's own dox records over instead of writing
// doxList.
CSiteFile::CSiteFile()
    : listEmpty(true), nodeCounter(0), m_nSiteTreeKind(0), m_bDoxListInTree(false)
{
    std::memset(&lastCamIdentity, 0, sizeof lastCamIdentity);
}

CSiteFile::~CSiteFile()
{
    DeleteLlist();
}

std::string CSiteFile::SitePath() const
{
    return GetSiteFilePath(m_nSiteTreeKind);
}

bool CSiteFile::ResetFileIfNoFileIs(int treeKind)
{
    // Selects the tree for later calls as well, since SitePath builds on this member.
    m_nSiteTreeKind = treeKind;
    TreeFileUpgrade(treeKind);
    std::string path = SitePath();
    // Another program may be making the file at this moment: it is made
    // only when it is still missing under the lock.
    CSiteFileLock lock(path);
    if (!lock.Held())
        return false;
    std::vector<uint8_t> bytes;
    // Only kMissing leads to a new file. Any other result leaves what is there alone, even if it
    // could not be read.
    if (SiteStorage().ReadFile(path, bytes) != CSiteStorage::kMissing)
        return true;
    if (path.empty())
        return false;
    // The new file is a header alone, without records.
    bytes.assign(kSiteHeaderSize, 0);
    EncodeSiteHeader(NewSiteFileHeader(), bytes.data());
    if (!SiteStorage().ReplaceFile(path, SiteTempPath(path), bytes))
        return false;
    SiteFileWritten(path);
    return true;
}

bool CSiteFile::ReadTreeFileAndConsistLlist()
{
    // The lists and readBytes are emptied before anything can fail, so after a false return no old
    // content remains. readBytes is filled only at the end and therefore matches the lists.
    DeleteLlist();
    readBytes.clear();
    const std::string path = SitePath();
    CSiteFileLock lock(path);
    if (!lock.Held())
        return false;
    TreeFileUpgrade(m_nSiteTreeKind);
    std::vector<uint8_t> bytes;
    if (SiteStorage().ReadFile(path, bytes) != CSiteStorage::kRead || !ReadListsFromBytes(bytes))
        return false;
    readBytes.swap(bytes);
    return true;
}

bool CSiteFile::ReadListsFromBytes(const std::vector<uint8_t>& bytes)
{
    DeleteLlist();
    SiteImage image;
    image.bytes = bytes;
    if (!ParseSiteImage(image))
        return false;
    for (size_t i = 0; i < image.nodeCount; ++i) {
        FILE_NODE node;
        // A successful insert leaves the new entry at the tail. fileIndex is the position in the
        // file, not in the list: when record 1 is skipped, the second list entry gets index 2.
        if (image.Node(i, node) && InsertNodeOfFileToLlist(&node))
            nodeList.tail->fileIndex = int32_t(i);
    }
    for (size_t i = 0; i < image.doxCount; ++i) {
        CByteReader reader(image.bytes.data() + image.doxStart + i * kFileDoxNodeSize, kFileDoxNodeSize);
        FILE_DOX_NODE dox;
        if (DecodeFileDoxNode(reader, dox))
            InsertNodeOfFileToDoxLlist(&dox);
    }
    // Runs after the loading because records dropped on the way in can leave children without a
    // parent.
    AttachOrphansToRoot();
    AttachDoxOrphansToRoot();
    return true;
}

FILE_NODE ListRecordFromFile(const FILE_NODE& stored)
{
    FILE_NODE n;
    // Fields are copied one by one into a zeroed record, so a folder's item holds only its
    // address. The result has clear logins and ended texts, the form the list works with.
    std::memset(&n, 0, sizeof n);
    n.nodeNo = stored.nodeNo;
    n.parentNo = stored.parentNo;
    std::memcpy(n.name, stored.name, sizeof n.name);
    n.folder = stored.folder;
    n.dialOut = stored.dialOut;
    std::memcpy(n.phone, stored.phone, sizeof n.phone);
    std::memcpy(n.dialIn, stored.dialIn, sizeof n.dialIn);
    std::memcpy(n.reserved, stored.reserved, sizeof n.reserved);
    std::memcpy(n.item.address, stored.item.address, sizeof n.item.address);
    if (!stored.folder) {
        const FileItemType& from = stored.item;
        std::memcpy(n.item.model, from.model, sizeof n.item.model);
        std::memcpy(n.item.swVersion, from.swVersion, sizeof n.item.swVersion);
        std::memcpy(n.item.serial, from.serial, sizeof n.item.serial);
        n.item.ip = from.ip;
        std::memcpy(n.item.mac, from.mac, sizeof n.item.mac);
        std::memcpy(n.item.passwordSaved, from.passwordSaved, sizeof n.item.passwordSaved);
        n.item.login0 = from.login0;
        std::memcpy(n.item.logins1, from.logins1, sizeof n.item.logins1);
        std::memcpy(n.item.logins2, from.logins2, sizeof n.item.logins2);
        n.item.port1 = from.port1;
        n.item.port2 = from.port2;
        n.item.port3 = from.port3;
        UnmaskRecordLogins(n);
    }
    TerminateTexts(n);
    return n;
}

// Passes a clear record through the save and load conversions in memory, which shows what a later
// read would return. Details that a save drops, such as a folder's model, come back as zeros.
FILE_NODE StoredForm(const FILE_NODE& clear)
{
    FILE_NODE stored;
    EncodeTreeRecord(clear, stored);
    return ListRecordFromFile(stored);
}

bool CSiteFile::InsertNodeOfFileToLlist(const FILE_NODE* record)
{
    // A folder without a name is dropped, and AttachOrphansToRoot later moves its children to the
    // root. A recorder without a name is kept.
    if (record->folder && FieldEmpty(record->name))
        return false;
    return AppendLlist(ListRecordFromFile(*record)) != nullptr;
}

bool CSiteFile::InsertNodeOfFileToDoxLlist(const FILE_DOX_NODE* record)
{
    FILE_DOX_NODE n;
    std::memset(&n, 0, sizeof n);
    // Copies everything before the tail member, which stays zero.
    std::memcpy(&n, record, offsetof(FILE_DOX_NODE, tail));
    n.name[sizeof n.name - 1] = 0;
    n.address[sizeof n.address - 1] = 0;
    return AppendDoxLlist(n) != nullptr;
}

tagLinkedListNode* CSiteFile::AppendLlist(const FILE_NODE& node, uint32_t channelNo)
{
    tagLinkedListNode* item = new (std::nothrow) tagLinkedListNode;
    if (!item) {
        OnListMemoryFull();
        return nullptr;
    }
    item->node = node;
    item->next = nullptr;
    item->channelNo = channelNo;
    // -1 means no known place in the file; loading or saving sets the real index.
    item->fileIndex = -1;
    if (listEmpty || !nodeList.tail) {
        nodeList.head = item;
    } else {
        nodeList.tail->next = item;
    }
    nodeList.tail = item;
    listEmpty = false;
    return item;
}

tagLinkedDoxListNode* CSiteFile::AppendDoxLlist(const FILE_DOX_NODE& node)
{
    tagLinkedDoxListNode* item = new (std::nothrow) tagLinkedDoxListNode;
    if (!item) {
        OnListMemoryFull();
        return nullptr;
    }
    item->node = node;
    item->next = nullptr;
    if (doxList.tail)
        doxList.tail->next = item;
    else
        doxList.head = item;
    doxList.tail = item;
    return item;
}

void CSiteFile::DeleteLlist()
{
    // Frees both lists, which this object owns, and leaves them ready for new entries. Pointers to
    // entries obtained earlier are invalid afterwards.
    while (nodeList.head) {
        tagLinkedListNode* next = nodeList.head->next;
        delete nodeList.head;
        nodeList.head = next;
    }
    while (doxList.head) {
        tagLinkedDoxListNode* next = doxList.head->next;
        delete doxList.head;
        doxList.head = next;
    }
    nodeList.tail = nullptr;
    doxList.tail = nullptr;
    listEmpty = true;
}

int CSiteFile::AttachOrphansToRoot()
{
    // A single pass accepts a parent only if its folder came earlier in the list. With node 5
    // under folder 9 listed before folder 9, node 5 moves to the root, numbered 0. Since accepted
    // parents lie further up the list, no loop of folders can remain.
    std::set<uint32_t> folders{0};
    int moved = 0;
    for (tagLinkedListNode* p = nodeList.head; p; p = p->next) {
        if (!folders.count(p->node.parentNo)) {
            p->node.parentNo = 0;
            ++moved;
        }
        // Only folders are entered, so a node placed under a recorder also goes to the root.
        // Adding the number after the parent test catches a folder that names itself as parent.
        if (p->node.folder)
            folders.insert(p->node.nodeNo);
    }
    return moved;
}

int CSiteFile::AttachDoxOrphansToRoot()
{
    std::set<uint32_t> placed{0};
    int moved = 0;
    for (tagLinkedDoxListNode* p = doxList.head; p; p = p->next) {
        if (!placed.count(p->node.parentNo)) {
            p->node.parentNo = 0;
            ++moved;
        }
        // Unlike in the node list, any dox record may be a parent, whatever its kind.
        placed.insert(p->node.nodeNo);
    }
    return moved;
}

bool CSiteFile::ReadLlistAndUpdateFile()
{
    const std::string path = SitePath();
    CSiteFileLock lock(path);
    if (!lock.Held())
        return false;
    std::vector<uint8_t> current;
    // The file is read before it is replaced because its last-recorder slots, and possibly its dox
    // records, go into the new one. If it cannot be read, nothing is written.
    if (SiteStorage().ReadFile(path, current) != CSiteStorage::kRead)
        return false;
    std::vector<uint8_t> out;
    if (!BuildFileFromLists(current, out))
        return false;
    if (!SiteStorage().ReplaceFile(path, SiteTempPath(path), out))
        return false;
    writtenBytes.swap(out);
    SiteFileWritten(path);
    return true;
}

bool CSiteFile::BuildFileFromLists(std::vector<uint8_t> current, std::vector<uint8_t>& out)
{
    tagSiteFileHeader header = NewSiteFileHeader();
    CByteReader headerReader(current.data(), current.size());
    if (DecodeSiteHeader(headerReader, header) && header.version != kSiteVersion)
        return false;  // another program's format: never overwrite it

    // Reserves room for the header, which is encoded at the end, when both counts are known.
    out.assign(kSiteHeaderSize, 0);
    bool matched[kLastCamSlots] = {};
    uint32_t nodes = 0;
    for (tagLinkedListNode* p = nodeList.head; p; p = p->next) {
        // Entries with a channel number live only in the list. They take no file index either:
        // recorder, channel, recorder gives the two recorders 0 and 1.
        if (p->channelNo)
            continue;
        p->fileIndex = int32_t(nodes);
        FILE_NODE rec;
        EncodeTreeRecord(p->node, rec);
        for (int s = 0; s < kLastCamSlots; ++s) {
            // Points each slot at the current number of its recorder, since numbers may have
            // changed since the last save. The first match in list order wins, one recorder may
            // serve several slots, and a slot without a match keeps its old number.
            if (!matched[s] && CompareCAM(rec.item, header.lastCam[s])) {
                header.lastCam[s].nodeNo = rec.nodeNo;
                matched[s] = true;
            }
        }
        uint8_t bytes[kFileNodeSize];
        EncodeFileNode(rec, bytes);
        out.insert(out.end(), bytes, bytes + kFileNodeSize);
        ++nodes;
    }

    uint32_t doxNodes = 0;
    if (m_bDoxListInTree) {
        for (const tagLinkedDoxListNode* p = doxList.head; p; p = p->next) {
            FILE_DOX_NODE rec = p->node;
            SetField(rec.name, sizeof rec.name, p->node.name);
            std::memset(rec.tail, 0, sizeof rec.tail);
            uint8_t bytes[kFileDoxNodeSize];
            EncodeFileDoxNode(rec, bytes);
            out.insert(out.end(), bytes, bytes + kFileDoxNodeSize);
            ++doxNodes;
        }
    } else {
        SiteImage image;
        // The bytes are taken over rather than copied, which is possible because current was
        // passed by value.
        image.bytes.swap(current);
        if (ParseSiteImage(image)) {
            const uint8_t* first = image.bytes.data() + image.doxStart;
            // The dox records are copied as raw bytes, up to the bounded count, so their tails
            // survive a save that did not load them into the tree.
            out.insert(out.end(), first, first + image.doxCount * kFileDoxNodeSize);
            doxNodes = uint32_t(image.doxCount);
        }
    }

    header.version = kSiteVersion;
    header.headerSize = kSiteHeaderSize;
    header.nodeSize = kFileNodeSize;
    header.nodeCount = nodes;
    header.doxNodeSize = kFileDoxNodeSize;
    header.doxNodeCount = doxNodes;
    EncodeSiteHeader(header, out.data());
    return true;
}

SitePatch CSiteFile::PatchRecordAt(size_t index, uint32_t nodeNo, const FILE_NODE& clear,
                                   const std::vector<uint8_t>* expected, std::vector<uint8_t>* written)
{
    const std::string path = SitePath();
    CSiteFileLock lock(path);
    if (!lock.Held())
        return SitePatch::kNoFile;
    SiteImage image;
    const SitePatch loaded = LoadSiteImage(path, image);
    if (loaded != SitePatch::kPatched)
        return loaded;
    // The record may be written in its place only while the file is the
    // one the caller knows: after another program's write it may lie
    // elsewhere, or another recorder lie there.
    if (expected && image.bytes != *expected)
        return SitePatch::kNotFound;
    if (!CountsMatchFile(image) || index >= image.nodeCount)
        return SitePatch::kNotFound;
    FILE_NODE stored;
    if (!image.Node(index, stored))
        return SitePatch::kNotFound;
    // The index alone does not prove the identity, so the number and the name must agree as well.
    // A renamed recorder therefore cannot be patched this way and gives kNotFound.
    if (stored.folder || stored.nodeNo != nodeNo || !FieldsEqual(stored.name, clear.name, sizeof stored.name))
        return SitePatch::kNotFound;
    FILE_NODE rec;
    EncodeTreeRecord(clear, rec);
    // The position in the tree stays as stored. The list may hold parent 0 for a node that
    // AttachOrphansToRoot moved, and a patch must not carry that into the file.
    rec.nodeNo = stored.nodeNo;
    rec.parentNo = stored.parentNo;
    uint8_t bytes[kFileNodeSize];
    EncodeFileNode(rec, bytes);
    const uint64_t offset = image.NodeOffset(index);
    if (!SiteStorage().WriteAt(path, offset, bytes, sizeof bytes))
        return SitePatch::kWriteFailed;
    SiteFileWritten(path);
    // Hands back the whole file as it stands after the write, which the caller can pass as
    // expected for its next patch.
    if (written) {
        std::memcpy(image.bytes.data() + offset, bytes, sizeof bytes);
        written->swap(image.bytes);
    }
    return SitePatch::kPatched;
}

int CSiteFile::ReadTreeFileAndFindNoOfMacAndSerial(const CAM_SERIAL_MAC_INFO* cam)
{
    CSiteFileLock lock(SitePath());
    if (!lock.Held())
        return -1;
    TreeFileUpgrade(m_nSiteTreeKind);
    SiteImage image;
    FILE_NODE node;
    size_t index;
    // All failures, a null cam included, give -1, the same answer as for a recorder that is not in
    // the file.
    if (!cam || LoadSiteImage(SitePath(), image) != SitePatch::kPatched)
        return -1;
    if (!FindNode(image, [cam](const FILE_NODE& n) { return ComparUlmo(n.item, *cam); }, node, index))
        return -1;
    return int(node.nodeNo);
}

int CSiteFile::FindRecordNo(const SiteRecordKey& key)
{
    FILE_NODE node;
    return FindRecord(key, node) ? int(node.nodeNo) : -1;
}

bool CSiteFile::FindRecord(const SiteRecordKey& key, FILE_NODE& out)
{
    if (ReadSiteRecord(m_nSiteTreeKind, key, out) != SitePatch::kPatched)
        return false;
    // The texts are ended here, but the logins remain masked as stored; UnmaskRecordLogins makes
    // them readable.
    TerminateTexts(out);
    return true;
}

bool CSiteFile::SetLastCamSlot(int slot, int nodeNo, const char* serial, const uint8_t* mac)
{
    CSiteFileLock lock(SitePath());
    if (!lock.Held())
        return false;
    SiteImage image;
    // The header goes back with the counts of the file as it is now.
    if (!ValidSlot(slot) || LoadSiteImage(SitePath(), image) != SitePatch::kPatched || !CountsMatchFile(image))
        return false;
    LastCamInfo& info = image.header.lastCam[slot];
    std::memset(&info, 0, sizeof info);
    // A nodeNo of -1 is stored as 0xFFFFFFFF, which GetLastCamRecord reads back as a negative
    // number and treats as no record.
    info.nodeNo = uint32_t(nodeNo);
    // The slot was zeroed, so a null serial or mac leaves its field zero, and a short serial is
    // padded with zeros.
    if (serial)
        std::memcpy(info.serial, serial, FieldLength(serial, sizeof info.serial));
    if (mac)
        std::memcpy(info.mac, mac, sizeof info.mac);
    return WriteHeader(SitePath(), image.header);
}

bool CSiteFile::SetLastCam(int slot, const CAM_SERIAL_MAC_INFO* cam)
{
    if (!cam)
        return false;
    // The number is looked up and stored in one hold of the file.
    CSiteFileLock lock(SitePath());
    if (!lock.Held())
        return false;
    // A recorder that is not found still fills the slot, with number -1 beside its serial and MAC.
    // A later full save can then supply the number once a matching recorder is in the list.
    int nodeNo = ReadTreeFileAndFindNoOfMacAndSerial(cam);
    return SetLastCamSlot(slot, nodeNo, cam->serial, cam->mac);
}

CAM_SERIAL_MAC_INFO* CSiteFile::GetLastCam(int slot)
{
    CSiteFileLock lock(SitePath());
    if (!lock.Held())
        return nullptr;
    TreeFileUpgrade(m_nSiteTreeKind);
    SiteImage image;
    if (!ValidSlot(slot) || LoadSiteImage(SitePath(), image) != SitePatch::kPatched)
        return nullptr;
    char wanted[18];
    FormatMac(image.header.lastCam[slot].mac, wanted);
    FILE_NODE node;
    size_t index;
    auto sameMac = [&wanted](const FILE_NODE& n) {
        char text[18];
        FormatMac(n.item.mac, text);
        return std::strcmp(text, wanted) == 0;
    };
    // Only the MAC decides here; the serial returned is the one in the recorder's record, not the
    // one in the slot.
    if (!FindNode(image, sameMac, node, index))
        return nullptr;
    std::memset(&lastCamIdentity, 0, sizeof lastCamIdentity);
    std::memcpy(lastCamIdentity.serial, node.item.serial, sizeof lastCamIdentity.serial);
    lastCamIdentity.serial[sizeof lastCamIdentity.serial - 1] = 0;
    std::memcpy(lastCamIdentity.mac, node.item.mac, sizeof lastCamIdentity.mac);
    // The pointer refers to a member, so the next successful call overwrites the result and it
    // must not be freed.
    return &lastCamIdentity;
}

// The slot's node number is taken as a record position first. Only when the
// file holds fewer records than that is the file searched from the start;
// the slot then takes the found record's number and the header is
// rewritten. A record at that position that is another recorder is a miss.
bool CSiteFile::GetLastCamRecord(int slot, FILE_NODE& out)
{
    CSiteFileLock lock(SitePath());
    if (!lock.Held())
        return false;
    TreeFileUpgrade(m_nSiteTreeKind);
    SiteImage image;
    if (!ValidSlot(slot) || LoadSiteImage(SitePath(), image) != SitePatch::kPatched)
        return false;
    LastCamInfo& info = image.header.lastCam[slot];
    // The signed reading turns away both 0 and the -1 of a recorder that was not found.
    if (int32_t(info.nodeNo) <= 0)
        return false;
    FILE_NODE node;
    if (info.nodeNo <= image.nodeCount) {
        // Numbers count from 1 and positions from 0: number 3 in a file of 5 records reads index
        // 2.
        if (!image.Node(info.nodeNo - 1, node) || node.folder || !CompareCAM(node.item, info))
            return false;
    } else {
        size_t index;
        auto sameCam = [&info](const FILE_NODE& n) { return CompareCAM(n.item, info); };
        if (!FindNode(image, sameCam, node, index))
            return false;
        info.nodeNo = node.nodeNo;
        // The corrected number is only a convenience for the next call, so the record is returned
        // even if the header is not written.
        if (CountsMatchFile(image))
            WriteHeader(SitePath(), image.header);
    }
    TerminateTexts(node);
    out = node;
    return true;
}

SitePatch ReadSiteRecord(int treeKind, const SiteRecordKey& key, FILE_NODE& out)
{
    CSiteFileLock lock(GetSiteFilePath(treeKind));
    if (!lock.Held())
        return SitePatch::kNoFile;
    TreeFileUpgrade(treeKind);
    SiteImage image;
    SitePatch loaded = LoadSiteImage(GetSiteFilePath(treeKind), image);
    if (loaded != SitePatch::kPatched)
        return loaded;
    size_t index;
    auto matches = [&key](const FILE_NODE& n) { return ComparUlmo(n.item, key); };
    // kPatched means found and read here. The record is handed out as stored, with masked logins
    // and without ended texts.
    return FindNode(image, matches, out, index) ? SitePatch::kPatched : SitePatch::kNotFound;
}

SitePatch PatchSiteRecord(int treeKind, const SiteRecordKey& key, const std::function<void(FILE_NODE&)>& change)
{
    const std::string path = GetSiteFilePath(treeKind);
    // The record is found and written in one hold of the file, so no other
    // program's write comes between the search and the write.
    CSiteFileLock lock(path);
    if (!lock.Held())
        return SitePatch::kNoFile;
    TreeFileUpgrade(treeKind);
    SiteImage image;
    SitePatch loaded = LoadSiteImage(path, image);
    if (loaded != SitePatch::kPatched)
        return loaded;
    // A file whose counts do not fit is reported as kNoHeader and left untouched until it has been
    // written whole.
    if (!CountsMatchFile(image))
        return SitePatch::kNoHeader;
    FILE_NODE node;
    size_t index;
    auto matches = [&key](const FILE_NODE& n) { return ComparUlmo(n.item, key); };
    if (!FindNode(image, matches, node, index))
        return SitePatch::kNotFound;
    // The callback receives the stored form and its result is encoded directly, without
    // EncodeTreeRecord. Any login it changes must therefore be put in masked.
    change(node);
    uint8_t bytes[kFileNodeSize];
    EncodeFileNode(node, bytes);
    if (!SiteStorage().WriteAt(path, image.NodeOffset(index), bytes, sizeof bytes))
        return SitePatch::kWriteFailed;
    SiteFileWritten(path);
    return SitePatch::kPatched;
}
