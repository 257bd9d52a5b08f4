/*
 * Shows a filter record in the dialog's controls and builds a new record from them for sending.
 * SetFilter stores the record, fills the controls and starts polling; GetFilter checks the ranges,
 * then compares the controls with the stored record, which stays the baseline until KeepFilter or
 * SetFilter replaces it. m_nFilling is raised while code changes the controls, so that their
 * notices don't mark the page modified. Control ids come in threes per range, and several loops
 * and tests depend on that layout.
 */
#include "framework/Framework.h"

#include "tessaly/pages/security/PanelIpFilter.h"

#include "tessaly/pages/TabbedSettingsPage.h"

#include <cstring>

namespace {
// The record's u32 list after the reserved block: the flags, then each
// range's enabled, start and end.
constexpr int kFlags = 0;
constexpr int kEnabled = 0, kStart = 1, kEnd = 2;
// Slot 0 is the flag word, so range 0 occupies 1 to 3 and range 9 occupies 28 to 30.
int Slot(int range, int field) { return 1 + 3 * range + field; }
}  // namespace

BEGIN_MESSAGE_MAP(CPanelIpFilter, CSettingsPanel)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CPanelIpFilter::CPanelIpFilter(CTabbedSettingsPage* page) : CSettingsPanel(IDD), m_pPage(page) {}

CPanelIpFilter::~CPanelIpFilter() = default;

BOOL CPanelIpFilter::OnInitDialog()
{
    ++m_nFilling;
    CSettingsPanel::OnInitDialog();
    if (CWnd* w = GetDlgItem(IDC_IP_FILTER_ON))
        w->MoveWindow(0, 0, 150, 16);
    for (int n = 0; n < kRanges; ++n) {
        const int y = 29 + 31 * n;
        const struct {
            UINT id;
            int x, y, w, h;
        } places[] = {
            {IDC_IP_RANGE_LABEL_FIRST + static_cast<UINT>(n), 5, y + 5, 18, 13},
            {SwitchId(n), 26, y + 5, 12, 13},
            {StartId(n), 50, y, 149, 24},
            {IDC_IP_RANGE_DASH_FIRST + static_cast<UINT>(n), 206, y + 5, 14, 13},
            {EndId(n), 227, y, 149, 24},
        };
        for (const auto& p : places)
            if (CWnd* w = GetDlgItem(p.id))
                w->MoveWindow(p.x, p.y, p.w, p.h);
    }
    --m_nFilling;
    return TRUE;
}

void CPanelIpFilter::OnDestroy()
{
    KillTimer(kFollowTimer);
    CSettingsPanel::OnDestroy();
}

bool CPanelIpFilter::IsChecked(UINT id) const
{
    return ::IsDlgButtonChecked(m_hWnd, static_cast<int>(id)) == BST_CHECKED;
}

uint32_t CPanelIpFilter::Address(UINT id) const
{
    // A missing control leaves this 0. The first field lands in the high byte, so a first field of
    // 10 contributes 0x0A000000 and addresses compare as plain numbers.
    DWORD address = 0;
    if (HWND w = ::GetDlgItem(m_hWnd, static_cast<int>(id)))
        ::SendMessageA(w, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    return address;
}

void CPanelIpFilter::SetAddress(UINT id, uint32_t address)
{
    if (HWND w = ::GetDlgItem(m_hWnd, static_cast<int>(id)))
        ::SendMessageA(w, IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
}

void CPanelIpFilter::SetFilter(tagIpFilterParm filter)
{
    m_filter = filter;
    if (!m_hWnd)
        return;
    ++m_nFilling;
    for (int n = 0; n < kRanges; ++n) {
        SetAddress(StartId(n), filter.ranges[Slot(n, kStart)]);
        SetAddress(EndId(n), filter.ranges[Slot(n, kEnd)]);
        const uint32_t enabled = filter.ranges[Slot(n, kEnabled)];
        // Any other value leaves the switch and the controls as they were.
        if (enabled <= 1) {
            ::CheckDlgButton(m_hWnd, static_cast<int>(SwitchId(n)), enabled ? BST_CHECKED : BST_UNCHECKED);
            ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(StartId(n))), enabled ? TRUE : FALSE);
            ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(EndId(n))), enabled ? TRUE : FALSE);
        }
    }
    const bool on = (filter.ranges[kFlags] & kFilterOn) != 0;
    ::CheckDlgButton(m_hWnd, IDC_IP_FILTER_ON, on ? BST_CHECKED : BST_UNCHECKED);
    if (!on)
        DisableRanges();
    // The starts just shown become the baseline. Without this the first timer tick could take them
    // for typed ones and overwrite the end addresses that were read.
    for (int n = 0; n < kRanges; ++n)
        m_lastStart[n] = Address(StartId(n));
    // Setting a timer with an id already running on this window replaces it, so repeated reads
    // don't add timers.
    SetTimer(kFollowTimer, kFollowPeriod, nullptr);
    if (on)
        EnableRanges();
    --m_nFilling;
}

