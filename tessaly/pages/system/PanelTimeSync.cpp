/*
 * Moves one time-sync record between a settings tab and its caller, and can ask the recorder to
 * set its clock at once. SetTimeSync stores the record in m_kept and fills the controls from it;
 * GetTimeSync overlays the controls on a copy of m_kept, so a field the page cannot read keeps its
 * old value. The window handlers report operator edits through Modified, and m_nFilling silences
 * them while the code itself fills the controls. The clock request goes out on a separate path
 * that neither reads nor changes the record.
 */
#include "framework/Framework.h"

#include "tessaly/pages/system/PanelTimeSync.h"

#include "protocol/DeviceUtil.h"
#include "tessaly/shell/CfgNetCtrl.h"
#include "tessaly/shell/CfgSession.h"

#include <cstdlib>
#include <cstring>
#include <memory>

CPanelTimeSync::CPanelTimeSync() : CSettingsPanel(IDD) {}

CPanelTimeSync::~CPanelTimeSync() = default;

BOOL CPanelTimeSync::OnInitDialog()
{
    CSettingsPanel::OnInitDialog();
    m_mode.SubclassDlgItem(IDC_TSYNC_MODE, this);
    m_location.SubclassDlgItem(IDC_TSYNC_LOCATION, this);
    m_syncBtn.SubclassDlgItem(IDC_TSYNC_SYNCHRONIZE, this);
    m_address.SubclassDlgItem(IDC_TSYNC_ADDRESS, this);
    // Positions are pixels in the panel's client area. The mode list's height of 20 + 60 includes
    // its drop-down part; with 20 alone there would be little or no room for the opened list.
    const struct {
        UINT id;
        int x, y, w, h;
    } places[] = {
        {IDC_TSYNC_ENABLE, 3, 5, 300, 16},       {IDC_TSYNC_MODE_LABEL, 3, 39, 140, 13},
        {IDC_TSYNC_MODE, 150, 34, 150, 20 + 60}, {IDC_TSYNC_SERVER_LABEL, 3, 72, 92, 13},
        {IDC_TSYNC_SERVER, 150, 68, 150, 23},    {IDC_TSYNC_SYNCHRONIZE, 3, 104, 300, 26},
        {IDC_TSYNC_ADDRESS, 150, 34, 150, 23},
    };
    for (const auto& p : places)
        if (CWnd* w = GetDlgItem(p.id))
            w->MoveWindow(p.x, p.y, p.w, p.h);
    // The mode list takes its texts from the string table.
    m_mode.ResetContent();
    // The order is part of the record format: the row number is stored in mode[1], so client is 0
    // and master is 1, and EnableServer tests for row 0.
    for (UINT id : {IDS_TSYNC_CLIENT, IDS_TSYNC_MASTER}) {
        CString text;
        text.LoadString(id);
        m_mode.AddString(text);
    }
    SendDlgItemMessage(IDC_TSYNC_SERVER, EM_LIMITTEXT, kServerChars, 0);
    SendDlgItemMessage(IDC_TSYNC_INTERVAL_SPIN, UDM_SETBUDDY,
                       reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_TSYNC_INTERVAL)), 0);
    // These limits bind the spin control; text typed into the edit is checked separately in
    // GetTimeSync.
    SendDlgItemMessage(IDC_TSYNC_INTERVAL_SPIN, UDM_SETRANGE32, 0, 4095);
    return TRUE;
}

void CPanelTimeSync::SetTimeSync(tagTimeSyncParm timeSync)
{
    m_kept = timeSync;
    ShowTimeSync();
}

// Without a window the record just stays in m_kept. OnInitDialog does not show it, so this must
// run again once the panel has been created.
void CPanelTimeSync::ShowTimeSync()
{
    if (!m_hWnd)
        return;
    // Setting an edit or the address control sends change notices straight back to OnCommand and
    // OnNotify; while the count is above 0 they do not mark the page as modified.
    ++m_nFilling;
    CheckDlgButton(IDC_TSYNC_ENABLE, m_kept.mode[0] ? BST_CHECKED : BST_UNCHECKED);
    m_mode.SetCurSel(m_kept.mode[1]);
    m_location.SetCurSel(m_kept.mode[2]);
    m_address.SendMessage(IPM_SETADDRESS, 0, static_cast<LPARAM>(m_kept.serverAddress));
    SetDlgItemInt(IDC_TSYNC_INTERVAL, m_kept.interval, FALSE);
    // The extra byte ends the text even when serverText is filled to its last byte.
    char server[sizeof(m_kept.serverText) + 1] = {};
    std::memcpy(server, m_kept.serverText, sizeof(m_kept.serverText));
    SetDlgItemText(IDC_TSYNC_SERVER, server);
    EnableServer();
    --m_nFilling;
}

