// The site tree's prompts through the library's small dialogs: the folder
// name (CNewGroupDlg), a registration server (CInsertDox) and a group ID
// (CInsertDoxGroupId), each modal, made with no parent as the tree's
// commands expect.
#pragma once

#include "framework/Framework.h"
#include "orbisk/tree/SiteTreeOwner.h"

class CSiteTreePrompts : public ISiteTreePrompts {
public:
    bool AskFolderName(const CString& caption, CString& name) override;
    bool AskServer(CString& server) override;
    bool AskGroupId(CString& groupId) override;
};
