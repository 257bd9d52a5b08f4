// The site file "zdvr.info" of any version: the byte upgrade to the current
// layout, then the site tree's file operations on it (through a storage in
// memory): the read into the two lists, the write back and a second read,
// which must give the same lists, the lookups by recorder and by the
// header's last-camera slots, a slot written and a record patched.
//
// Input: a selector byte (bits 0-1 the slot, bit 2 the tree holds the
// registration-server list), then the file.
#include "FuzzSupport.h"

#include "orbisk/SiteFile.h"
#include "orbisk/SiteFileUpgrade.h"
#include "orbisk/SiteStorage.h"
#include "protocol/ByteReader.h"

#include <map>
#include <string>

namespace {

const char kSitePath[] = "site/zdvr.info";
constexpr int kTreeKind = 2;

// Keeps each file as a map entry from path to bytes, so the site code runs without a disk. A
// stored file with no bytes still reads as kRead; only an absent path is kMissing.
class CMemoryStorage : public CSiteStorage {
public:
    std::map<std::string, std::vector<uint8_t>> files;

    ReadResult ReadFile(const std::string& path, std::vector<uint8_t>& out) override
    {
        auto it = files.find(path);
        if (it == files.end())
            return kMissing;
        out = it->second;
        return kRead;
    }
    // The unnamed second path is ignored: the entry is replaced in one step, or made if absent,
    // and success is the only answer.
    bool ReplaceFile(const std::string& path, const std::string&, const std::vector<uint8_t>& bytes) override
    {
        files[path] = bytes;
        return true;
    }
    bool WriteAt(const std::string& path, uint64_t offset, const void* data, size_t n) override
    {
        auto it = files.find(path);
        // An offset equal to the size appends and one beyond it is refused, so no unwritten gap
        // can arise. In a 10-byte file, 4 bytes at offset 8 grow it to 12, while offset 11 fails.
        if (it == files.end() || offset > it->second.size())
            return false;
        if (offset + n > it->second.size())
            it->second.resize(offset + n);
        std::memcpy(it->second.data() + offset, data, n);
        return true;
    }
    bool RemoveFile(const std::string& path) override { return files.erase(path) > 0; }
    bool RenameFile(const std::string& from, const std::string& to) override
    {
        // An existing target is refused, not overwritten, and that includes renaming a file to its
        // own name.
        if (files.count(to) || !files.count(from))
            return false;
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    bool FileExists(const std::string& path) override { return files.count(path) > 0; }
};

void IgnoreNotice(SiteFileNotice, const std::string&) {}

// A name as a text: what follows its end is not written.
template <size_t N>
void ClearAfterText(char (&field)[N])
{
    // Zeroing the tail lets memcmp treat two fields with the same text as equal. A length of 3 in
    // a 32-byte field clears the last 29 bytes.
    const size_t length = FieldLength(field, N);
    std::memset(field + length, 0, N - length);
}

// A list as comparable records: the reserved bytes of a record are not kept
// by the writer.
std::vector<FILE_NODE> Records(const CSiteFile& site)
{
    std::vector<FILE_NODE> out;
    for (const tagLinkedListNode* p = site.nodeList.head; p; p = p->next) {
        FILE_NODE n = p->node;
        std::memset(n.reserved, 0, sizeof n.reserved);
        ClearAfterText(n.name);
        FUZZ_CHECK(FuzzTerminated(n.name, sizeof n.name) && FuzzTerminated(n.phone, sizeof n.phone));
        FUZZ_CHECK(FuzzTerminated(n.item.serial, sizeof n.item.serial));
        FUZZ_CHECK(FuzzTerminated(n.item.address, sizeof n.item.address));
        FUZZ_CHECK(FuzzTerminated(n.item.model, sizeof n.item.model));
        FUZZ_CHECK(FuzzTerminated(n.item.swVersion, sizeof n.item.swVersion));
        out.push_back(n);
    }
    return out;
}

std::vector<FILE_DOX_NODE> DoxRecords(const CSiteFile& site)
{
    std::vector<FILE_DOX_NODE> out;
    for (const tagLinkedDoxListNode* p = site.doxList.head; p; p = p->next) {
        FUZZ_CHECK(FuzzTerminated(p->node.name, sizeof p->node.name));
        FUZZ_CHECK(FuzzTerminated(p->node.address, sizeof p->node.address));
        out.push_back(p->node);
        ClearAfterText(out.back().name);
    }
    return out;
}

bool SameRecords(const std::vector<FILE_NODE>& a, const std::vector<FILE_NODE>& b)
{
    // Sizes come first because the loop indexes b by a's count. Order matters too: the same
    // records in another sequence count as different.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(FILE_NODE)) != 0)
            return false;
    return true;
}

bool SameDox(const std::vector<FILE_DOX_NODE>& a, const std::vector<FILE_DOX_NODE>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(FILE_DOX_NODE)) != 0)
            return false;
    return true;
}

