#include "orbisk/SiteFileUpgrade.h"

#include "orbisk/SiteStorage.h"
#include "protocol/ByteReader.h"
#include "protocol/ByteWriter.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>

namespace {

// Offsets inside a record of versions 0x1000000 to 0x1000002.
constexpr size_t kOldAddress = 190;     // char[24]
constexpr size_t kOldLogin0 = 214;      // 32 bytes
constexpr size_t kOldLogins1 = 246;     // 320 bytes
constexpr size_t kOldLogins2 = 566;     // 320 bytes
constexpr size_t kOldPorts = 888;       // port 1, port 2 (, port 3, model, software version)
constexpr size_t kOldPort3 = 896;
constexpr size_t kOldModel = 900;
constexpr size_t kV1Content = 896;      // what a 0x1000001 record holds
constexpr size_t kV2Content = 948;      // what a 0x1000002 record holds
constexpr size_t kFolderFlag = 58;
constexpr size_t kMacOffset = 184;
constexpr size_t kNewLogin0 = 332;
constexpr size_t kNewFlags = 320;
constexpr size_t kNewPorts = 1004;
constexpr size_t kDoxPortWord = 160;

bool UserEmpty(const uint8_t* login)
{
    return login[0] == 0;
}

// Applies the mask to the logins of an old-layout record.
void MaskOldLogins(uint8_t* record)
{
    const uint8_t* mac = record + kMacOffset;
    if (!UserEmpty(record + kOldLogin0))
        MaskPassword(record + kOldLogin0 + 16, mac);
    for (size_t table : {kOldLogins1, kOldLogins2}) {
        for (int i = 0; i < kLoginTableSize; ++i) {
            uint8_t* login = record + table + size_t(i) * 32;
            if (UserEmpty(login))
                break;
            MaskPassword(login + 16, mac);
        }
    }
}

// The old layouts keep no saved-password flags. A slot whose first entry
// holds a user and a password was kept by the operator, so it is marked
// saved; otherwise the upgrade would hide passwords the file still holds.
uint32_t SavedFlag(const uint8_t* login, const uint8_t* mac)
{
    if (UserEmpty(login))
        return 0;
    uint8_t password[16];
    std::memcpy(password, login + 16, 16);
    MaskPassword(password, mac);
    return password[0] != 0 ? 1 : 0;
}

struct Layout {
    tagSiteFileHeader header;
    size_t nodeStride;
    size_t nodeCount;
    size_t doxStride;
    size_t doxCount;
    size_t doxStart;
};

// Bounds the header's record sizes and counts by what the layout needs and
// what the file holds; false when the sizes cannot describe the records.
bool MeasureLayout(const std::vector<uint8_t>& in, const tagSiteFileHeader& h, size_t nodeNeed, Layout& out)
{
    out.header = h;
    out.nodeStride = h.nodeSize;
    out.doxStride = h.doxNodeSize;
    size_t body = in.size() - kSiteHeaderSize;
    if (h.nodeCount > 0 && out.nodeStride < nodeNeed)
        return false;
    out.nodeCount = h.nodeCount == 0 ? 0 : std::min<size_t>(h.nodeCount, body / out.nodeStride);
    out.doxStart = kSiteHeaderSize + out.nodeCount * out.nodeStride;
    if (out.nodeCount < h.nodeCount) {
        // The file ends inside the records: nothing follows them.
        out.doxCount = 0;
        return true;
    }
    if (h.doxNodeCount > 0 && out.doxStride < kFileDoxNodeSize)
        return false;
    size_t rest = in.size() - out.doxStart;
    out.doxCount = h.doxNodeCount == 0 ? 0 : std::min<size_t>(h.doxNodeCount, rest / out.doxStride);
    return true;
}

void AppendHeader(std::vector<uint8_t>& out, tagSiteFileHeader h, uint32_t version, size_t nodes, size_t doxNodes)
{
    h.version = version;
    h.nodeSize = kFileNodeSize;
    h.doxNodeSize = kFileDoxNodeSize;
    h.nodeCount = uint32_t(nodes);
    h.doxNodeCount = uint32_t(doxNodes);
    uint8_t bytes[kSiteHeaderSize];
    EncodeSiteHeader(h, bytes);
    out.assign(bytes, bytes + kSiteHeaderSize);
}

// 0x1000000 -> 0x1000001: the same bytes with the passwords masked.
void StepMaskPasswords(std::vector<uint8_t>& file, const tagSiteFileHeader& h)
{
    size_t count = std::min<size_t>(h.nodeCount, (file.size() - kSiteHeaderSize) / kFileNodeSize);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* record = file.data() + kSiteHeaderSize + i * kFileNodeSize;
        if (!record[kFolderFlag])
            MaskOldLogins(record);
    }
    CByteWriter(file.data(), file.size()).PatchLE32(0, kSiteVersion1);
}

