// The notice with which a program of the suite tells the others that it
// changed the site file, so that each shows the file as it now is at once
// rather than at its next look at the file's time. The notice carries
// nothing: each receiver reads the file itself.
//
// Every program that shows a site tree keeps one hidden watch window of
// the suite's own class; a write posts the notice to the watch windows of
// the programs of the same user's session.
#pragma once

#include "framework/Framework.h"

#include <string>

class ISiteFileWatcher {
public:
    // The file may have changed; called on the thread that watches.
    virtual void SiteFileAnnounced() = 0;

protected:
    ~ISiteFileWatcher() = default;
};

// A watcher hears every notice until it stops; the first one makes this
// program's watch window, the last one to stop removes it.
void WatchSiteFile(ISiteFileWatcher* watcher);
void StopWatchingSiteFile(ISiteFileWatcher* watcher);

// Posts the notice to every watch window of this user's session, this
// program's own included (its other trees may show the file too).
void AnnounceSiteFileChange();
// The hook every site-file write calls (SetSiteFileWrittenHook).
void AnnounceSiteFileWrite(const std::string& path);

// Whether a window belongs to a program run by this program's user in this
// program's session; what a notice that carries anything of the operator's
// goes to only.
bool IsWindowOfThisUsersSession(HWND window);
