/*
 * Edits the settings of a text device in check boxes, lists and edits, and converts between them
 * and one record. SetCameraCount fills the camera list and should come before SetTextDevice, which
 * stores the record in m_kept and shows it. GetTextDevice builds a new record from the controls
 * and compares it with m_kept, which it leaves alone; a list without a selection or a number that
 * cannot be read falls back to m_kept. While m_nFilling is above zero the code itself is setting
 * the controls, and OnCommand reports no modification.
 */
#include "framework/Framework.h"

#include "tessaly/pages/system/PanelTextDevice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Pads the rest of the field with zeros, so that leftover bytes do not count when GetTextDevice
// compares whole records. A text longer than the field is cut to its size.
void PutText(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text, std::min(std::strlen(text), size));
}

// The control's text into a field: a text as long as the field carries no
// terminating zero.
void TakeText(CWnd* panel, UINT id, char* field, size_t size)
{
    char text[80] = {};
    ::GetDlgItemTextA(panel->m_hWnd, static_cast<int>(id), text, sizeof(text));
    PutText(field, size, text);
}

void ShowText(CWnd* panel, UINT id, const char* field, size_t size)
{
    // The zeroed buffer ends the text even when the field is full, provided size stays below 80.
    char text[80] = {};
    std::memcpy(text, field, size);
    ::SetDlgItemTextA(panel->m_hWnd, static_cast<int>(id), text);
}

// A number edit's value, or `fallback` when it does not hold 0 to 65535.
uint16_t TakeWord(CWnd* panel, UINT id, uint16_t fallback)
{
    char text[16] = {};
    ::GetDlgItemTextA(panel->m_hWnd, static_cast<int>(id), text, sizeof(text));
    char* end = nullptr;
    // An empty edit leaves end at text, "12x" leaves it at the x, and 70000 is above 65535: all
    // three give the fallback.
    const unsigned long v = std::strtoul(text, &end, 10);
    return end != text && *end == '\0' && v <= 65535 ? static_cast<uint16_t>(v) : fallback;
}

}  // namespace

CPanelTextDevice::CPanelTextDevice() : CSettingsPanel(IDD) {}

BOOL CPanelTextDevice::OnInitDialog()
{
    CSettingsPanel::OnInitDialog();
    const struct {
        UINT id;
        int x, y, w, h;
    } places[] = {
        {IDC_TEXT_RECORDING, 3, 2, 105, 16},      {IDC_TEXT_MONITORING, 3, 29, 93, 16},
        {IDC_TEXT_SYNC_LABEL, 3, 59, 86, 13},      {IDC_TEXT_SYNC, 103, 55, 155, 20 + 200},
        {IDC_TEXT_DEVICE_LABEL, 3, 89, 86, 13},    {IDC_TEXT_DEVICE, 99, 91, 155, 20 + 60},
        {IDC_TEXT_SEEK_HEADER, 3, 95, 150, 16},    {IDC_TEXT_HEADER1_LABEL, 3, 125, 100, 13},
        {IDC_TEXT_HEADER1, 106, 120, 155, 23},     {IDC_TEXT_HEADER2_LABEL, 3, 152, 100, 13},
        {IDC_TEXT_HEADER2, 106, 149, 155, 23},     {IDC_TEXT_DELIMITER_LABEL, 3, 191, 100, 13},
        {IDC_TEXT_DELIMITER, 106, 186, 155, 23},   {IDC_TEXT_TIMEOUT_LABEL, 3, 219, 100, 13},
        {IDC_TEXT_TIMEOUT, 106, 216, 139, 23},     {IDC_TEXT_TIMEOUT_SPIN, 245, 216, 16, 23},
        {IDC_TEXT_LINES_LABEL, 3, 251, 86, 13},    {IDC_TEXT_LINES, 106, 247, 139, 23},
        {IDC_TEXT_LINES_SPIN, 245, 247, 16, 23},
    };
    for (const auto& p : places)
        if (CWnd* w = GetDlgItem(p.id))
            w->MoveWindow(p.x, p.y, p.w, p.h);
    // The limits bind what the operator types, not text set by the program. Five digits still
    // allow 99999, so the range check in TakeWord remains necessary.
    SendDlgItemMessage(IDC_TEXT_HEADER1, EM_LIMITTEXT, 64, 0);
    SendDlgItemMessage(IDC_TEXT_HEADER2, EM_LIMITTEXT, 64, 0);
    SendDlgItemMessage(IDC_TEXT_DELIMITER, EM_LIMITTEXT, 9, 0);
    SendDlgItemMessage(IDC_TEXT_TIMEOUT, EM_LIMITTEXT, 5, 0);
    SendDlgItemMessage(IDC_TEXT_LINES, EM_LIMITTEXT, 5, 0);
    SendDlgItemMessage(IDC_TEXT_DEVICE, CB_SETCURSEL, 0, 0);
    // The device list is hidden but stays in use: its selection carries deviceIndex from
    // SetTextDevice to GetTextDevice. Its place overlaps the seek-header box, so the two cannot
    // both be shown in this layout.
    for (UINT id : {IDC_TEXT_DEVICE_LABEL, IDC_TEXT_DEVICE})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);
    return TRUE;
}