// 0x1000001 -> 0x1000002: port 3 and empty model and software version.
bool StepAddPort3(std::vector<uint8_t>& file, const tagSiteFileHeader& h, uint32_t port3Default)
{
    Layout l;
    if (!MeasureLayout(file, h, kV1Content, l))
        return false;
    std::vector<uint8_t> out;
    AppendHeader(out, h, kSiteVersion2, l.nodeCount, l.doxCount);
    for (size_t i = 0; i < l.nodeCount; ++i) {
        uint8_t record[kFileNodeSize] = {};
        std::memcpy(record, file.data() + kSiteHeaderSize + i * l.nodeStride, kV1Content);
        if (!record[kFolderFlag])
            CByteWriter(record, sizeof record).PatchLE32(kOldPort3, port3Default);
        out.insert(out.end(), record, record + kFileNodeSize);
    }
    for (size_t i = 0; i < l.doxCount; ++i) {
        uint8_t record[kFileDoxNodeSize];
        std::memcpy(record, file.data() + l.doxStart + i * l.doxStride, kFileDoxNodeSize);
        CByteWriter(record, sizeof record).PatchLE32(kDoxPortWord, port3Default);
        out.insert(out.end(), record, record + kFileDoxNodeSize);
    }
    file.swap(out);
    return true;
}

// 0x1000002 -> 0x1000003: the 128-byte address field and the saved-password
// flags push the logins and ports back.
bool StepRelayRecords(std::vector<uint8_t>& file, const tagSiteFileHeader& h)
{
    Layout l;
    if (!MeasureLayout(file, h, kV2Content, l))
        return false;
    std::vector<uint8_t> out;
    AppendHeader(out, h, kSiteVersion, l.nodeCount, l.doxCount);
    for (size_t i = 0; i < l.nodeCount; ++i) {
        const uint8_t* old = file.data() + kSiteHeaderSize + i * l.nodeStride;
        uint8_t record[kFileNodeSize] = {};
        std::memcpy(record, old, kOldAddress + 24);
        std::memcpy(record + kNewLogin0, old + kOldLogin0, kOldLogins2 + 320 - kOldLogin0);
        std::memcpy(record + kNewPorts, old + kOldPorts, kV2Content - kOldPorts);
        const uint8_t* mac = old + kMacOffset;
        if (!old[kFolderFlag]) {
            CByteWriter flags(record, sizeof record);
            flags.Seek(kNewFlags);
            flags.PutLE32(SavedFlag(old + kOldLogin0, mac));
            flags.PutLE32(SavedFlag(old + kOldLogins1, mac));
            flags.PutLE32(SavedFlag(old + kOldLogins2, mac));
        }
        out.insert(out.end(), record, record + kFileNodeSize);
    }
    for (size_t i = 0; i < l.doxCount; ++i) {
        const uint8_t* old = file.data() + l.doxStart + i * l.doxStride;
        out.insert(out.end(), old, old + kFileDoxNodeSize);
    }
    file.swap(out);
    return true;
}

bool ReadHeader(const std::vector<uint8_t>& file, tagSiteFileHeader& h)
{
    CByteReader reader(file.data(), file.size());
    return DecodeSiteHeader(reader, h);
}

}  // namespace

