// The playback program's reader of "chname.info": loads every record and
// finds the sixteen channel names of a recorder by its identity.
#pragma once

#include "framework/Framework.h"

#include <vector>

#include "moravel/windows/ChNameRecord.h"

class CChannelNameStore {
public:
    typedef char ChannelNames[kChNameChannels][kChNameSize];

    CChannelNameStore();
    ~CChannelNameStore();

    void SetPath(LPCSTR path) { m_strPath = path; }
    LPCSTR GetPath() const { return m_strPath; }

    // Reads the file at the path. A missing, unreadable or foreign file, or
    // a count of 0 or less, leaves the store empty; a record cut short by
    // the end of the file, and anything after it, is not used.
    void Load();
    // The names of the first record, in file order, that matches the key
    // (channel n at n - 1), or null. Valid until the next Load or Close.
    const ChannelNames* FindNames(const tagChNameRecord& key) const;
    void Close();
    void FreeRecords();
    int GetCount() const { return static_cast<int>(m_Records.size()); }

private:
    CString m_strPath;
    std::vector<tagChNameRecord> m_Records;  // in file order
};
