/*
 * Finds the message-map entry for a message or command and, for commands, calls its handler. Both
 * searches walk from the most derived map to the empty one here, whose null base link ends the
 * chain. FindMessageEntry only returns the entry, while OnCmdMsg also runs the thunk, at most once
 * per route for the same target. CCmdUI::DoUpdate sends itself through OnCmdMsg so that handlers
 * can change a menu item or control. The wait cursor is one process-wide count, shared by all
 * targets.
 */
#include "framework/Framework.h"

#include <atomic>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{AfxEntryEnd, 0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

namespace {

bool InRange(const AFX_MSGMAP_ENTRY& entry, UINT id)
{
    return id >= entry.firstId && id <= entry.lastId;
}

// WM_NOTIFY codes are negative numbers carried in 16 bits by MAKELONG.
UINT NotifyCode(int nCode)
{
    // Sign extension makes the code comparable with the map's: -2 travels as 0xFFFE and comes back
    // as 0xFFFFFFFE, which is what static_cast<UINT>(-2) stored in the entry.
    return static_cast<UINT>(static_cast<int>(static_cast<short>(LOWORD(nCode))));
}

}  // namespace

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, WPARAM wParam, LPARAM lParam) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->kind != AfxEntryEnd; ++entry) {
            switch (entry->kind) {
            case AfxEntryMessage:
                if (entry->message == message)
                    return entry;
                break;
            case AfxEntryRegistered:
                // A variable still holding 0 has no registered number yet; without this test it
                // would match message 0, WM_NULL.
                if (entry->registered && *entry->registered != 0 && *entry->registered == message)
                    return entry;
                break;
            case AfxEntryCtlColor:
                if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
                    return entry;
                break;
            case AfxEntryReflectCommand:
                // WM_COMMAND carries the notification code in the high word of wParam, whereas
                // WM_NOTIFY keeps it in the header that lParam points to.
                if (message == WM_REFLECT_BASE + WM_COMMAND && entry->code == HIWORD(wParam))
                    return entry;
                break;
            case AfxEntryReflectNotify:
                if (message == WM_REFLECT_BASE + WM_NOTIFY && lParam &&
                    entry->code == reinterpret_cast<NMHDR*>(lParam)->code)
                    return entry;
                break;
            default:
                break;
            }
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (!CCmdRoute::AskMap(this))
        return FALSE;  // asked already on this route
    // Anything that is neither a notification nor an update is matched as a command with its code.
    // BN_CLICKED is 0 like CN_COMMAND, so a button click and a menu choice with the same id match
    // the same entries.
    const bool isNotify = HIWORD(nCode) == WM_NOTIFY && nCode != CN_UPDATE_COMMAND_UI;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->kind != AfxEntryEnd; ++entry) {
            bool match = false;
            if (nCode == CN_UPDATE_COMMAND_UI)
                match = entry->kind == AfxEntryUpdateUI && InRange(*entry, nID);
            else if (isNotify)
                match = entry->kind == AfxEntryNotify && entry->code == NotifyCode(nCode) && InRange(*entry, nID);
            else
                match = entry->kind == AfxEntryCommand && entry->code == static_cast<UINT>(nCode) &&
                        InRange(*entry, nID);
            if (!match)
                continue;
            // A query stops here without running the thunk, so an _EX handler counts as present
            // even if it would decline.
            if (pHandlerInfo) {
                pHandlerInfo->pTarget = this;
                return TRUE;
            }
            AFX_DISPATCH call = {};
            call.message = isNotify ? WM_NOTIFY : WM_COMMAND;
            call.nID = nID;
            if (nCode == CN_UPDATE_COMMAND_UI) {
                call.pCmdUI = static_cast<CCmdUI*>(pExtra);
            } else if (isNotify) {
                auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
                call.pNMHDR = notify->pNMHDR;
                call.pNotifyResult = notify->pResult;
            }
            BOOL taken;
            {
                // The block ends before the result is looked at, so that tracking on the enclosing
                // route resumes for the rest of the search.
                CCmdRoute handlerRuns(false);
                taken = entry->thunk(this, call);
            }
            if (taken)
                return TRUE;
            // An _EX handler declined: later entries may still take it.
        }
    }
    return FALSE;
}

namespace {
std::atomic<int> g_waitCursorCount{0};
}

int AfxWaitCursorCount()
{
    return g_waitCursorCount.load();
}

void CCmdTarget::BeginWaitCursor()
{
    ++g_waitCursorCount;
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
}

void CCmdTarget::EndWaitCursor()
{
    // The count stays at zero when an End has no Begin. After two Begins, the first End leaves 1
    // and the hourglass stays; the second brings the arrow.
    if (g_waitCursorCount.load() > 0)
        --g_waitCursorCount;
    if (g_waitCursorCount.load() == 0)
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}

void CCmdTarget::RestoreWaitCursor()
{
    if (g_waitCursorCount.load() > 0)
        ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
}

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu)
        ::EnableMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    else if (m_pOther)
        m_pOther->EnableWindow(bOn);
    // Tells DoUpdate that the state was decided, so it does not disable the item afterwards.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu)
        ::CheckMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    else if (m_pOther)
        m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
}

void CCmdUI::SetRadio(BOOL bOn)
{
    if (m_pMenu) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        // Type and state are read first and written back with one bit changed in each, which
        // preserves the item's other flags.
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        ::GetMenuItemInfoA(m_pMenu->m_hMenu, m_nIndex, TRUE, &info);
        info.fType = bOn ? (info.fType | MFT_RADIOCHECK) : (info.fType & ~MFT_RADIOCHECK);
        info.fState = bOn ? (info.fState | MFS_CHECKED) : (info.fState & ~MFS_CHECKED);
        ::SetMenuItemInfoA(m_pMenu->m_hMenu, m_nIndex, TRUE, &info);
    } else {
        SetCheck(bOn ? 1 : 0);
    }
}

void CCmdUI::SetText(LPCSTR lpszText)
{
    if (m_pMenu) {
        // ModifyMenu replaces the item's flags as well as its text, so the grayed, disabled and
        // checked bits are carried over.
        UINT state = ::GetMenuState(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION);
        ::ModifyMenuA(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
                      m_nID, lpszText);
    } else if (m_pOther) {
        m_pOther->SetWindowText(lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler)
{
    m_bEnableChanged = FALSE;
    BOOL handled;
    {
        CCmdRoute route;
        handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    }
    if (!handled && bDisableIfNoHandler && !m_bEnableChanged) {
        // The second question needs a fresh route: on the first one the maps count as asked
        // already and would answer FALSE. An item that has a command handler but no update handler
        // therefore stays enabled, and DoUpdate still returns FALSE.
        CCmdRoute route;
        AFX_CMDHANDLERINFO info = {};
        if (!pTarget->OnCmdMsg(m_nID, CN_COMMAND, nullptr, &info))
            Enable(FALSE);
    }
    return handled;
}
