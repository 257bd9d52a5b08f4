// What the site tree asks of the dialog that owns it, and the seam through
// which its context-menu commands get a name, a server or a group ID from
// the operator. The tree calls its owner only through these; it never
// casts its parent window to a dialog class.
#pragma once

#include "framework/Framework.h"

#include <vector>

class CItemInfo;

class ISiteTreeOwner {
public:
    // A recorder was double-clicked: the dialog takes it as the choice
    // (and the site picker closes with it).
    virtual void GetConnectCamAndCloseDlg(CItemInfo* item) = 0;
    // Asks a registration server for the recorders of a group.
    virtual bool ReqListMsg(const CString& server, const CString& groupId) = 0;
    // Asks a registration server for one recorder; null texts leave their
    // fields empty.
    virtual bool ReqFindMsg(const char* server, const char* identifier, const char* serial, const char* macText) = 0;
    // Sends one unicast discovery request to an address through the
    // dialog's discovery socket.
    virtual bool ReqUniQuestMsg(const CString& address) = 0;
    // The discovery answer from this address is awaited: the dialog hands
    // it to the tree's SetDoxItem. One address at a time; a later call
    // replaces the earlier one.
    virtual void AwaitDoxAnswer(const CString& address) = 0;
    // Another program changed the site file and the tree took the change:
    // `added` are the recorders the tree gained (its own items, valid while
    // the tree keeps them). The recorders it lost were reported as the
    // delete command reports them.
    virtual void SiteFileReloaded(const std::vector<CItemInfo*>& added) { (void)added; }

protected:
    ~ISiteTreeOwner() = default;
};

// The small dialogs of the context-menu commands. Each returns false when
// the operator cancelled; the text is then unchanged.
class ISiteTreePrompts {
public:
    // "New folder": the dialog's caption and the name entered.
    virtual bool AskFolderName(const CString& caption, CString& name) = 0;
    // "Add NLX": the registration server's address.
    virtual bool AskServer(CString& server) = 0;
    // "Add Group ID".
    virtual bool AskGroupId(CString& groupId) = 0;

protected:
    ~ISiteTreePrompts() = default;
};
