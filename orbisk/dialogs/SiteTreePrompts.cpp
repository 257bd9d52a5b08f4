/*
 * Asks the operator for a folder name, a server or a group ID in a modal dialog that lives for one
 * call. The answer is copied out only after OK; any other ending returns false and leaves the
 * caller's string untouched.
 */
#include "framework/Framework.h"

#include "orbisk/dialogs/SiteTreePrompts.h"

#include "orbisk/dialogs/InsertDox.h"
#include "orbisk/dialogs/InsertDoxGroupId.h"
#include "orbisk/dialogs/NewGroupDlg.h"

bool CSiteTreePrompts::AskFolderName(const CString& caption, CString& name)
{
    CNewGroupDlg dlg(nullptr);
    dlg.m_strCaption = caption;
    if (dlg.DoModal() != IDOK)
        return false;
    name = dlg.m_strName;
    return true;
}

bool CSiteTreePrompts::AskServer(CString& server)
{
    CInsertDox dlg(nullptr);
    if (dlg.DoModal() != IDOK)
        return false;
    server = dlg.m_strServer;
    return true;
}

bool CSiteTreePrompts::AskGroupId(CString& groupId)
{
    CInsertDoxGroupId dlg(nullptr);
    if (dlg.DoModal() != IDOK)
        return false;
    groupId = dlg.m_strGroupId;
    return true;
}
