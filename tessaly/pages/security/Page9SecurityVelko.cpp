/*
 * Moves the recorder's security settings between configuration requests and three panels. Each
 * read method fetches a reply and hands its values to a panel; each write method collects a
 * panel's values, sends them if they changed and notes the tab as applied. Requests and replies go
 * through the shared m_pReq and m_pReply, so a value needed after the next request has to be
 * copied out first. A panel's refusal is recorded separately from a failed transfer, and either
 * one keeps the page modified.
 */
#include "framework/Framework.h"

#include "tessaly/pages/security/Page9SecurityVelko.h"

#include "tessaly/pages/security/PanelIpFilter.h"
#include "tessaly/pages/security/PanelLocalPasswords.h"
#include "tessaly/pages/security/PanelUsers.h"
#include "tessaly/shell/CfgSession.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CPage9SecurityVelko, CTabbedSettingsPage)

namespace {
constexpr int kCameras = 4;
constexpr uint16_t kCameraOn = 0x8000;
}  // namespace

CPage9SecurityVelko::CPage9SecurityVelko()
    : CTabbedSettingsPage(IDD),
      m_localPasswords(new CPanelLocalPasswords(this)),
      m_users(new CPanelUsers(this)),
      m_ipFilter(new CPanelIpFilter(this))
{
    // A failed read leaves the page's state as it was.
    m_bDisableApplyAfterFailedRead = false;
}

CPage9SecurityVelko::~CPage9SecurityVelko()
{
    // FreeCfgReply gets the record as it was filled, so the wipe comes last.
    if (m_pReply) {
        FreeCfgReply(*m_pReply);
        SecureZeroMemory(m_pReply.get(), sizeof(*m_pReply));
    }
}

void CPage9SecurityVelko::InsertTabs()
{
    // The order must follow kTabLocalPasswords, kTabUsers and kTabIpFilter; OnInitDialog adds the
    // panels in that order too.
    const UINT captions[kTabCount] = {IDS_TAB_LOCAL_PASSWORDS, IDS_TAB_USER_SETTINGS, IDS_TAB_IP_FILTERING};
    CTabbedSettingsPage::InsertTabs(captions, kTabCount);
}

BOOL CPage9SecurityVelko::OnInitDialog()
{
    CTabbedSettingsPage::OnInitDialog();
    InsertTabs();
    AddPanel(m_localPasswords.get());
    AddPanel(m_users.get());
    AddPanel(m_ipFilter.get());
    return TRUE;
}

// ---------------------------------------------------------------------------
// Reading

BOOL CPage9SecurityVelko::OnSetActive()
{
    const BOOL result = CTabbedSettingsPage::OnSetActive();
    // Whatever the reads gave, the page opens on the local passwords.
    SelectTab(kTabLocalPasswords);
    return result;
}

bool CPage9SecurityVelko::ReadSettings()
{
    // The first failed read stops the chain; panels filled before it keep their new values.
    const bool ok = ReadLocalPasswords() && ReadIpFilter() && ReadUsers();
    if (ok)
        SetModifiedFlag(false);
    return ok;
}

bool CPage9SecurityVelko::ReadLocalPasswords()
{
    if (!Get(REQ_GET_LOCAL_PASSWORD))
        return false;
    const tagLocalPasswordParm passwords = m_pReply->parm.localPassword;
    // Both passwords travel in one word: administrator 1234 and user 42 give 0x04D2002A.
    PanelLocalPasswords().SetPasswords(passwords.flags,
                                       (uint32_t{passwords.adminPassword} << 16) | passwords.userPassword);
    if (!Get(REQ_GET_KEY_LOCK))
        return false;
    const tagKeyLockParm keyLock = m_pReply->parm.keyLock;
    PanelLocalPasswords().SetKeyLock((uint32_t{keyLock.unlockCode} << 16) | keyLock.state);
    return true;
}

bool CPage9SecurityVelko::ReadIpFilter()
{
    const bool ok = m_cfgNet.ReqIpFilter(m_pReply.get());
    if (ok)
        PanelIpFilter().SetFilter(m_pReply->parm.ipFilter);
    return ok;
}

bool CPage9SecurityVelko::ReadUsers()
{
    // The camera states are gathered before the user table because SetUsers takes both at once, to
    // grey the cells of unused cameras.
    tagUserCameraInfo cameras{};
    cameras.count = kCameras;
    for (int i = 0; i < kCameras; ++i) {
        if (!GetIndexed(REQ_GET_CAMERA, static_cast<uint8_t>(i)))
            return false;
        // Only the top bit counts: 0x8001 gives 1 and 0x0001 gives 0.
        cameras.inUse[i] = (m_pReply->parm.camera.flags & kCameraOn) ? 1 : 0;
    }
    if (!Get(REQ_GET_USER_TABLE))
        return false;
    PanelUsers().SetUsers(cameras, m_pReply->parm.userTable);
    // The panel has its own copy now, so the accounts are not left in the shared reply.
    SecureZeroMemory(&m_pReply->parm.userTable, sizeof(m_pReply->parm.userTable));
    return true;
}

