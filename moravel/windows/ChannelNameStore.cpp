/*
 * Keeps recorder records in a list that mirrors a file at a set path. Load replaces the list with
 * the decoded file, lookups walk it in order and stop at the first match, and the editing calls
 * end by writing the whole list back through Save. The path has to be set first: without one Load
 * returns with the list as it was and Save reports failure.
 */
#include "framework/Framework.h"

#include "moravel/windows/ChannelNameStore.h"

#include "moravel/windows/SystemHelpers.h"

namespace {

// A generous bound on the file: far more recorders than anyone keeps.
constexpr size_t kMaxChNameFile = kChNameHeaderSize + 100000 * sizeof(tagChNameRecord);

}  // namespace

CChannelNameStore::CChannelNameStore() = default;

CChannelNameStore::~CChannelNameStore()
{
    Close();
}

void CChannelNameStore::Load()
{
    if (m_strPath.IsEmpty())
        return;
    // Dropped before the read, so a file that can't be read leaves an empty list, not the names of
    // an earlier one.
    FreeRecords();
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(m_strPath, bytes, kMaxChNameFile))
        return;
    std::vector<tagChNameRecord> records;
    DecodeChNameFile(bytes.data(), bytes.size(), records);
    m_Records.assign(records.begin(), records.end());
}

bool CChannelNameStore::Save()
{
    if (m_strPath.IsEmpty())
        return false;
    const std::vector<uint8_t> bytes = EncodeChNameFile({m_Records.begin(), m_Records.end()});
    return ReplaceFileBytes(m_strPath, bytes.data(), bytes.size());
}

void CChannelNameStore::AddRecord(const tagChNameRecord& record)
{
    // A second record of the same recorder would sit behind the first, where no lookup reaches it.
    if (!FindNames(record))
        m_Records.push_back(record);
    Save();
}

void CChannelNameStore::RemoveRecord(const tagChNameRecord& key)
{
    for (auto it = m_Records.begin(); it != m_Records.end(); ++it)
        if (ChNameMatches(*it, key)) {
            // The erase invalidates the iterator, so the loop has to end here.
            m_Records.erase(it);
            break;
        }
    Save();
}

void CChannelNameStore::SetChannelName(const tagChNameRecord& key, int channel, const char* name)
{
    if (channel >= 1 && channel <= kChNameChannels)
        for (tagChNameRecord& record : m_Records)
            if (ChNameMatches(record, key)) {
                char* field = record.szNames[channel - 1];
                // Zeroing the whole field and copying one character less than its size keeps the
                // last byte zero, so a long name is cut but still terminated. A null name leaves
                // the field empty.
                memset(field, 0, kChNameSize);
                if (name)
                    strncpy(field, name, kChNameSize - 1);
                break;
            }
    Save();
}

const CChannelNameStore::ChannelNames* CChannelNameStore::FindNames(const tagChNameRecord& key) const
{
    for (const tagChNameRecord& record : m_Records)
        if (ChNameMatches(record, key))
            return &record.szNames;
    return nullptr;
}

void CChannelNameStore::Close()
{
    FreeRecords();
}

void CChannelNameStore::FreeRecords()
{
    m_Records.clear();
}
