// The live monitoring program's camera groups with their file "group.info"
// in the installation folder: loading and saving, the start-up check
// against the site file, and the removal of a recorder from every group.
#pragma once

#include "framework/Framework.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "moravel/windows/SystemHelpers.h"
#include "quillon/GroupFile.h"

// String table entry of the warning about a group file that cannot be used.
constexpr UINT IDS_GROUP_FILE_NOT_SUPPORTED = 61118;

class CGroupStore {
public:
    enum LoadResult {
        kLoaded = 0,
        kMissing = -1,       // no file, or it cannot be read
        kNotSupported = 1,   // a file that is not a group file of this version
    };

    CGroupStore();

    void SetInstallDir(LPCSTR installDir) { m_strInstallDir = installDir; }
    CString GetPath() const;
    // Where a group file that cannot be used is kept, the first free name of
    // "group.info.bad", "group.info.bad2", ...
    CString GetAsidePath() const;

    // Owner window and caption of the warning; tests replace the warning.
    void SetOwner(HWND owner, LPCSTR caption);
    void SetWarningHandler(const std::function<void(const CString&)>& handler) { m_OnWarning = handler; }

    // Reads the file; on kNotSupported the operator is warned.
    int LoadGroups();
    // Writes the header and every group to a temporary file that then
    // replaces the file; false when it cannot be written (the file is then
    // left as it was). Without an installation folder nothing is written
    // (the groups are kept in memory only) and the result is true.
    bool SaveGroups();
    // Start-up: loads the groups; a missing file is created empty. A file
    // that cannot be used is moved aside (never overwritten) and replaced by
    // an empty one; the result is then kNotSupported and the program ends.
    int OpenGroupsAtStartup();

    // Drops the entries whose recorder is not in the site file "zdvr.info"
    // of the installation folder, then saves. A site file that cannot be
    // read, or of another version, changes nothing. An entry known by host
    // name goes only on the resolver's definite answer: while names cannot
    // be looked up (offline, no resolver) it stays. Each host name is
    // looked up once.
    void PurgeGroups();

    // The purge's host lookup (LookUpHost by default); tests replace it.
    using HostLookup = std::function<HostAnswer(const std::string& host, uint32_t& address)>;
    void SetHostLookup(const HostLookup& lookup) { m_LookUpHost = lookup; }

    // The purge in two halves, so that its reading of the site file and
    // its host lookups stay off the window thread: the verdict is worked
    // out for a copy of the groups on a thread of its own, and applied to
    // the groups as they are by then.
    struct tagPurgeVerdict {
        bool decided = false;               // the site file was read
        std::vector<tagGroupMember> gone;   // entries whose recorder is not in it
    };
    static tagPurgeVerdict JudgeGroups(const CString& installDir, const CGroupList& groups, const HostLookup& lookup);
    // Drops the entries the verdict names (compared without their window
    // bytes, which a swap may have changed meanwhile) and saves; returns
    // the entries dropped. An undecided verdict changes nothing.
    int ApplyPurge(const tagPurgeVerdict& verdict);
    // Starts the judging thread; `notify` is posted `message` with the
    // verdict (a heap object the receiver deletes) in lParam. False when
    // the thread could not start.
    bool StartPurge(HWND notify, UINT message);
    // Drops the recorder from every group and saves; the result is the save's.
    bool RemoveRecorderFromGroups(const tagGroupMember& recorder);

    CGroupList& Groups() { return m_Groups; }
    const CGroupList& Groups() const { return m_Groups; }

private:
    void Warn();

    CString m_strInstallDir;
    CGroupList m_Groups;
    HWND m_hOwner;
    CString m_strCaption;
    std::function<void(const CString&)> m_OnWarning;
    HostLookup m_LookUpHost;
};
