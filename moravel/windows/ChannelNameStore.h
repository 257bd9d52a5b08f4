// "chname.info" in memory: the playback program loads it and finds the
// sixteen channel names of a recorder by its identity; the live program also
// changes the list and writes the whole file after every change.
#pragma once

#include "framework/Framework.h"

#include <list>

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
    // (channel n at n - 1), or null. Valid until its record is removed or
    // the next Load or Close; adding records moves none.
    const ChannelNames* FindNames(const tagChNameRecord& key) const;

    // Rewrites the file from the list, through a temporary file renamed
    // over it: a write that fails keeps the old file. False on failure.
    bool Save();
    // Appends a copy unless its recorder has a record already (whose names
    // then stay); then Save.
    void AddRecord(const tagChNameRecord& record);
    // Removes the first record of the key's recorder; then Save.
    void RemoveRecord(const tagChNameRecord& key);
    // Channel 1..16 of the first record of the key's recorder gets at most
    // 23 characters of name; then Save.
    void SetChannelName(const tagChNameRecord& key, int channel, const char* name);
    void Close();
    void FreeRecords();
    int GetCount() const { return static_cast<int>(m_Records.size()); }

private:
    CString m_strPath;
    std::list<tagChNameRecord> m_Records;  // in file order; a list, so records never move
};