void CPanelTimeSync::EnableServer()
{
    if (CWnd* server = GetDlgItem(IDC_TSYNC_SERVER))
        server->EnableWindow(m_mode.GetCurSel() == 0 ? TRUE : FALSE);
}

// Before the window exists the result is simply the kept record, and the return is false.
bool CPanelTimeSync::GetTimeSync(tagTimeSyncParm* out)
{
    tagTimeSyncParm now = m_kept;
    if (m_hWnd) {
        now.mode[0] = IsDlgButtonChecked(IDC_TSYNC_ENABLE) == BST_CHECKED ? 1 : 0;
        // A list with nothing chosen keeps the byte read.
        if (m_mode.GetCurSel() != CB_ERR)
            now.mode[1] = static_cast<uint8_t>(m_mode.GetCurSel());
        if (m_location.GetCurSel() != CB_ERR)
            now.mode[2] = static_cast<uint8_t>(m_location.GetCurSel());
        DWORD address = 0;
        m_address.SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
        now.serverAddress = address;
        char interval[16] = {};
        GetDlgItemText(IDC_TSYNC_INTERVAL, interval, sizeof(interval));
        // Only a whole decimal number up to 2147483647 is taken. "60" gives 60, while an empty
        // edit or "60s" leaves the interval from m_kept.
        char* end = nullptr;
        const unsigned long value = std::strtoul(interval, &end, 10);
        if (end != interval && *end == '\0' && value <= 2147483647UL)
            now.interval = static_cast<uint32_t>(value);
        char server[kServerChars + 1] = {};
        GetDlgItemText(IDC_TSYNC_SERVER, server, sizeof(server));
        // Clearing the field first keeps the tail of a longer old name out of the record, where
        // the byte comparison below would see it.
        std::memset(now.serverText, 0, sizeof(now.serverText));
        std::memcpy(now.serverText, server, std::strlen(server));
    }
    const bool changed = std::memcmp(&now, &m_kept, sizeof(now)) != 0;
    if (changed)
        m_kept = now;
    if (out)
        *out = now;
    return changed;
}

void CPanelTimeSync::OnSynchronize()
{
    // Its own client; a failure shows through the view's status check.
    CCfgNetCtrl client;
    auto req = std::make_unique<tagCfgRequest>();
    auto reply = std::make_unique<tagCfgReply>();
    req->code = REQ_SYNC_TIME;
    req->length = 32;
    std::strncpy(req->user, CFG_FIXED_USER, sizeof(req->user));
    std::strncpy(req->password, g_SessionPassword, sizeof(req->password));
    client.ReqMsg(req.get(), reply.get());
    // The request block returns to the heap when the function ends, so the password is wiped
    // first; this call is not optimized away as a plain memset could be.
    SecureZeroMemory(req->password, sizeof(req->password));
}

BOOL CPanelTimeSync::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_TSYNC_SYNCHRONIZE && code == BN_CLICKED) {
        OnSynchronize();
        return TRUE;
    }
    // A change of either list runs EnableServer, but its outcome depends on the mode list alone.
    if (m_nFilling == 0) {
        if ((id == IDC_TSYNC_MODE || id == IDC_TSYNC_LOCATION) && code == CBN_SELCHANGE) {
            EnableServer();
            Modified();
        } else if ((id == IDC_TSYNC_ENABLE && code == BN_CLICKED) || (id == IDC_TSYNC_SERVER && code == EN_CHANGE)) {
            Modified();
        }
    }
    return CSettingsPanel::OnCommand(wParam, lParam);
}

BOOL CPanelTimeSync::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && m_nFilling == 0 && header->idFrom == IDC_TSYNC_ADDRESS && header->code == static_cast<UINT>(IPN_FIELDCHANGED))
        Modified();
    return CSettingsPanel::OnNotify(wParam, lParam, pResult);
}