void CPanelIpFilter::EnableRanges()
{
    for (int n = 0; n < kRanges; ++n) {
        ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(SwitchId(n))), TRUE);
        const BOOL on = IsChecked(SwitchId(n)) ? TRUE : FALSE;
        ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(StartId(n))), on);
        ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(EndId(n))), on);
    }
}

void CPanelIpFilter::DisableRanges()
{
    // This sweep works because the ids run without gaps from the first switch to the last end
    // address.
    for (UINT id = SwitchId(0); id <= EndId(kRanges - 1); ++id)
        ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(id)), FALSE);
}

void CPanelIpFilter::FollowStartAddresses()
{
    if (!m_hWnd)
        return;
    bool changed = false;
    // The guard silences the end control's change notice; Modified is called once after the loop
    // instead, however many ranges moved.
    ++m_nFilling;
    for (int n = 0; n < kRanges; ++n) {
        const uint32_t start = Address(StartId(n));
        if (start != m_lastStart[n]) {
            // Remembered at once, so a later edit of the end address alone isn't overwritten on
            // the next tick.
            m_lastStart[n] = start;
            SetAddress(EndId(n), start);
            changed = true;
        }
    }
    --m_nFilling;
    if (changed)
        Modified();
}

void CPanelIpFilter::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kFollowTimer)
        FollowStartAddresses();
    else
        CSettingsPanel::OnTimer(nIDEvent);
}

bool CPanelIpFilter::CheckRanges()
{
    if (!IsChecked(IDC_IP_FILTER_ON))
        return true;
    // Ranges with their switch off aren't checked, and none are when the filter is off. Equal
    // start and end pass as a range of one address.
    for (int n = 0; n < kRanges; ++n) {
        if (!IsChecked(SwitchId(n)))
            continue;
        if (Address(StartId(n)) <= Address(EndId(n)))
            continue;
        CString ordinal, text;
        ordinal.LoadString(IDS_ORDINAL_FIRST + static_cast<UINT>(n));
        text.LoadString(IDS_IP_RANGE_WRONG);
        const CString message = ordinal + " " + text;
        if (m_pPage)
            m_pPage->PanelMessageBox(message, MB_OK);
        if (HWND start = ::GetDlgItem(m_hWnd, static_cast<int>(StartId(n))))
            ::SetFocus(start);
        return false;
    }
    return true;
}

bool CPanelIpFilter::GetFilter(tagIpFilterParm* out)
{
    *out = m_filter;
    m_bRejected = false;
    if (!CheckRanges()) {
        m_bRejected = true;
        return false;
    }
    // Starting from the held record carries over the parts the controls don't show, such as its
    // reserved block.
    tagIpFilterParm now = m_filter;
    // The flag word is rebuilt from nothing: 0x80 + 0x40 gives 0xC0 when on, and 0x40 remains when
    // off. A held word with a different value therefore counts as a change.
    now.ranges[kFlags] = (IsChecked(IDC_IP_FILTER_ON) ? kFilterOn : 0) + kWriteMark;
    for (int n = 0; n < kRanges; ++n) {
        now.ranges[Slot(n, kEnabled)] = IsChecked(SwitchId(n)) ? 1 : 0;
        now.ranges[Slot(n, kStart)] = Address(StartId(n));
        now.ranges[Slot(n, kEnd)] = Address(EndId(n));
    }
    const bool changed = std::memcmp(&now, &m_filter, sizeof(now)) != 0;
    *out = now;
    return changed;
}

BOOL CPanelIpFilter::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (!m_nFilling && HIWORD(wParam) == BN_CLICKED) {
        if (id == IDC_IP_FILTER_ON) {
            if (IsChecked(IDC_IP_FILTER_ON))
                EnableRanges();
            else
                DisableRanges();
            Modified();
        } else if (id >= SwitchId(0) && id <= EndId(kRanges - 1) && (id - SwitchId(0)) % 3 == 0) {
            // Offset 6 from the first switch is divisible by 3 and gives range 2; offsets 7 and 8
            // are that range's addresses.
            const int n = static_cast<int>((id - SwitchId(0)) / 3);
            const BOOL on = IsChecked(id) ? TRUE : FALSE;
            ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(StartId(n))), on);
            ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(EndId(n))), on);
            Modified();
        }
    }
    return CSettingsPanel::OnCommand(wParam, lParam);
}

BOOL CPanelIpFilter::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->code == static_cast<UINT>(IPN_FIELDCHANGED) && !m_nFilling) {
        const UINT id = static_cast<UINT>(header->idFrom);
        // Remainder 2 is an end address. A typed start is left to the timer, which copies it and
        // marks the page modified.
        if (id >= SwitchId(0) && id <= EndId(kRanges - 1) && (id - SwitchId(0)) % 3 == 2)
            Modified();
    }
    return CSettingsPanel::OnNotify(wParam, lParam, pResult);
}
