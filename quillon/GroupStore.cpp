#include "framework/Framework.h"

#include "quillon/GroupStore.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "moravel/windows/Helpers.h"
#include "moravel/windows/SystemHelpers.h"
#include "orbisk/SiteFileFormat.h"
#include "protocol/ByteReader.h"

namespace {

const char kGroupFileName[] = "group.info";
const char kSiteFileName[] = "zdvr.info";
const char kNotSupportedText[] =
    "Not supported Group info file. Please delete group.info file in %s and restart program.";

// Sixteen full groups and a little more: anything larger is not ours.
constexpr size_t kMaxGroupFile = kGroupHeaderSize + kMaxGroups * sizeof(tagGroupRecord) + 4096;
constexpr size_t kMaxSiteFile = 64u << 20;
constexpr int kAsideNames = 100;

// One recorder of the site file, as the identity rule compares it.
struct SiteRecorder {
    std::string serial;
    uint8_t mac[6];
    std::string address;
    uint32_t port3;
    std::string phone;
};

std::string Text(const char* field, size_t size)
{
    return std::string(field, FieldLength(field, size));
}

// The purge's host lookups: each name is asked once, however many entries
// and recorders carry it.
class CHostAnswers {
public:
    explicit CHostAnswers(const CGroupStore::HostLookup& lookup) : m_Lookup(lookup) {}
    HostAnswer Look(const std::string& host, uint32_t& address)
    {
        auto it = m_Answers.find(host);
        if (it == m_Answers.end()) {
            uint32_t found = 0;
            HostAnswer answer = m_Lookup(host, found);
            it = m_Answers.emplace(host, std::make_pair(answer, answer == HostAnswer::kAddress ? found : 0)).first;
        }
        address = it->second.second;
        return it->second.first;
    }

private:
    const CGroupStore::HostLookup& m_Lookup;
    std::map<std::string, std::pair<HostAnswer, uint32_t>> m_Answers;
};

enum class Membership { kInSite, kNotInSite, kUndecided };

// An entry known by host name and third port: in the site when a recorder
// of that port has the same address text, or a name resolving to the same
// address. Not in the site only on definite answers: the entry's name does
// not exist, or every recorder of that port resolved elsewhere or has no
// such name. A lookup without an answer (offline, no resolver) leaves the
// entry undecided.
Membership HostInSite(const std::vector<SiteRecorder>& site, const std::string& host, uint16_t port3,
                      CHostAnswers& answers)
{
    for (const SiteRecorder& r : site)
        if (r.port3 == port3 && r.address == host)
            return Membership::kInSite;
    uint32_t wanted = 0;
    HostAnswer answer = answers.Look(host, wanted);
    if (answer == HostAnswer::kNoAnswer)
        return Membership::kUndecided;
    if (answer == HostAnswer::kNoSuchHost)
        return Membership::kNotInSite;
    bool undecided = false;
    for (const SiteRecorder& r : site) {
        if (r.port3 != port3 || r.address.empty())
            continue;
        uint32_t have = 0;
        HostAnswer other = answers.Look(r.address, have);
        if (other == HostAnswer::kAddress && have == wanted)
            return Membership::kInSite;
        if (other == HostAnswer::kNoAnswer)
            undecided = true;
    }
    return undecided ? Membership::kUndecided : Membership::kNotInSite;
}

// The live program's identity rule: serial, then MAC, then for an
// Ethernet recorder its resolved address and third port, for a dial-up
// recorder its telephone number.
Membership IsInSite(const std::vector<SiteRecorder>& site, const tagGroupMember& entry, CHostAnswers& answers)
{
    std::string serial = Text(entry.szSerial, sizeof(entry.szSerial));
    if (!serial.empty())
        for (const SiteRecorder& r : site)
            if (r.serial == serial)
                return Membership::kInSite;
    if (IsMacSet(entry.Mac))
        for (const SiteRecorder& r : site)
            if (memcmp(r.mac, entry.Mac, 6) == 0)
                return Membership::kInSite;
    std::string phone = Text(entry.szPhone, sizeof(entry.szPhone));
    if (!phone.empty()) {
        for (const SiteRecorder& r : site)
            if (r.phone == phone)
                return Membership::kInSite;
        return Membership::kNotInSite;
    }
    std::string address = Text(entry.szAddress, sizeof(entry.szAddress));
    if (address.empty())
        return Membership::kNotInSite;
    return HostInSite(site, address, entry.nPort3, answers);
}

bool ReadSiteRecorders(const CString& path, std::vector<SiteRecorder>& out)
{
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, kMaxSiteFile))
        return false;
    CByteReader reader(bytes.data(), bytes.size());
    tagSiteFileHeader header;
    if (!DecodeSiteHeader(reader, header))
        return false;
    // Records of an older file have another size; reading them as today's
    // would make every recorder look unknown and empty the groups.
    if (header.version != kSiteVersion)
        return false;
    for (uint32_t i = 0; i < header.nodeCount; ++i) {
        FILE_NODE node;
        if (!DecodeFileNode(reader, node))
            break;
        if (node.folder)
            continue;
        SiteRecorder r;
        r.serial = Text(node.item.serial, sizeof(node.item.serial));
        memcpy(r.mac, node.item.mac, 6);
        r.address = Text(node.item.address, sizeof(node.item.address));
        r.port3 = node.item.port3;
        r.phone = Text(node.phone, sizeof(node.phone));
        out.push_back(r);
    }
    return true;
}

}  // namespace