void CheckUpgrade(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> out;
    const SiteBytesUpgrade result = UpgradeSiteBytes(file, out);
    if (result != SiteBytesUpgrade::kUpgraded)
        return;
    CByteReader reader(out.data(), out.size());
    tagSiteFileHeader header;
    FUZZ_CHECK(DecodeSiteHeader(reader, header));
    FUZZ_CHECK(header.version == kSiteVersion && header.nodeSize == kFileNodeSize &&
               header.doxNodeSize == kFileDoxNodeSize);
    // The counts are widened to 64 bits before multiplying, so a huge count cannot wrap round to a
    // size that happens to match.
    FUZZ_CHECK(out.size() == kSiteHeaderSize + uint64_t(header.nodeCount) * kFileNodeSize +
                                 uint64_t(header.doxNodeCount) * kFileDoxNodeSize);
    std::vector<uint8_t> again;
    // Upgrading must settle in one pass: its own output, fed back in, has to be recognised as
    // current.
    FUZZ_CHECK(UpgradeSiteBytes(out, again) == SiteBytesUpgrade::kCurrent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput in(data, size);
    const uint8_t selector = in.Byte();
    const int slot = selector & 3;  // 3 is no slot
    const std::vector<uint8_t> file = in.Rest();
    CheckUpgrade(file);

    // Static, because the site code is handed its address and the early return below leaves
    // without clearing it. The files are emptied on entry so one input cannot affect the next.
    static CMemoryStorage storage;
    storage.files.clear();
    storage.files[kSitePath] = file;
    SetSiteStorage(&storage);
    SetSiteFileNotice(IgnoreNotice);
    SetSiteFilePath(kTreeKind, kSitePath);

    CSiteFile site;
    site.SetSiteTreeKind(kTreeKind);
    site.SetDoxListInTree(selector & 4);
    if (!site.ReadTreeFileAndConsistLlist()) {
        site.ResetFileIfNoFileIs(kTreeKind);
        return 0;
    }
    // Snapshots are taken before the write back and the patch, and records is not changed later,
    // so first can point into it while the site works on.
    const std::vector<FILE_NODE> records = Records(site);
    const std::vector<FILE_DOX_NODE> doxRecords = DoxRecords(site);

    // What the tree writes back, it reads back the same.
    if (site.ReadLlistAndUpdateFile()) {
        // A separate object reads the stored bytes afresh, so the comparison cannot be met by
        // lists left in site. A failed write is accepted and skips the check.
        CSiteFile again;
        again.SetSiteTreeKind(kTreeKind);
        FUZZ_CHECK(again.ReadTreeFileAndConsistLlist());
        FUZZ_CHECK(SameRecords(records, Records(again)));
        FUZZ_CHECK(SameDox(doxRecords, DoxRecords(again)));
    }

    // The lookups of the first recorder.
    const FILE_NODE* first = nullptr;
    for (const FILE_NODE& n : records) {
        if (!n.folder) {
            first = &n;
            break;
        }
    }
    if (first) {
        SiteRecordKey key;
        key.serial = first->item.serial;
        key.mac = first->item.mac;
        key.address = first->item.address;
        key.port3 = first->item.port3;
        // The node number is compared only if the serial is not empty and leaves a byte free
        // beyond its closing zero. In a 16-byte field, length 14 qualifies and 15 does not.
        const int found = site.FindRecordNo(key);
        if (FieldLength(first->item.serial, sizeof first->item.serial) + 1 < sizeof first->item.serial &&
            !FieldEmpty(first->item.serial))
            FUZZ_CHECK(found == int(first->nodeNo));  // the record found first is this one
        CAM_SERIAL_MAC_INFO cam = {};
        std::memcpy(cam.serial, first->item.serial, sizeof cam.serial);
        std::memcpy(cam.mac, first->item.mac, sizeof cam.mac);
        cam.ip = first->item.ip;
        site.ReadTreeFileAndFindNoOfMacAndSerial(&cam);
        // The key holds serial, MAC, address and port but not the name, so the renamed record can
        // be read back with the same key. Any other outcome of either call is accepted.
        const SitePatch patched = PatchSiteRecord(kTreeKind, key, [](FILE_NODE& n) { SetField(n.name, sizeof n.name, "patched"); });
        FILE_NODE back;
        if (patched == SitePatch::kPatched && ReadSiteRecord(kTreeKind, key, back) == SitePatch::kPatched)
            FUZZ_CHECK(std::strcmp(back.name, "patched") == 0);
        if (slot < kLastCamSlots)
            site.SetLastCam(slot, &cam);
    }
    // The slot goes in without the range test used above, so both lookups have to cope with 3 as
    // well; a null or false answer is accepted.
    if (CAM_SERIAL_MAC_INFO* last = site.GetLastCam(slot))
        FUZZ_CHECK(FuzzTerminated(last->serial, sizeof last->serial));
    FILE_NODE record;
    if (site.GetLastCamRecord(slot, record))
        FUZZ_CHECK(!record.folder && FuzzTerminated(record.item.serial, sizeof record.item.serial));
    site.DeleteLlist();
    SetSiteStorage(nullptr);
    return 0;
}