void CPanelTextDevice::SetCameraCount(int cameras)
{
    ++m_nFilling;
    CComboBox* list = static_cast<CComboBox*>(GetDlgItem(IDC_TEXT_SYNC));
    if (list) {
        // This drops the selection too. A record shown earlier loses its camera on screen, and
        // GetTextDevice then keeps the camera read.
        list->ResetContent();
        CString all, camera;
        all.LoadString(IDS_TEXT_ALL);
        camera.LoadString(IDS_TEXT_CAMERA);
        // "All" takes index 0, which puts camera n at index n.
        list->AddString(all);
        for (int i = 1; i <= cameras; ++i) {
            CString item;
            item.Format("%s %d", static_cast<LPCSTR>(camera), i);
            list->AddString(item);
        }
    }
    --m_nFilling;
}

void CPanelTextDevice::SetTextDevice(tagTextDeviceParm p)
{
    m_kept = p;
    if (!m_hWnd)
        return;
    // Setting an edit's text sends EN_CHANGE at once, which would mark the panel as modified.
    // Being a count and not a flag, m_nFilling also holds when one filling runs inside another.
    ++m_nFilling;
    CheckDlgButton(IDC_TEXT_RECORDING, (p.flags & kTextRecording) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_TEXT_MONITORING, (p.flags & kTextMonitoring) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_TEXT_SEEK_HEADER, (p.flags & kTextSeekHeader) ? BST_CHECKED : BST_UNCHECKED);
    // cameraIndex counts from 0 and the list has "All" first, so a cameraIndex of 2 selects item
    // 3, which is camera 3.
    SendDlgItemMessage(IDC_TEXT_SYNC, CB_SETCURSEL, (p.flags & kTextOneCamera) ? p.cameraIndex + 1 : 0, 0);
    SendDlgItemMessage(IDC_TEXT_DEVICE, CB_SETCURSEL, p.deviceIndex, 0);
    ShowText(this, IDC_TEXT_HEADER1, p.header1, sizeof(p.header1));
    ShowText(this, IDC_TEXT_HEADER2, p.header2, sizeof(p.header2));
    ShowText(this, IDC_TEXT_DELIMITER, p.delimiter, sizeof(p.delimiter));
    SetDlgItemInt(IDC_TEXT_TIMEOUT, p.timeout, FALSE);
    SetDlgItemInt(IDC_TEXT_LINES, p.lines, FALSE);
    // Must follow the setting of the seek-header box, as it reads the box and not the record.
    EnableHeaders();
    --m_nFilling;
}

void CPanelTextDevice::EnableHeaders()
{
    const BOOL seek = IsDlgButtonChecked(IDC_TEXT_SEEK_HEADER) == BST_CHECKED;
    for (UINT id : {IDC_TEXT_HEADER1, IDC_TEXT_HEADER2})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(seek);
}

// Gives all eight controls one state first; in the manual case EnableHeaders then sets the two
// header edits by the seek-header box. In the other order they would be enabled whatever the box
// says.
void CPanelTextDevice::EnableDevice(bool manual)
{
    for (UINT id : {IDC_TEXT_SEEK_HEADER, IDC_TEXT_HEADER1, IDC_TEXT_HEADER2, IDC_TEXT_DELIMITER, IDC_TEXT_TIMEOUT,
                    IDC_TEXT_LINES, IDC_TEXT_TIMEOUT_SPIN, IDC_TEXT_LINES_SPIN})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(manual ? TRUE : FALSE);
    if (manual)
        EnableHeaders();
}