CGroupStore::CGroupStore()
    : m_hOwner(nullptr),
      m_LookUpHost([](const std::string& host, uint32_t& address) { return LookUpHost(host.c_str(), address); })
{
}

CString CGroupStore::GetPath() const
{
    return JoinPath(m_strInstallDir, kGroupFileName);
}

CString CGroupStore::GetAsidePath() const
{
    CString base = GetPath() + ".bad";
    CString path = base;
    for (int n = 2; FileExists(path) && n <= kAsideNames; ++n)
        path.Format("%s%d", static_cast<LPCSTR>(base), n);
    return path;
}

void CGroupStore::SetOwner(HWND owner, LPCSTR caption)
{
    m_hOwner = owner;
    m_strCaption = caption;
}

void CGroupStore::Warn()
{
    const CString format = AfxLoadFormat(IDS_GROUP_FILE_NOT_SUPPORTED, kNotSupportedText);
    CString text;
    text.Format(format, static_cast<LPCSTR>(m_strInstallDir));
    if (m_OnWarning)
        m_OnWarning(text);
    else
        MessageBoxA(m_hOwner, text, m_strCaption, MB_OK | MB_ICONWARNING);
}

int CGroupStore::LoadGroups()
{
    m_Groups.Clear();
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(GetPath(), bytes, kMaxGroupFile))
        return kMissing;
    if (m_Groups.Decode(bytes.data(), bytes.size()) != CGroupList::kDecoded) {
        Warn();
        return kNotSupported;
    }
    return kLoaded;
}

bool CGroupStore::SaveGroups()
{
    // Without an installation folder the groups live in memory only; they
    // are never written into the root of the current drive.
    if (m_strInstallDir.IsEmpty())
        return true;
    std::vector<uint8_t> bytes = m_Groups.Encode();
    return ReplaceFileBytes(GetPath(), bytes.data(), bytes.size());
}

int CGroupStore::OpenGroupsAtStartup()
{
    int result = LoadGroups();
    if (result == kLoaded)
        return result;
    CString path = GetPath();
    if (result == kMissing) {
        // Only a file that is not there is created; one that exists but
        // cannot be read now is still the operator's.
        if (!FileExists(path))
            SaveGroups();
        return result;
    }
    // Keep the operator's file under another name before starting afresh.
    m_Groups.Clear();
    if (MoveFileA(path, GetAsidePath()))
        SaveGroups();
    return result;
}

void CGroupStore::PurgeGroups()
{
    ApplyPurge(JudgeGroups(m_strInstallDir, m_Groups, m_LookUpHost));
}

CGroupStore::tagPurgeVerdict CGroupStore::JudgeGroups(const CString& installDir, const CGroupList& groups,
                                                      const HostLookup& lookup)
{
    tagPurgeVerdict verdict;
    std::vector<SiteRecorder> site;
    if (!ReadSiteRecorders(JoinPath(installDir, kSiteFileName), site))
        return verdict;
    verdict.decided = true;
    CHostAnswers answers(lookup);
    for (int g = 0; g < groups.GetCount(); ++g) {
        const tagGroupRecord& group = groups.Group(g);
        for (int e = 0; e < group.nEntryCount && e < kMaxGroupMembers; ++e)
            if (IsInSite(site, group.Entries[e], answers) == Membership::kNotInSite)
                verdict.gone.push_back(group.Entries[e]);
    }
    return verdict;
}

int CGroupStore::ApplyPurge(const tagPurgeVerdict& verdict)
{
    if (!verdict.decided)
        return 0;
    const int removed = m_Groups.Purge([&](const tagGroupMember& entry) {
        for (const tagGroupMember& gone : verdict.gone)
            if (std::memcmp(&gone, &entry, offsetof(tagGroupMember, Windows)) == 0)
                return false;
        return true;
    });
    SaveGroups();
    return removed;
}

namespace {

struct tagPurgeJob {
    CString installDir;
    CGroupList groups;
    CGroupStore::HostLookup lookup;
    HWND notify;
    UINT message;
};

DWORD WINAPI PurgeThread(void* param)
{
    std::unique_ptr<tagPurgeJob> job(static_cast<tagPurgeJob*>(param));
    auto* verdict = new CGroupStore::tagPurgeVerdict(CGroupStore::JudgeGroups(job->installDir, job->groups, job->lookup));
    // A panel that is gone gets nothing; the verdict goes with the thread.
    if (!::IsWindow(job->notify) || !::PostMessageA(job->notify, job->message, 0, reinterpret_cast<LPARAM>(verdict)))
        delete verdict;
    return 0;
}

}  // namespace

bool CGroupStore::StartPurge(HWND notify, UINT message)
{
    auto* job = new tagPurgeJob{m_strInstallDir, m_Groups, m_LookUpHost, notify, message};
    HANDLE thread = ::CreateThread(nullptr, 0, PurgeThread, job, 0, nullptr);
    if (!thread) {
        delete job;
        return false;
    }
    ::CloseHandle(thread);
    return true;
}

bool CGroupStore::RemoveRecorderFromGroups(const tagGroupMember& recorder)
{
    m_Groups.RemoveRecorder(recorder);
    return SaveGroups();
}