SiteBytesUpgrade UpgradeSiteBytes(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, uint32_t port3Default)
{
    tagSiteFileHeader h;
    if (!ReadHeader(in, h))
        return SiteBytesUpgrade::kInvalid;
    if (h.version < kSiteVersion0 || (h.version & 0x80000000u))
        return SiteBytesUpgrade::kInvalid;
    if (h.version == kSiteVersion)
        return SiteBytesUpgrade::kCurrent;
    if (h.version > kSiteVersion)
        return SiteBytesUpgrade::kNewer;

    std::vector<uint8_t> file = in;
    if (h.version == kSiteVersion0) {
        StepMaskPasswords(file, h);
        h.version = kSiteVersion1;
    }
    if (h.version == kSiteVersion1) {
        if (!StepAddPort3(file, h, port3Default))
            return SiteBytesUpgrade::kInvalid;
        ReadHeader(file, h);
    }
    if (h.version == kSiteVersion2) {
        if (!StepRelayRecords(file, h))
            return SiteBytesUpgrade::kInvalid;
    }
    out.swap(file);
    return SiteBytesUpgrade::kUpgraded;
}

int UpgradeSiteFile(CSiteStorage& storage, const std::string& path, const std::string& tempPath,
                    uint32_t port3Default, std::string* keptAs, bool* laterVersion)
{
    // Two programs starting at once must not both upgrade, or put aside,
    // what the other has just written.
    if (path.empty() || storage.IsFolder(path))
        return kSiteFileMissing;
    CSiteFileLock lock(path, kSiteLockWaitMs, &storage);
    if (!lock.Held())
        return kSiteFileInvalid;
    std::vector<uint8_t> file;
    CSiteStorage::ReadResult read = storage.ReadFile(path, file);
    if (read == CSiteStorage::kMissing)
        return kSiteFileMissing;
    if (read == CSiteStorage::kReadFailed)
        return kSiteFileInvalid;
    if (file.empty()) {
        storage.RemoveFile(path);
        return kSiteFileMissing;
    }

    std::vector<uint8_t> upgraded;
    switch (UpgradeSiteBytes(file, upgraded, port3Default)) {
    case SiteBytesUpgrade::kCurrent:
        return kSiteFileCurrent;
    case SiteBytesUpgrade::kNewer:
        if (laterVersion)
            *laterVersion = true;
        return kSiteFileInvalid;
    case SiteBytesUpgrade::kUpgraded:
        if (!storage.ReplaceFile(path, tempPath, upgraded))
            return kSiteFileInvalid;
        SiteFileWritten(path);
        return kSiteFileCurrent;
    case SiteBytesUpgrade::kInvalid:
        break;
    }

    // Not a site file this program can read: keep the operator's bytes
    // under another name and start an empty file.
    std::string aside = SiteKeepAsidePath(storage, path);
    if (!storage.RenameFile(path, aside))
        return kSiteFileInvalid;
    if (keptAs)
        *keptAs = aside;
    tagSiteFileHeader fresh = NewSiteFileHeader();
    std::vector<uint8_t> bytes(kSiteHeaderSize);
    EncodeSiteHeader(fresh, bytes.data());
    storage.ReplaceFile(path, tempPath, bytes);
    return kSiteFileInvalid;
}

int TreeFileUpgrade(int treeKind)
{
    // The configuration program's lists (kinds 3 and 4) are upgraded by
    // that program with its own port 3; never here with the library's.
    if (treeKind > 2)
        return 0;
    std::string path = GetSiteFilePath(treeKind);
    std::string keptAs;
    bool laterVersion = false;
    int result = UpgradeSiteFile(SiteStorage(), path, SiteTempPath(path), kDefaultPort3, &keptAs, &laterVersion);
    if (!keptAs.empty())
        NotifySiteFile(SiteFileNotice::kKeptAside, keptAs);
    // Every operation checks the file; the operator hears of it once.
    static std::set<std::string> toldLater;
    if (laterVersion && toldLater.insert(path).second)
        NotifySiteFile(SiteFileNotice::kLaterVersion, path);
    return result;
}
