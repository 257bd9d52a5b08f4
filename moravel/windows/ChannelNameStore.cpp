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
    FreeRecords();
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(m_strPath, bytes, kMaxChNameFile))
        return;
    DecodeChNameFile(bytes.data(), bytes.size(), m_Records);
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
    m_Records.shrink_to_fit();
}