// ---------------------------------------------------------------------------
// Writing

bool CPage9SecurityVelko::OnApplyButton()
{
    if (!GetModifiedFlag())
        return true;
    CBusy busy(this, true);
    const bool ok = RunWrites();
    // A write method that calls RefuseValue can still return true, so both answers are needed
    // here.
    if (!ok || WasRefused()) {
        // What was refused stays pending, and so does a failed write.
        SetModifiedFlag(true);
        return false;
    }
    m_cfgNet.AfterApply();
    SetModifiedFlag(false);
    return true;
}

bool CPage9SecurityVelko::WriteSettings()
{
    return WriteLocalPasswords() && WriteIpFilter() && WriteUsers();
}

bool CPage9SecurityVelko::WriteLocalPasswords()
{
    uint32_t passwords[2] = {};
    uint16_t keyLock[2] = {};
    const bool passwordsChanged = PanelLocalPasswords().GetPasswords(passwords);
    if (PanelLocalPasswords().WasRejected())
        RefuseValue();
    // Asked even when the passwords are unchanged or refused, since keyLock must be filled for the
    // second request. After a refusal the passwords array holds the panel's held values, so a
    // changed key lock can still be sent.
    const bool keyLockChanged = PanelLocalPasswords().GetKeyLock(keyLock);
    if (!passwordsChanged && !keyLockChanged)
        return true;
    tagLocalPasswordParm& local = Request(REQ_SET_LOCAL_PASSWORD, 8).parm.localPassword;
    local.flags = passwords[0];
    local.userPassword = static_cast<uint16_t>(passwords[1] & 0xFFFF);
    local.adminPassword = static_cast<uint16_t>(passwords[1] >> 16);
    SecureZeroMemory(passwords, sizeof(passwords));
    const bool sent = Send();
    SecureZeroMemory(&m_pReq->parm.localPassword, sizeof(m_pReq->parm.localPassword));
    if (!sent)
        return false;
    // Passwords and key lock go out as a pair even when only one changed, and the tab counts as
    // applied only if both sends succeed.
    tagKeyLockParm& lock = Request(REQ_SET_KEY_LOCK, 4).parm.keyLock;
    lock.state = keyLock[0];
    lock.unlockCode = keyLock[1];
    const bool locked = Send();
    SecureZeroMemory(&m_pReq->parm.keyLock, sizeof(m_pReq->parm.keyLock));
    if (locked)
        NoteApplied(IDS_TAB_LOCAL_PASSWORDS);
    return locked;
}

bool CPage9SecurityVelko::WriteIpFilter()
{
    tagIpFilterParm filter{};
    const bool changed = PanelIpFilter().GetFilter(&filter);
    if (PanelIpFilter().WasRejected())
        RefuseValue();
    if (!changed)
        return true;
    Request(REQ_SET_IP_FILTER, sizeof(filter)).parm.ipFilter = filter;
    // The reply is decoded over the request record.
    const bool ok = m_cfgNet.ReqParm(m_pReq.get());
    SecureZeroMemory(m_pReq->password, sizeof(m_pReq->password));
    if (!ok)
        return false;
    // The local copy is used because the request record may no longer hold what was sent.
    PanelIpFilter().KeepFilter(filter);
    NoteApplied(IDS_TAB_IP_FILTERING);
    return true;
}

bool CPage9SecurityVelko::WriteUsers()
{
    tagUserTableParm table{};
    // One byte beyond the field stays zero, so the copied password is terminated even when it
    // fills the field.
    char administratorPassword[kCfgFieldSize + 1] = {};
    const bool changed = PanelUsers().GetUsers(&table, administratorPassword);
    if (PanelUsers().WasRejected())
        RefuseValue();
    if (!changed) {
        SecureZeroMemory(administratorPassword, sizeof(administratorPassword));
        return true;
    }
    // The request still authenticates with the password in force.
    Request(REQ_SET_USER_TABLE, sizeof(table)).parm.userTable = table;
    SecureZeroMemory(&table, sizeof(table));
    const bool ok = Send();
    SecureZeroMemory(&m_pReq->parm.userTable, sizeof(m_pReq->parm.userTable));
    // Switching the session password before a successful send would make later requests use one
    // the recorder had not taken.
    if (ok) {
        // Every later request of the login authenticates with the new one.
        g_SessionPassword = administratorPassword;
        NoteApplied(IDS_TAB_USER_SETTINGS);
    }
    SecureZeroMemory(administratorPassword, sizeof(administratorPassword));
    return ok;
}