bool CPanelTextDevice::GetTextDevice(tagTextDeviceParm* out)
{
    // Starts at zero because the memcmp at the end covers the whole record.
    tagTextDeviceParm p{};
    if (m_hWnd) {
        p.device = 0;
        uint16_t flags = 0;
        if (IsDlgButtonChecked(IDC_TEXT_RECORDING) == BST_CHECKED)
            flags |= kTextRecording;
        if (IsDlgButtonChecked(IDC_TEXT_MONITORING) == BST_CHECKED)
            flags |= kTextMonitoring;
        if (IsDlgButtonChecked(IDC_TEXT_SEEK_HEADER) == BST_CHECKED)
            flags |= kTextSeekHeader;
        // A list with nothing chosen keeps what was read.
        const int sync = static_cast<int>(SendDlgItemMessage(IDC_TEXT_SYNC, CB_GETCURSEL, 0, 0));
        if (sync == CB_ERR) {
            flags |= m_kept.flags & kTextOneCamera;
            p.cameraIndex = m_kept.cameraIndex;
        } else {
            // Item 3 sets the flag and gives a cameraIndex of 2; item 0 leaves the flag clear.
            if (sync > 0)
                flags |= kTextOneCamera;
            // "All" as read gives back the recorder's byte; "All" chosen is 255.
            p.cameraIndex = sync == 0 && !(m_kept.flags & kTextOneCamera) ? m_kept.cameraIndex
                                                                           : static_cast<uint8_t>(sync - 1);
        }
        const int device = static_cast<int>(SendDlgItemMessage(IDC_TEXT_DEVICE, CB_GETCURSEL, 0, 0));
        p.deviceIndex = device == CB_ERR ? m_kept.deviceIndex : static_cast<uint8_t>(device);
        p.flags = flags;
        TakeText(this, IDC_TEXT_HEADER1, p.header1, sizeof(p.header1));
        TakeText(this, IDC_TEXT_HEADER2, p.header2, sizeof(p.header2));
        TakeText(this, IDC_TEXT_DELIMITER, p.delimiter, sizeof(p.delimiter));
        // A number that does not parse goes back as read and so does not count as a change.
        p.timeout = TakeWord(this, IDC_TEXT_TIMEOUT, m_kept.timeout);
        p.lines = TakeWord(this, IDC_TEXT_LINES, m_kept.lines);
    } else {
        p = m_kept;
    }
    if (out)
        *out = p;
    return std::memcmp(&p, &m_kept, sizeof(p)) != 0;
}

BOOL CPanelTextDevice::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (m_nFilling == 0) {
        switch (id) {
        case IDC_TEXT_RECORDING:
        case IDC_TEXT_MONITORING:
            if (code == BN_CLICKED)
                Modified();
            break;
        case IDC_TEXT_SEEK_HEADER:
            if (code == BN_CLICKED) {
                EnableHeaders();
                Modified();
            }
            break;
        case IDC_TEXT_SYNC:
            if (code == CBN_SELCHANGE)
                Modified();
            break;
        case IDC_TEXT_DEVICE:
            if (code == CBN_SELCHANGE) {
                // Index 0 is the manual case, in which the header, delimiter, timeout and line
                // controls can be used.
                EnableDevice(SendDlgItemMessage(IDC_TEXT_DEVICE, CB_GETCURSEL, 0, 0) == 0);
                Modified();
            }
            break;
        case IDC_TEXT_HEADER1:
        case IDC_TEXT_HEADER2:
        case IDC_TEXT_DELIMITER:
        case IDC_TEXT_TIMEOUT:
        case IDC_TEXT_LINES:
            if (code == EN_CHANGE)
                Modified();
            break;
        default:
            break;
        }
    }
    return CSettingsPanel::OnCommand(wParam, lParam);
}

BOOL CPanelTextDevice::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->code == static_cast<UINT>(UDN_DELTAPOS) &&
        (header->idFrom == IDC_TEXT_TIMEOUT_SPIN || header->idFrom == IDC_TEXT_LINES_SPIN)) {
        // The edit's value steps against the arrow's change, within 0 to 65535.
        const UINT edit = header->idFrom == IDC_TEXT_TIMEOUT_SPIN ? IDC_TEXT_TIMEOUT : IDC_TEXT_LINES;
        const auto* delta = reinterpret_cast<NMUPDOWN*>(lParam);
        // Signed, since a step can pass zero: 10 with an iDelta of -1 becomes 11, while 0 with an
        // iDelta of 1 becomes -1 and is then raised to 0. An edit that does not parse counts as 0.
        long value = static_cast<long>(TakeWord(this, edit, 0)) - delta->iDelta;
        value = value < 0 ? 0 : (value > 65535 ? 65535 : value);
        SetDlgItemInt(edit, static_cast<UINT>(value), FALSE);
        Modified();
        if (pResult)
            *pResult = 1;  // the edit holds the value; the control keeps no position
        return TRUE;
    }
    return CSettingsPanel::OnNotify(wParam, lParam, pResult);
}
